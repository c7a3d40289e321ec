// libFuzzer harness: a camera settings XML file. Settings that load must save
// and read back as their written text keeps them; a file that does not load
// leaves the values as they were. Seeds: qn_fuzz_seeds.
#include "render/ext/tools/CameraSettings.h"
#include "support/FuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using ERwTools::CCameraSettings;

bool Same(const CCameraSettings::SValues& a, const CCameraSettings::SValues& b) {
    return a.Angle == b.Angle && a.FOV == b.FOV && a.DeafultPosition.x == b.DeafultPosition.x &&
           a.DeafultPosition.y == b.DeafultPosition.y && a.DeafultPosition.z == b.DeafultPosition.z &&
           a.RotationLimit == b.RotationLimit && a.ScrollingDirection == b.ScrollingDirection &&
           a.UpLowLimit == b.UpLowLimit && a.UpHighLimit == b.UpHighLimit;
}

// A float as the settings file keeps it: written with "%e" (seven significant
// digits), read back as a double narrowed to float.
float AsWritten(float value) {
    char text[64];
    std::snprintf(text, sizeof(text), "%e", static_cast<double>(value));
    return static_cast<float>(std::strtod(text, nullptr));
}

CCameraSettings::SValues AsWritten(CCameraSettings::SValues values) {
    for (float* value : {&values.FOV, &values.DeafultPosition.x, &values.DeafultPosition.y, &values.DeafultPosition.z,
                         &values.UpLowLimit, &values.UpHighLimit})
        *value = AsWritten(*value);
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = QnFuzz::WriteScratch("CameraSettings.xml", data, size).string();
    CCameraSettings settings;
    settings.Values().Angle = 17;
    const CCameraSettings::SValues before = settings.Values();
    if (!settings.Load(path.c_str())) {
        if (!Same(settings.Values(), before))
            QnFuzz::Violated("a file that did not load changed the settings");
        return 0;
    }
    if (!settings.Save(path.c_str()))
        QnFuzz::Violated("loaded settings do not save");
    CCameraSettings again;
    if (!again.Load(path.c_str()) || !Same(again.Values(), AsWritten(settings.Values())))
        QnFuzz::Violated("saved settings do not read back equal");
    return 0;
}
