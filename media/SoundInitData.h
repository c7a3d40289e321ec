#pragma once

#include <cstdint>

namespace ESnd {

// The sound start-up record, filled from the sound options: the flags as 0
// or 1, the volumes as factors 0..1 (the options hold percentages).
struct CSoundInitData {
    uint8_t enabled = 1;
    uint8_t hardware3DWanted = 1;  // "Config\Sound\Hardware3dSoundEnabled"
    uint8_t eaxWanted = 0;         // "Config\Sound\EAXEnabled"
    uint8_t lowQuality = 0;        // "Config\Sound\LowQualityEnabled"
    float mainVolume = 1.0f;
    float effectVolume = 1.0f;
    float musicVolume = 0.5f;
    float voiceVolume = 1.0f;
    float feedbackVolume = 1.0f;
};

}  // namespace ESnd
