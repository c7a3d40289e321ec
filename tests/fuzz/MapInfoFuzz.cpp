// libFuzzer harness: the bytes read as a map's "Info.xml" or a campaign's
// "CampaignInfo.xml" (the first byte picks which) through their field tables
// with the XML object reader, as the map lists read them; what was read is
// then checked as the lists check it. Seeds: qn_fuzz_seeds.
#include "Main/Framework/NameChecks.h"
#include "Main/Maps/CampaignInfo.h"
#include "Main/Maps/MapList.h"
#include "core/ReleasePtr.h"
#include "core/XmlSerializer.h"
#include "support/FuzzSupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    QN::CMemoryStream stream;
    QnFuzz::Fill(stream, data + 1, size - 1);
    QN::TReleasePtr<QN::IXmlSerializer> reader(QN::CXmlSerializer::Create(false));
    if (data[0] % 2 == 0) {
        GK3VTools::CMapInfo info;
        if (reader->DeserializeStruct(&stream, &info, GK3VTools::CMapInfo::GetFieldTable()))
            GK3VTools::CMapList::KeysPass(info.keys, {1}, true);
    } else {
        GK3VTools::CCampaignInfo campaign;
        if (reader->DeserializeStruct(&stream, &campaign, GK3VTools::CCampaignInfo::GetFieldTable()))
            Framework::IsSingleComponent(campaign.name);
    }
    return 0;
}
