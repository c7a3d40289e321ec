/*
 * Works out the adapter, the window or full-screen choice and the mode that the rendering engine
 * is later created with. InitDisplay gathers the settings and hands them to CDisplayStartUp::Run,
 * which opens the engine just to query it and takes one of three roads by the stored text: the
 * window, the device dialog or a resolution. A resolution comes from the text, else from the
 * stored option, else from the adapter's default, and is then clamped. The result goes into the
 * caller's record, and a return from Run after a successful open leaves the engine closed and
 * ended.
 */
#include "Main/Framework/DisplayStartUp.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "Main/FatalError.h"
#include "Main/Framework/DirectXVersion.h"
#include "Main/Framework/VideoModes.h"
#include "Main/ProgramState.h"
#include "core/Log.h"
#include "core/Registry.h"
#include "platform/os/win32/Window.h"

namespace Framework {
namespace {

// InitDisplay adds one byte to this for the terminating zero, and Run cuts the text to the same
// length.
constexpr size_t MaxValueBytes = 1023;
constexpr int32_t MinWidth = 1024;
constexpr int32_t MaxWidth = 1600;

// Decimal with leading blanks, stopping at the first non-digit; 0 when there
// is no number. Large values stop growing rather than overflow.
int32_t ReadNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t value = 0;
    // The cap is applied after each digit, so the multiplication stays far inside 64 bits however
    // long the number is: "99999999999" ends as 2147483647.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), INT32_MAX);
    return static_cast<int32_t>(negative ? -value : value);
}

std::string Lower(std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, and a plain char may be negative.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A changed width drops the height, so that it is worked out anew as 4:3 and not kept from the old
// width. 800 x 600 becomes 1024 x 768, and 1920 x 1080 becomes 1600 x 1200 unless this is a
// development machine.
void Clamp(CResolutionValue& mode, bool developmentMachine) {
    if (mode.width < MinWidth) {
        mode.width = MinWidth;
        mode.height = 0;
    } else if (mode.width > MaxWidth && !developmentMachine) {
        mode.width = MaxWidth;
        mode.height = 0;
    }
    // The division comes first, so a width that is no multiple of 4 loses its remainder: 1366
    // gives 341 * 3 = 1023.
    if (mode.height <= 0)
        mode.height = (mode.width / 4) * 3;
    // A missing depth is 0 and so ends as 32, like every value except 16 and 24.
    if (mode.depth != 16 && mode.depth != 24)
        mode.depth = 32;
}

void LogRecord(const CEngineStartRecord& record) {
    if (record.fullScreen)
        QN::Log("Display: %d x %d x %d full screen on adapter %d.\n", record.width, record.height, record.depth,
                record.adapter);
    else
        QN::Log("Display: in the window, %d x %d, on adapter %d.\n", record.width, record.height, record.adapter);
}

}  // namespace

// Only a lower-case "x" separates the parts, so Run lowers the text first. "1280x1024x16" gives
// 1280, 1024 and 16; text without a leading number, such as "auto", gives width 0, which Run takes
// as no resolution.
CResolutionValue ParseResolutionValue(const std::string& value) {
    CResolutionValue mode;
    const size_t first = value.find('x');
    mode.width = ReadNumber(value.substr(0, first));
    if (first == std::string::npos)
        return mode;
    // "1280 x 1024" is read with its height: the part behind the first "x".
    const size_t second = value.find('x', first + 1);
    // Without a second "x" the count is npos, which makes substr take the rest of the text.
    mode.height = ReadNumber(value.substr(first + 1, second == std::string::npos ? second : second - first - 1));
    if (second != std::string::npos)
        mode.depth = ReadNumber(value.substr(second + 1));
    return mode;
}

CDisplayStartUp::CDisplayStartUp(IRwEngine& engine, IDeviceDialogRunner& dialogRunner, VersionQuery versionQuery)
    : m_engine(engine), m_dialogRunner(dialogRunner), m_versionQuery(versionQuery) {}

// Ends the initialised engine first, since the throw skips the clean-up in Run. The version counts
// only when the query succeeds: 9.0b is 0x00090002, below 0x00090003, and gives the version error,
// while an unknown version gives the general one.
void CDisplayStartUp::FailOpen() {
    m_engine.RwEngineTerm();
    uint32_t version = 0;
    char text[32] = {};
    if (m_versionQuery(&version, text, sizeof text) && version < DirectX90c) {
        QN::Log("The rendering engine did not open: the system's version %s is older than 9.0c.\n", text);
        ThrowFatalError("ErrDX9.0cRequired");
    }
    QN::Log("The rendering engine did not open.\n");
    ThrowFatalError("ErrRwEngineOpenFailed");
}

// Run calls this while the engine is open, as the list of modes is built from it. The fixed
// fallback leaves the depth at 0, which Clamp then turns into 32.
CResolutionValue CDisplayStartUp::DefaultMode() {
    CUsableModes modes(&m_engine);
    if (modes.GetTexts().empty()) {
        CResolutionValue mode;
        mode.width = 1024;
        mode.height = 768;
        return mode;
    }
    return ParseResolutionValue(modes.GetDefaultText());
}

// The option is compared with the text MakeModeText builds for each mode, so the match must be
// exact, and the first one wins. A mode whose information cannot be read is passed over.
CResolutionValue CDisplayStartUp::ModeOfOption(const std::optional<std::string>& option) {
    if (!option)
        return DefaultMode();
    CResolutionValue mode;
    const int32_t count = m_engine.RwEngineGetNumVideoModes();
    for (int32_t i = 0; i < count; ++i) {
        RwVideoMode videoMode;
        if (m_engine.RwEngineGetVideoModeInfo(videoMode, i) && MakeModeText(videoMode) == *option) {
            mode.width = videoMode.width;
            mode.height = videoMode.height;
            mode.depth = videoMode.depth;
            return mode;
        }
    }
    // Options written on another display: the default of this one.
    return DefaultMode();
}

// The record is written only after Finish accepts the result, so a failed or left dialog does not
// touch its adapter and mode fields.
bool CDisplayStartUp::RunDialog(Win32::HWND window, const Win32::RECT& client, CEngineStartRecord& record) {
    CDeviceDialog dialog(m_engine);
    if (!dialog.Prepare())
        return false;
    const int result = m_dialogRunner.Run(dialog, window);
    // A result of 0 alone does not tell leaving from failing, so the dialog is asked. Run has
    // cleared the flag beforehand.
    if (result == 0)
        m_userLeft = dialog.HasEnded();
    if (!dialog.Finish(result))
        return false;
    record.adapter = dialog.GetSelectedAdapter();
    RwVideoMode mode;
    if (m_engine.RwEngineGetVideoModeInfo(mode, dialog.GetSelectedMode()) &&
        (mode.flags & rwVIDEOMODEEXCLUSIVE) != 0) {
        record.fullScreen = 1;
        record.width = mode.width;
        record.height = mode.height;
        record.depth = mode.depth;
    } else {
        // A mode that cannot be read or lacks the exclusive flag means the window, whose client
        // area gives the size.
        record.fullScreen = 0;
        record.width = client.right - client.left;
        record.height = client.bottom - client.top;
        record.depth = 0;
    }
    return true;
}

bool CDisplayStartUp::Run(Win32::HWND window, const CDisplaySettings& settings, CEngineStartRecord& record) {
    m_userLeft = false;
    record.window = window;
    Win32::ShowWindow(window, Win32::SW_SHOWNORMAL);
    Win32::RECT client;
    Win32::GetClientRect(window, client);
    // Lower case lets "Window" or "SELECT" match below and makes "X" a separator for
    // ParseResolutionValue.
    const std::string value = Lower(settings.defaultResolution.substr(0, MaxValueBytes));

    if (!m_engine.RwEngineInit(nullptr, 0, 0)) {
        QN::Log("The rendering engine did not initialise.\n");
        return false;
    }
    // FailOpen does not return, so the code below can rely on an open engine.
    if (!m_engine.RwEngineOpen(window))
        FailOpen();

    if (value == "window") {
        record.adapter = m_engine.RwEngineGetCurrentSubSystem();
        record.fullScreen = 0;
        record.width = client.right - client.left;
        record.height = client.bottom - client.top;
        record.depth = 0;
    } else if (value == "select") {
        if (!RunDialog(window, client, record)) {
            QN::Log(m_userLeft ? "The device dialog was left.\n" : "The device dialog failed.\n");
            m_engine.RwEngineClose();
            m_engine.RwEngineTerm();
            return false;
        }
    } else {
        CResolutionValue mode = ParseResolutionValue(value);
        // Width 0 covers an empty value as well as text with no leading number. A negative width
        // is not 0, so it skips the option and is raised to 1024 by Clamp.
        if (mode.width == 0)
            mode = ModeOfOption(settings.optionResolution);
        Clamp(mode, settings.developmentMachine);
        record.adapter = m_engine.RwEngineGetCurrentSubSystem();
        record.fullScreen = 1;
        record.width = mode.width;
        record.height = mode.height;
        record.depth = mode.depth;
    }
    m_engine.RwEngineClose();
    m_engine.RwEngineTerm();
    LogRecord(record);
    return true;
}

// A missing registry value leaves defaultResolution empty, which sends Run to the options
// database's resolution. `userLeft` is set after a normal return, not when Run throws.
bool InitDisplay(Win32::HWND window, IRwEngine& engine, const std::optional<std::string>& optionResolution,
                 CEngineStartRecord& record, bool, bool& userLeft) {
    CDisplaySettings settings;
    char value[MaxValueBytes + 1] = {};
    if (QN::ReadRegistryString(QN::RegistryLocalMachine, ProductKey, "Development", "DefaultResolution", value,
                               sizeof value))
        settings.defaultResolution = value;
    settings.optionResolution = optionResolution;
    settings.developmentMachine = QN::IsDevelopmentMachine();
    CDeviceDialogRunner runner;
    CDisplayStartUp startUp(engine, runner, GetDirectXVersion);
    const bool settled = startUp.Run(window, settings, record);
    userLeft = startUp.UserLeft();
    return settled;
}

}  // namespace Framework
