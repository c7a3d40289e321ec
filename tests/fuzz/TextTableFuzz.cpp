// Text tables: the bytes as a text file of a set, merged over a set of known keys, and as
// the fallback file of a set loaded from two files.
#include "core/Exception.h"
#include "core/FileSystemMgr.h"
#include "core/TextTable.h"
#include "support/FuzzSupport.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// One deleter serves both unique_ptr types through its overloads, so texts and sets are released
// through their own Destroy() and not by delete.
struct TextDestroy {
    void operator()(QN::IText* text) const { text->Destroy(); }
    void operator()(QN::ITextSet* set) const { set->Destroy(); }
};

const char* const KnownFile =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<root>\r\n"
    "<string id=\"MessageKickedByHost\">Kicked</string>\r\n<string id=\"Both\">Both</string>\r\n</root>\r\n";

// The static initializer runs on the first call only, so known.xml is written once and the folder
// mounted once; fuzz.xml is rewritten for each input.
QN::CFileSystemMgr& Mounts() {
    static QN::CFileSystemMgr mounts;
    static const bool mounted = [] {
        QnFuzz::WriteScratch("known.xml", reinterpret_cast<const uint8_t*>(KnownFile), std::strlen(KnownFile));
        mounts.AddDirectory(QnFuzz::ScratchFolder().c_str(), false, {});
        return true;
    }();
    (void)mounted;
    return mounts;
}

// The ids run to 15 whatever the set holds, so a small set is also asked for ids past its end.
void Query(QN::ITextSet& set) {
    for (const char* key : {"fuzz/MessageKickedByHost", "known/Both", "fuzz/a", "FUZZ/B"}) {
        set.GetTextByKey(key);
    }
    set.CopyText("known/Both", "fuzz/a");
    for (uint32_t id = 0; id < 16; ++id) {
        set.GetText(id);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Mounts();
    QnFuzz::WriteScratch("fuzz.xml", data, size);
    // Declared outside both try blocks, so the text object outlives the sets it loads.
    std::unique_ptr<QN::IText, TextDestroy> text(QN::CText::Create());
    try {
        std::unique_ptr<QN::ITextSet, TextDestroy> set(text->LoadTextSetFromFiles("known.xml", "fuzz.xml"));
        if (set) {
            set->MergeFromFile("fuzz.xml");
            Query(*set);
        }
    } catch (const QN::CException&) {
    }
    // A separate try block: when the first load throws, the swapped file order is still run on the
    // same input.
    try {
        std::unique_ptr<QN::ITextSet, TextDestroy> set(text->LoadTextSetFromFiles("fuzz.xml", "known.xml"));
        if (set) {
            Query(*set);
        }
    } catch (const QN::CException&) {
    }
    return 0;
}
