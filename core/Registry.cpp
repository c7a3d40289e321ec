/*
 * Looks up registry values of a required type in one or two hives. Both public readers go through
 * Read, which checks the names and the scope, joins the key path once and tries the hives in
 * order. They receive the result in a local value and hand it to the caller only after success.
 */
#include "core/Registry.h"

#include "core/TextFunctions.h"
#include "platform/os/win32/Registry.h"

#include <string>

namespace QN {

namespace {

constexpr size_t MaxKeyPath = 511;

bool JoinKey(const char* productKey, const char* subKey, std::string& path) {
    path = productKey;
    if (subKey && subKey[0]) {
        // back() needs a non-empty path, which Read ensures by refusing an empty product key.
        // "A\B" and "A\B\" both join with "C" to "A\B\C".
        if (path.back() != '\\')
            path += '\\';
        path += subKey;
    }
    // The limit counts the joined path including its separator: 511 bytes pass, 512 fail before a
    // hive is read.
    return path.size() <= MaxKeyPath;
}

// A value of another type counts as a failed read, so scope 2 goes on to the
// local machine.
bool ReadHive(Win32::RegistryHive hive, const std::string& path, const char* valueName, uint32_t type,
              Win32::RegistryValue& value) {
    return Win32::ReadRegistryValue(hive, path, valueName, value) && value.type == type;
}

bool Read(int32_t scope, const char* productKey, const char* subKey, const char* valueName, uint32_t type,
          Win32::RegistryValue& value) {
    if (!productKey || !productKey[0] || !valueName || !valueName[0])
        return false;
    if (scope != RegistryLocalMachine && scope != RegistryCurrentUser && scope != RegistryUserThenMachine)
        return false;
    std::string path;
    if (!JoinKey(productKey, subKey, path))
        return false;
    // Scope 0 skips this hive, scope 1 ends after it, and scope 2 goes on only when this read
    // fails.
    if (scope != RegistryLocalMachine && ReadHive(Win32::RegistryHive::CurrentUser, path, valueName, type, value))
        return true;
    if (scope == RegistryCurrentUser)
        return false;
    return ReadHive(Win32::RegistryHive::LocalMachine, path, valueName, type, value);
}

}  // namespace

bool ReadRegistryDword(int32_t scope, const char* productKey, const char* subKey, const char* valueName,
                       uint32_t& value) {
    Win32::RegistryValue read;
    if (!Read(scope, productKey, subKey, valueName, Win32::REG_DWORD, read))
        return false;
    value = read.dword;
    return true;
}

bool ReadRegistryString(int32_t scope, const char* productKey, const char* subKey, const char* valueName,
                        char* buffer, size_t size) {
    if (!buffer || size == 0)
        return false;
    // Cleared before the lookup so that a failure below leaves an empty text.
    buffer[0] = 0;
    Win32::RegistryValue read;
    if (!Read(scope, productKey, subKey, valueName, Win32::REG_SZ, read))
        return false;
    StrCopy(buffer, size, read.text.c_str(), read.text.size());
    return true;
}

}  // namespace QN
