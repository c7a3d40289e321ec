/*
 * Holds the start-up values other parts read and picks the window title. Only the exact code "de"
 * selects German; null or any other code selects English.
 */
#include "Main/ProgramState.h"

#include <cstring>

namespace Framework {

bool g_German = false;
const char* g_ProductTitle = EnglishProductTitle;
Win32::HWND g_MainWindow = nullptr;
bool g_Active = true;
bool g_ForceFFP = false;
char g_LogFilePath[1024] = {};

void SelectProductTitle(const char* iso639Language) {
    g_German = iso639Language && std::strcmp(iso639Language, "de") == 0;
    g_ProductTitle = g_German ? GermanProductTitle : EnglishProductTitle;
}

}  // namespace Framework
