#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Main/Framework/DeviceDialog.h"
#include "Main/Framework/EngineStartRecord.h"
#include "Main/Services/RwEngineService.h"

namespace Framework {

// A "DefaultResolution" value read as numbers: "W x H x D", "W x H" or "W";
// missing parts are 0.
struct CResolutionValue {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
};
CResolutionValue ParseResolutionValue(const std::string& value);

// What the display start-up reads besides the engine.
struct CDisplaySettings {
    // "DefaultResolution" under "Development" as stored (empty when missing).
    std::string defaultResolution;
    // "Config\Display\Resolution" of the options database, when present.
    std::optional<std::string> optionResolution;
    // The development flag: widths above 1600 are kept.
    bool developmentMachine = false;
};

// Settles how the rendering engine drives the screen, in the window,
// full-screen in a mode, or as the user picks in the device dialog. It opens
// the engine only to ask it, and closes and ends it again before it answers.
class CDisplayStartUp {
public:
    using VersionQuery = bool (*)(uint32_t* version, char* text, int textSize);

    CDisplayStartUp(IRwEngine& engine, IDeviceDialogRunner& dialogRunner, VersionQuery versionQuery);

    // Fills the record's window, adapter, full-screen flag and mode. False when
    // the engine does not initialise or the device dialog fails or is left
    // ("EXIT": UserLeft() is then true). A failed open throws the fatal error
    // "ErrDX9.0cRequired" below 9.0c, else "ErrRwEngineOpenFailed".
    bool Run(Win32::HWND window, const CDisplaySettings& settings, CEngineStartRecord& record);
    bool UserLeft() const { return m_userLeft; }

private:
    [[noreturn]] void FailOpen();
    // 1024 x 768 x 32 where the adapter offers it, else its first usable mode;
    // 1024 x 768 when it offers none (the start then fails on it).
    CResolutionValue DefaultMode();
    CResolutionValue ModeOfOption(const std::optional<std::string>& option);
    bool RunDialog(Win32::HWND window, const Win32::RECT& client, CEngineStartRecord& record);

    IRwEngine& m_engine;
    IDeviceDialogRunner& m_dialogRunner;
    VersionQuery m_versionQuery;
    bool m_userLeft = false;
};

// The display start-up of the entry: reads "DefaultResolution", the options
// database's resolution and the development flag, and runs CDisplayStartUp
// on the engine with the device dialog of the window layer. The fixed-function
// flag is not used. `userLeft` tells a left dialog from a failure.
bool InitDisplay(Win32::HWND window, IRwEngine& engine, const std::optional<std::string>& optionResolution,
                 CEngineStartRecord& record, bool forceFFP, bool& userLeft);

}  // namespace Framework
