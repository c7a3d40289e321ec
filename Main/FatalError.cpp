/*
 * Holds the texts of the fatal errors and the ways they reach the user and the log.
 * ThrowFatalError looks its key up through GetErrorText, which picks the text's column by
 * IsFatalErrorLanguageGerman, and carries the result in an exception. ShowFatalError and
 * LogFatalErrorBlock take finished text and do not consult the table. PureCallHandler stands
 * apart: it ends the process itself instead of throwing.
 */
#include "Main/FatalError.h"

#include "Main/ProgramState.h"
#include "core/ErrorReport.h"
#include "core/Exception.h"
#include "core/Log.h"
#include "platform/os/win32/Locale.h"
#include "platform/os/win32/MessageBox.h"
#include "platform/os/win32/SystemInfo.h"
#include "platform/os/win32/Window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Framework {

// A hex escape swallows every hex digit after it, so a text whose next letter is a digit or a to f
// needs its literal split there. The present ones are followed by t, h and l.
const SFatalErrorRow s_FatalErrorTable[5] = {
    {"ErrUnknown", "Unbekannter Fehler!", "Unknown error!"},
    {"ErrDX9.0cRequired", "DIE DORVAIN - Ashgrove ben\xF6tigt DirectX 9.0c oder h\xF6her!",
     "THE DORVAINS - Ashgrove requires DirectX 9.0c or higher!"},
    {"ErrNoValidVideoMode", "Es konnte kein g\xFCltiger Videomodus gefunden werden!", "Unable to find valid video mode!"},
    {"ErrRwEngineOpenFailed", "Die Grafik-Engine konnte nicht initialisiert werden!",
     "Unable to initialize graphics engine!"},
    {"ErrDataDirNotFound", "DIE DORVAIN - Ashgrove Datenverzeichnis konnte nicht gefunden werden!",
     "THE DORVAINS - Ashgrove data folder could not be found!"},
};

namespace {

constexpr size_t FatalTextSize = 2048;

const char* RowText(const SFatalErrorRow& row) {
    return IsFatalErrorLanguageGerman() ? row.german : row.english;
}

}  // namespace

bool IsFatalErrorLanguageGerman() {
    // The low ten bits of a language id are the primary language, so every German variant matches:
    // 0x0407 and 0x0C07 both give 0x07.
    static const bool german = (Win32::GetUserDefaultLangID() & 0x3FF) == 0x07;
    return german;
}

bool GetErrorText(char* buffer, size_t size, const char* key) {
    if (!buffer || size == 0)
        return false;
    if (!key || !key[0]) {
        std::snprintf(buffer, size, "%s", RowText(s_FatalErrorTable[0]));
        return false;
    }
    // The search skips row 0, so the key "ErrUnknown" itself is reported as an unknown key and
    // answers false.
    for (size_t row = 1; row < std::size(s_FatalErrorTable); ++row) {
        if (std::strcmp(key, s_FatalErrorTable[row].key) == 0) {
            std::snprintf(buffer, size, "%s", RowText(s_FatalErrorTable[row]));
            return true;
        }
    }
    // This fallback is English whatever the language. As with the other texts, snprintf cuts it to
    // the buffer and still terminates it.
    std::snprintf(buffer, size, "Unknown error (%s)!", key);
    return false;
}

void ThrowFatalError(const char* key) {
    char text[FatalTextSize];
    // The answer is not needed: an unknown key is thrown as well, with its fallback text.
    GetErrorText(text, sizeof text, key);
    throw QN::CMessageException(text, nullptr, 0);
}

bool IsWindowCoveringScreen(Win32::HWND window) {
    Win32::RECT rect;
    if (!window || !Win32::GetWindowRect(window, rect))
        return false;
    int width = Win32::GetSystemMetrics(Win32::SM_CXSCREEN);
    int height = Win32::GetSystemMetrics(Win32::SM_CYSCREEN);
    // Right and bottom lie one past the last pixel, so a 1920 x 1080 screen is covered by 0, 0,
    // 1920, 1080. A metric of 0 means the query failed and must not match an empty rectangle.
    return width > 0 && height > 0 && rect.left == 0 && rect.top == 0 && rect.right == width &&
           rect.bottom == height;
}

int ShowFatalError(const char* text) {
    // A window that covers the screen could hide the box, so it is minimised before the box opens.
    if (Win32::HWND active = Win32::GetActiveWindow(); active && IsWindowCoveringScreen(active))
        Win32::ShowWindow(active, Win32::SW_MINIMIZE);
    std::string module = Win32::GetModuleFileName();
    std::string title = "Fatal Error";
    if (!module.empty()) {
        // Keeps what follows the last separator: "C:\Games\a.exe" gives "a.exe - Fatal error". A
        // name without a separator is used whole.
        size_t cut = module.find_last_of("\\/:");
        title = (cut == std::string::npos ? module : module.substr(cut + 1)) + " - Fatal error";
    }
    if (!text || !text[0])
        text = "Unknown error!";
    Win32::ShowMessageBox(text, title.c_str(),
                          Win32::MB_OK | Win32::MB_ICONSTOP | Win32::MB_TASKMODAL | Win32::MB_SETFOREGROUND);
    return 1;
}

void LogFatalErrorBlock(const char* className, const char* message) {
    Win32::SYSTEMTIME now = Win32::GetLocalTime();
    QN::Log("\n\n[ %04i/%02i/%02i %02i:%02i:%02i ] ERROR: FATAL ERROR!\n\n", now.wYear, now.wMonth, now.wDay,
            now.wHour, now.wMinute, now.wSecond);
    QN::IncreaseLogIndent();
    QN::Log("C++ Exception: %s\n", className && className[0] ? className : "<NULL>");
    QN::LogWrite("Error: ");
    QN::LogWrite(message);
    QN::LogWrite("\n");
    QN::DecreaseLogIndent();
}

void PureCallHandler() {
    QN::Log("Pure Virtual Function Call! The return address to the function where the problem occurred is 0x%llx\n",
            static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(__builtin_return_address(0))));
    QN::ReportDebugError(1, nullptr, 0, nullptr, "Pure virtual call!\n");
    QN::StartErrorReport();
    // _Exit runs no static destructors or atexit handlers, so the log has to be closed by hand,
    // after the last step that may still write to it.
    QN::CloseLogFile();
    std::_Exit(ExitFailed);
}

}  // namespace Framework
