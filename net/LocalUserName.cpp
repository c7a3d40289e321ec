/*
 * Finds the local player's name by trying the menu script first and the system second, with a
 * fixed text as last resort.
 */
#include "net/LocalUserName.h"

#include "net/LuaCallbackSink.h"
#include "platform/os/win32/SystemInfo.h"

#include <cstdio>

namespace ENetworkX {

namespace {

constexpr size_t BufferSize = 100;

}  // namespace

const char* GetLocalUserName() {
    static char buffer[BufferSize];
    // Cleared on each call, since the static buffer still holds the previous name and would pass
    // for a callsign.
    buffer[0] = '\0';
    if (CLuaCallbackSink* sink = GetLuaCallbackSink()) {
        sink->CallFunctionStringReturningString(CLuaCallbackSink::MenuState, "MPMenu_ApplicationAccess_GetGlobalString",
                                                "Config\\User\\Callsign", buffer, sizeof buffer);
    }
    if (buffer[0])
        return buffer;
    const std::string systemName = Win32::GetUserName();
    // Longer names are cut to 99 characters plus the terminator.
    std::snprintf(buffer, sizeof buffer, "%s", systemName.empty() ? "<?>" : systemName.c_str());
    return buffer;
}

}  // namespace ENetworkX
