#pragma once

#include "platform/os/win32/Types.h"

// Process-wide values the entry sets once at start-up and other parts read.
namespace Framework {

constexpr const char* ProductKey = "Software\\Quarnel\\The Dorvains - Ashgrove";
constexpr const char* EnglishProductTitle = "THE DORVAINS - Ashgrove";
constexpr const char* GermanProductTitle = "DIE DORVAIN - Ashgrove";
constexpr const char* InstanceMutexName = "Dorvains5";

// Exit codes: 0 a normal end; 1 another instance runs or no data folder;
// 2 the start-up or the run failed (window, display, fatal error).
enum ExitCode : int { ExitNormal = 0, ExitNotStarted = 1, ExitFailed = 2 };

// The user's locale names German ("de").
extern bool g_German;
// The window title: the German or the English product title.
extern const char* g_ProductTitle;
// The one top-level window; null until it is made.
extern Win32::HWND g_MainWindow;
// The window is active; follows WM_ACTIVATE, starts as active.
extern bool g_Active;
// The registry asks for the fixed-function pipeline ("ForceFFP" = 1).
extern bool g_ForceFFP;
// This run's log file.
extern char g_LogFilePath[1024];

// Sets the German flag and the title from an ISO 639 language code.
void SelectProductTitle(const char* iso639Language);

}  // namespace Framework
