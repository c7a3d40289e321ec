/*
 * Writes the log's opening block, builds the version text it shows, and reads two registry values
 * below the product key. The header goes out in a fixed order: program and version, system
 * description, then the kept early lines. The development-machine flag is shared state:
 * InitDevelopmentMachineFlag sets it, and until then IsDevelopmentMachine answers false.
 */
#include "core/Log.h"

#include "core/CrashReporter.h"
#include "core/PathFunctions.h"
#include "core/Registry.h"
#include "core/TextFunctions.h"
#include "platform/os/win32/SystemInfo.h"

#include <cstdio>
#include <cstring>

#ifndef QN_VERSION_MAJOR
// Only the major number is tested, so a build that defines it must define the other three as well.
#define QN_VERSION_MAJOR 0
#define QN_VERSION_MINOR 0
#define QN_VERSION_BUILD 0
#define QN_VERSION_REVISION 0
#endif

namespace QN {

namespace {

bool g_developmentMachine = false;

}  // namespace

void FormatVersionText(char* buffer, size_t size, uint32_t major, uint32_t minor, uint32_t build,
                       uint32_t revision) {
    // Both bytes start as zero, so revision 0 leaves an empty suffix. Version 1.2.345 with
    // revision 3 gives "1.02.0345c".
    char suffix[2] = {};
    if (revision >= 1 && revision <= 26)
        suffix[0] = static_cast<char>('a' + revision - 1);
    else if (revision > 26)
        suffix[0] = '?';
    char text[64];
    std::snprintf(text, sizeof text, "%u.%02u.%04u%s", major, minor, build, suffix);
    // Longer texts are cut to 15 characters, which fits the 16-byte version buffers used below.
    text[15] = 0;
    StrCopy(buffer, size, text);
}

void GetVersionString(char* buffer, size_t size) {
    static char version[16];
    // The text is built on the first call and kept; an empty first byte means it is not built yet.
    if (!version[0])
        FormatVersionText(version, sizeof version, QN_VERSION_MAJOR, QN_VERSION_MINOR, QN_VERSION_BUILD,
                          QN_VERSION_REVISION);
    StrCopy(buffer, size, version);
}

void GetModuleFileName(char* buffer, size_t size) {
    std::string path = Win32::GetModuleFileName();
    // A path that does not fit with its terminator gives an empty text, never a cut path.
    StrCopy(buffer, size, path.size() < size ? path.c_str() : "");
}

void LogLocalTime() {
    Win32::SYSTEMTIME now = Win32::GetLocalTime();
    Log("\n\nLocal time is %02u:%02u:%02u...\n\n", now.wHour, now.wMinute, now.wSecond);
}

void LogProgramHeader(const char* programName, const char* configName, const char*) {
    char module[1024];
    if (!programName) {
        GetModuleFileName(module, sizeof module);
        // The name then points into the local module buffer, which must live until the version
        // line is logged.
        SplitPath(module, &programName, nullptr);
    }
    char version[16];
    GetVersionString(version, sizeof version);
    LogWrite("\n\n");
    if (configName && configName[0])
        Log("%s version %s (%s config)", programName, version, configName);
    else
        Log("%s version %s", programName, version);
    LogWrite("\n\n");
    LogSystemDescription();
    LogWrite("\n\n");
    WriteEarlyLogLines();
}

uint32_t ReadSuppressErrorReports(const char* productKey, uint32_t flags) {
    uint32_t value = 0;
    if (!ReadRegistryDword(RegistryLocalMachine, productKey, "Development", "SuppressErrorReportsEx", value))
        return flags;
    // Any nonzero value sets bit 0 and zero clears it; the other bits of the flags pass through.
    return value ? (flags | SuppressErrorReports) : (flags & ~SuppressErrorReports);
}

uint32_t DevelopmentMachineKey(const char* computerName) {
    uint32_t hash = 2166136261u;
    for (const char* p = computerName ? computerName : ""; *p; ++p) {
        hash = (hash ^ static_cast<unsigned char>(ToLowerAscii(*p))) * 16777619u;
    }
    return hash;
}

void InitDevelopmentMachineFlag(const char* productKey) {
    // Cleared first, so a missing registry value leaves the flag off even after an earlier call
    // set it.
    g_developmentMachine = false;
    uint32_t value = 0;
    if (!ReadRegistryDword(RegistryLocalMachine, productKey, "Development", "DevelopmentMachine", value))
        return;
    std::string name = Win32::GetComputerName();
    g_developmentMachine = !name.empty() && value == DevelopmentMachineKey(name.c_str());
}

bool IsDevelopmentMachine() {
    return g_developmentMachine;
}

}  // namespace QN
