#pragma once

#include "platform/os/win32/Types.h"

#include <cstddef>

// Fatal errors: conditions under which the program cannot start or go on,
// named by a key ("ErrDataDirNotFound", ...) whose text is shown in German or
// English, by the language of the user's default language id.
namespace Framework {

struct SFatalErrorRow {
    const char* key;
    const char* german;
    const char* english;
};

// Row 0 serves every key not in the table. Texts are Windows-1252.
extern const SFatalErrorRow s_FatalErrorTable[5];

// The text of a key into a sized buffer. True only for keys of rows 1-4
// (exact, case-sensitive); a null or empty key gives row 0's text, any other
// key "Unknown error (<key>)!".
bool GetErrorText(char* buffer, size_t size, const char* key);
// Throws a QN::CMessageException with the key's text. Never returns.
[[noreturn]] void ThrowFatalError(const char* key);
// Shows the text in a box titled "<executable> - Fatal error" (stderr when
// headless), after minimising a window that covers the screen; answers the
// box's result (1, OK).
int ShowFatalError(const char* text);
// True when the window's rectangle is exactly the primary screen.
bool IsWindowCoveringScreen(Win32::HWND window);
// Writes the dated "FATAL ERROR" block of an exception that reached the
// entry: its class name ("<NULL>" when empty) and message, indented.
void LogFatalErrorBlock(const char* className, const char* message);
// Installed for calls of pure virtual functions: logs the call, reports a
// debug error, starts the error report and ends the process with a failure code.
[[noreturn]] void PureCallHandler();

// Whether the fatal error texts are German; worked out once.
bool IsFatalErrorLanguageGerman();

}  // namespace Framework
