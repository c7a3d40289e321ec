// Ambient sound types: the bytes as "AmbientSounds.xml", its sound names
// looked up in a small sound list; every type's props are read back.
#include "core/IDManager.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "core/SoundIDField.h"
#include "media/AmbientSoundTypes.h"
#include "support/FuzzSupport.h"

#include <cstdint>

// Publishes a three-name sound table, loads the input as ambient sound types against it, then
// checks that each sound id the types hand out lies below the table's count.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QN::TReleasePtr<QN::CIDManagerEx> sounds(QN::CIDManagerEx::Create());
    for (const char* name : {"Ambient\\River", "Ambient\\Rain", "Ambient\\Bird_rnd_1"}) {
        sounds->AddID(name, 0);
    }
    ESnd::SetSoundIDTable(sounds.get());
    QN::CMemoryStream stream;
    QnFuzz::Fill(stream, data, size);
    {
        // No handler surrounds the load, so an exception leaving it ends the run as a crash. The
        // block destroys the types while the sound table is still published.
        ESnd::CAmbientSoundTypes types;
        types.Load(&stream, "AmbientSounds.xml");
        // The bound is inclusive, so the id equal to the count is looked up too; a null result is
        // skipped.
        for (uint32_t id = 0; id <= types.GetIDManager().GetCount(); ++id) {
            if (const ESnd::CAmbientSoundTypeProps* props = types.Find(id)) {
                for (int32_t weather = -1; weather <= 3; ++weather) {
                    if (props->SoundFor(weather) >= sounds->GetCount()) {
                        QnFuzz::Violated("a sound id outside the sound list");
                    }
                }
            }
        }
    }
    // The table is freed on return, so the global pointer must be cleared first or it would dangle
    // into the next input.
    ESnd::SetSoundIDTable(nullptr);
    return 0;
}
