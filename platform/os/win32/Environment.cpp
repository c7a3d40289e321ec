/*
 * Reads an unset variable as empty text, so unset and empty are treated alike when the config
 * folder falls back to HOME.
 */
#include "platform/os/win32/Environment.h"

#include <cstdlib>

namespace Win32 {

std::string EnvironmentText(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string UserConfigFolder() {
    std::string config = EnvironmentText("XDG_CONFIG_HOME");
    if (!config.empty())
        return config;
    std::string home = EnvironmentText("HOME");
    return home.empty() ? "" : home + "/.config";
}

}  // namespace Win32
