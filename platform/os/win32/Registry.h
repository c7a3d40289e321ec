#pragma once

#include <cstdint>
#include <string>

// The registry, kept as one text file per hive in the user's configuration
// folder: "$QN_REGISTRY_DIR" when set, else "$XDG_CONFIG_HOME/dorvainsashgrove"
// or "~/.config/dorvainsashgrove". Files are "LocalMachine.reg" and
// "CurrentUser.reg", in the form
//
//   [Software\Quarnel\The Dorvains - Ashgrove\Development]
//   "DefaultWindowWidth"=dword:00000514
//   "Language"="de"
//
// Key paths and value names match without regard to ASCII case. Strings take
// \\ and \" escapes. Reads open the file, look and close it again.
namespace Win32 {

enum class RegistryHive { LocalMachine, CurrentUser };
enum RegistryType : uint32_t { REG_NONE = 0, REG_SZ = 1, REG_DWORD = 4 };

struct RegistryValue {
    uint32_t type = REG_NONE;
    uint32_t dword = 0;
    std::string text;
};

// The folder holding the hive files; empty when none can be had.
std::string RegistryFolder();
// The hive's file path; empty when there is no folder.
std::string RegistryHiveFile(RegistryHive hive);
// Reads one value. False when the hive file, the key or the value is missing.
bool ReadRegistryValue(RegistryHive hive, const std::string& keyPath, const std::string& valueName,
                       RegistryValue& value);

}  // namespace Win32
