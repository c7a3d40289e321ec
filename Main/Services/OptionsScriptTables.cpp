// The script tables "DisplayOptions" and "SoundOptions": the options menu's
// view of the options database, the display's limits and the sound volumes.
#include <string>
#include <vector>

#include "Main/Framework/Main.h"
#include "Main/Framework/VideoModes.h"
#include "Main/ProgramState.h"
#include "Main/Services/FrameworkScriptTables.h"
#include "core/PlatformUtils.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

namespace Framework {

// The display table has its own list head, apart from the sound table's, so the two stay separate
// lists. The local static exists from the first call on, also when that comes during start-up.
EScr::CLuaFunctionEntry*& DisplayOptionsTableList() {
    static EScr::CLuaFunctionEntry* head = nullptr;
    return head;
}

EScr::CLuaFunctionEntry*& SoundOptionsTableList() {
    static EScr::CLuaFunctionEntry* head = nullptr;
    return head;
}

// Starts from the caller's defaults and replaces just the fields whose key the database holds.
// Each row ties a key to a field through a member pointer, so a further integer option needs one
// more row here.
CDisplayOptions ReadDisplayOptions(IFrameworkPartsService& parts, const CDisplayOptions& defaults) {
    CDisplayOptions options = defaults;
    const struct {
        const char* key;
        int32_t CDisplayOptions::*field;
    } keys[] = {
        {"Config\\Display\\IceReflections", &CDisplayOptions::iceReflections},
        {"Config\\Display\\Ornamental", &CDisplayOptions::ornamental},
        {"Config\\Display\\Occlusion", &CDisplayOptions::occlusion},
        {"Config\\Display\\ShadowMapSize", &CDisplayOptions::shadowMapSize},
        {"Config\\Display\\TerrainDetail", &CDisplayOptions::terrainDetail},
    };
    for (const auto& entry : keys) {
        int32_t value = 0;
        if (parts.ReadOptionInt(entry.key, value)) {
            options.*entry.field = value;
        }
    }
    return options;
}

// Reads volumes and switches over the starting values of CSoundOptions, so a missing key is no
// failure. Music is the exception: without its key it gets 0.5.
CSoundOptions ReadSoundVolumes(IFrameworkPartsService& parts) {
    CSoundOptions volumes;
    volumes.music = 0.5f;
    const struct {
        const char* key;
        float CSoundOptions::*field;
    } keys[] = {
        {"Config\\Sound\\MainVolume", &CSoundOptions::main},
        {"Config\\Sound\\SoundEffectVolume", &CSoundOptions::effects},
        {"Config\\Sound\\MusicVolume", &CSoundOptions::music},
        {"Config\\Sound\\VoiceVolume", &CSoundOptions::voice},
        {"Config\\Sound\\FeedbackVolume", &CSoundOptions::feedback},
    };
    for (const auto& entry : keys) {
        // HasOption is asked first because ReadOptionValue returns a bare number, which cannot
        // show whether the key was there.
        if (parts.HasOption(entry.key)) {
            // Volumes are stored as percent: 75 becomes 0.75.
            volumes.*entry.field = parts.ReadOptionValue(entry.key) * 0.01f;
        }
    }
    const struct {
        const char* key;
        bool CSoundOptions::*field;
    } flags[] = {
        {"Config\\Sound\\Hardware3dSoundEnabled", &CSoundOptions::hardware3D},
        {"Config\\Sound\\EAXEnabled", &CSoundOptions::eax},
        {"Config\\Sound\\LowQualityEnabled", &CSoundOptions::lowQuality},
    };
    for (const auto& entry : flags) {
        if (parts.HasOption(entry.key)) {
            // Switches are read as numbers too; 0 is off and everything else is on.
            volumes.*entry.field = parts.ReadOptionValue(entry.key) != 0.0f;
        }
    }
    return volumes;
}

namespace {

int InitDefaultValues(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    if (CMain* main = CMain::GetInstance()) {
        // No values are chosen in this function; SaveDisplayOptions of the main object does the
        // work, and without a main object nothing is written.
        main->SaveDisplayOptions();
    }
    return 0;
}

// Rebuilds the options from the database on every call, laid over the display's defaults for the
// current g_ForceFFP. A key missing from the database therefore takes the default, not the value
// applied before.
int Update(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    CMain* main = CMain::GetInstance();
    // The service pointer is set even when there is no display, so Exists has to be asked before
    // the options are applied.
    if (main == nullptr || !main->GetServices().display->Exists()) {
        return 0;
    }
    IDisplayService& display = *main->GetServices().display;
    display.ApplyOptions(ReadDisplayOptions(*main->GetFrameworkParts(), display.GetDefaultOptions(g_ForceFFP)));
    return 0;
}

int GetResolutionNames(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    const int32_t index = EScr::LuaGetInt(L, 1);
    const std::vector<std::string> texts = GetUsableModeTexts();
    // The index counts from 0. With three texts, index 2 returns 1 and the text, while 3 returns
    // the single value 2, so a script can count upwards until it gets 2.
    if (index < 0 || static_cast<size_t>(index) >= texts.size()) {
        EScr::LuaPushInt(L, 2);
        return 1;
    }
    EScr::LuaPushInt(L, 1);
    EScr::LuaPushString(L, texts[static_cast<size_t>(index)].c_str());
    return 2;
}

// The display's maximum, then minimum of an option; 0 and 0 without a display.
int PushMinMax(EScr::CLuaState* L, int option) {
    int32_t max = 0;
    int32_t min = 0;
    CMain* main = CMain::GetInstance();
    if (main == nullptr || !main->GetServices().display->GetHardwareMinMax(option, g_ForceFFP, max, min)) {
        // A failed query may have written to either value, so both go back to 0.
        max = 0;
        min = 0;
    }
    EScr::LuaPushInt(L, max);
    EScr::LuaPushInt(L, min);
    return 2;
}

int IceReflectionMinMax(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    // The numbers 0 to 4 in this and the next four functions select the option for
    // GetHardwareMinMax; they follow the order of the keys in ReadDisplayOptions.
    return PushMinMax(L, 0);
}

int ObjectQualityMinMax(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    return PushMinMax(L, 1);
}

int OcclusionEffectMinMax(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    return PushMinMax(L, 2);
}

int ShadowMapSizeMinMax(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    return PushMinMax(L, 3);
}

int TerrainQualityMinMax(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    return PushMinMax(L, 4);
}

int InitSoundDefaultValues(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    if (CMain* main = CMain::GetInstance()) {
        main->SaveSoundOptions();
    }
    return 0;
}

// Carries the stored volumes to the sound system, reading them afresh each time. The three
// switches that ReadSoundVolumes also fills are not used here.
int UpdateSound(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    CMain* main = CMain::GetInstance();
    ISoundSystem* sound = main != nullptr ? main->GetSoundSystem() : nullptr;
    if (sound == nullptr) {
        return 0;
    }
    const CSoundOptions volumes = ReadSoundVolumes(*main->GetFrameworkParts());
    // The place in this array is the index for SetVolume: 0 main, 1 effects, 2 music, 3 voice, 4
    // feedback. A new entry also needs a higher bound in the loop below.
    const float values[] = {volumes.main, volumes.effects, volumes.music, volumes.voice, volumes.feedback};
    for (int index = 0; index < 5; ++index) {
        sound->SetVolume(index, values[index]);
    }
    return 0;
}

EScr::CLuaFunctionEntry s_display[] = {
    {DisplayOptionsTableList(), "DisplayOptions", "InitDefaultValues", &InitDefaultValues,
     "Checks the resolution and writes the display options."},
    {DisplayOptionsTableList(), "DisplayOptions", "Update", &Update, "Applies the display options to the display."},
    {DisplayOptionsTableList(), "DisplayOptions", "GetResolutionNames", &GetResolutionNames,
     "1 and the text of a usable video mode, or 2 past the list."},
    {DisplayOptionsTableList(), "DisplayOptions", "GetHardwareMinMax_IceReflection", &IceReflectionMinMax,
     "The device's maximum and minimum ice reflections."},
    {DisplayOptionsTableList(), "DisplayOptions", "GetHardwareMinMax_ObjectQuality", &ObjectQualityMinMax,
     "The device's maximum and minimum ornamental objects."},
    {DisplayOptionsTableList(), "DisplayOptions", "GetHardwareMinMax_OcclusionEffect", &OcclusionEffectMinMax,
     "The device's maximum and minimum occlusion."},
    {DisplayOptionsTableList(), "DisplayOptions", "GetHardwareMinMax_ShadowMapSize", &ShadowMapSizeMinMax,
     "The device's maximum and minimum shadow map size."},
    {DisplayOptionsTableList(), "DisplayOptions", "GetHardwareMinMax_TerrainQuality", &TerrainQualityMinMax,
     "The device's maximum and minimum terrain detail."},
};

EScr::CLuaFunctionEntry s_sound[] = {
    {SoundOptionsTableList(), "SoundOptions", "InitSoundDefaultValues", &InitSoundDefaultValues,
     "Writes the sound options."},
    {SoundOptionsTableList(), "SoundOptions", "UpdateSound", &UpdateSound, "Sets the sound system's volumes."},
};

}  // namespace

}  // namespace Framework
