// libFuzzer harness: the input bytes are read as an animation-set file.
// Seeds: tests/data/logic/engine/Data/Config/AnimSets/ and data/config/AnimSets/.
#include "core/Exception.h"
#include "core/IDManager.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "logic/engine/AnimSet.h"
#include "logic/interfaces/EngineIDManagers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QN::TReleasePtr<QN::CIDManagerEx> animations = [] {
        QN::TReleasePtr<QN::CIDManagerEx> table(QN::CIDManagerEx::Create());
        table->AddID("PU_Worker_Walk", 0);
        table->AddID("PU_Worker_Work", 0);
        return table;
    }();
    // The category names a set enters must not pile up from input to input.
    QN::TReleasePtr<QN::CIDManagerEx> categories(QN::CIDManagerEx::Create());
    EGL::SetIDTable(EGL::EIDTable::Animations, animations.get());
    EGL::SetIDTable(EGL::EIDTable::AnimCategories, categories.get());
    QN::CMemoryStream stream;
    stream.Write(data, static_cast<uint32_t>(size));
    stream.SetPosition(0);
    try {
        EGL::CGLEAnimSet set;
        set.Read(stream, "fuzz.xml");
        for (uint32_t category = 0; category < categories->GetCount(); ++category) {
            // Every record kept is a category object.
            if (const EGL::CGLEAnimCategory* record = set.FindCategory(category))
                (void)record->animation;
        }
    } catch (const QN::CException&) {
        // A malformed document is refused.
    }
    EGL::SetIDTable(EGL::EIDTable::AnimCategories, nullptr);
    return 0;
}
