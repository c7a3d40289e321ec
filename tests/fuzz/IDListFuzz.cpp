// ID lists and ID groups: the bytes as an ID-list file, then as an ID-groups file whose
// members and values are named by the managers the list filled.
#include "core/Exception.h"
#include "core/IDListReader.h"
#include "core/IDManager.h"
#include "core/IDManagerGroups.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "support/FuzzSupport.h"

#include <cstdint>

// Drives both readers with the same bytes and ignores their results, so a run fails only on a
// crash or an exception that isn't a QN::CException. Names the first pass adds to the member
// manager stay there for the groups pass.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QN::TReleasePtr<QN::CIDManagerEx> members(QN::CIDManagerEx::Create());
    QN::TReleasePtr<QN::CIDManagerEx> values(QN::CIDManagerEx::Create());
    for (const char* name : {"Farm", "Mill", "Tower"}) {
        members->AddID(name, 0);
    }
    QN::CMemoryStream stream;
    QnFuzz::Fill(stream, data, size);
    try {
        QN::LoadIDsFromXmlStream(members.get(), &stream, "ID");
        for (uint32_t id = 1; id < members->GetCount(); ++id) {
            members->GetNameByID(id);
        }
    } catch (const QN::CException&) {
    }
    // The first read has used the stream, so the input goes in again. A separate try lets this
    // pass run even after the list was refused.
    QnFuzz::Fill(stream, data, size);
    try {
        QN::TReleasePtr<QN::IIDGroupsEx> groups(QN::LoadIDGroups(members.get(), values.get(), &stream));
        if (groups) {
            const uint32_t groupCount = groups->GetGroupManager()->GetCount();
            // The count itself is also asked for, as an id past the end: a count of 2 gives groups
            // 0, 1 and 2. The cap of 64 holds large inputs to 4096 lookups.
            for (uint32_t group = 0; group <= groupCount && group < 64; ++group) {
                for (uint32_t member = 0; member <= members->GetCount() && member < 64; ++member) {
                    groups->GetValue(group, member);
                }
            }
        }
    } catch (const QN::CException&) {
    }
    return 0;
}
