/*
 * Brings the stored display and sound options into a normal form and then has them saved. Each
 * value is read through m_services.parts, corrected where needed and written back under its key.
 * SaveOptions comes last in both methods, after the corrected values are in place.
 */
#include <cmath>
#include <string>

#include "Main/Framework/Main.h"
#include "Main/Framework/VideoModes.h"

namespace Framework {
namespace {

constexpr const char* ResolutionKey = "Config\\Display\\Resolution";
constexpr const char* DisplayKeys[] = {"Config\\Display\\IceReflections", "Config\\Display\\TerrainDetail",
                                       "Config\\Display\\ShadowMapSize", "Config\\Display\\Occlusion",
                                       "Config\\Display\\Ornamental"};
constexpr const char* SoundFlagKeys[] = {"Config\\Sound\\EAXEnabled", "Config\\Sound\\Hardware3dSoundEnabled",
                                         "Config\\Sound\\LowQualityEnabled"};

// Limits the volume to 0 to 1 and rounds to a whole percentage: 0.456 gives 46, 1.7 gives 100. A
// NaN becomes 0, since fmax returns its other argument.
int32_t Percent(float volume) {
    return static_cast<int32_t>(std::lround(std::fmin(std::fmax(volume, 0.0f), 1.0f) * 100.0f));
}

}  // namespace

void CMain::SaveDisplayOptions() {
    std::string resolution;
    m_services.parts->ReadOptionString(ResolutionKey, resolution);
    if (!IsUsableModeText(resolution))
        resolution = GetDefaultModeText();
    m_services.parts->WriteOptionString(ResolutionKey, resolution);
    // The display clamps these to its limits once it exists; until then they are kept.
    for (const char* key : DisplayKeys) {
        // Starts at 0, so a key whose read stores nothing is written as 0.
        int32_t value = 0;
        m_services.parts->ReadOptionInt(key, value);
        m_services.parts->WriteOptionInt(key, value);
    }
    SaveOptions();
}

void CMain::SaveSoundOptions() {
    for (const char* key : SoundFlagKeys) {
        int32_t value = 0;
        m_services.parts->ReadOptionInt(key, value);
        // Flags are stored as 0 or 1 only; a 7 becomes 1.
        m_services.parts->WriteOptionInt(key, value != 0 ? 1 : 0);
    }
    const CSoundOptions sound = m_services.parts->ReadSoundOptions();
    m_services.parts->WriteOptionInt("Config\\Sound\\MusicVolume", Percent(sound.music));
    m_services.parts->WriteOptionInt("Config\\Sound\\MainVolume", Percent(sound.main));
    m_services.parts->WriteOptionInt("Config\\Sound\\SoundEffectVolume", Percent(sound.effects));
    m_services.parts->WriteOptionInt("Config\\Sound\\VoiceVolume", Percent(sound.voice));
    m_services.parts->WriteOptionInt("Config\\Sound\\FeedbackVolume", Percent(sound.feedback));
    SaveOptions();
}

}  // namespace Framework
