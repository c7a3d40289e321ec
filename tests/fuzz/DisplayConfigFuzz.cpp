// libFuzzer harness: the display's three configuration files. The first byte
// chooses the reader (0 "Display.xml", 1 "Models.xml", 2
// "BuildingEffects.xml"), the rest is the file. A malformed file must throw
// the core library's exception; what is read must stay within the bounds
// (16 or more player colours, model ids up to 65,535). Seeds: the sample
// data's files.
#include "core/Exception.h"
#include "core/IDManager.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "display/BuildingEffectsProps.h"
#include "display/DisplayIds.h"
#include "display/DisplayProps.h"
#include "display/ModelsProps.h"
#include "support/FuzzSupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    QN::CMemoryStream stream;
    stream.Write(data + 1, static_cast<uint32_t>(size - 1));
    stream.Seek(0, 0);
    QN::TReleasePtr<QN::CIDManagerEx> models(QN::CIDManagerEx::Create());
    QN::TReleasePtr<QN::CIDManagerEx> animations(QN::CIDManagerEx::Create());
    for (const char* name : {"PB_Tower1", "XD_Rubble", "XD_Fire"})
        models->AddID(name, 0);
    animations->AddID("PU_Serf_Walk", 0);
    try {
        switch (data[0] % 3) {
        case 0: {
            auto props = ED::CDisplayProps::Read(stream, "Display.xml", models.get());
            QnFuzz::Check(props->playerColors.size() >= ED::CDisplayProps::PlayerColorCount);
            QnFuzz::Check(props->shadowStrength >= 0.0f && props->shadowStrength <= 1.0f);
            break;
        }
        case 1: {
            auto props = ED::CModelsProps::Read(stream, "Models.xml", models.get(), animations.get());
            QnFuzz::Check(props->GetCount() <= ED::CModelsProps::MaxModelID + 1);
            break;
        }
        default: {
            ED::CReadingIds ids(models.get(), animations.get());
            GD::CBuildingEffectsProps props;
            props.Read(stream, "BuildingEffects.xml");
            for (int i = 0; i < 4; ++i)
                QnFuzz::Check(props.PickDamageModel() < models->GetCount());
            break;
        }
        }
    } catch (const QN::CException&) {
        // A malformed file: the display is not made.
    }
    return 0;
}
