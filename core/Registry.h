#pragma once

#include <cstddef>
#include <cstdint>

// Reads of the product's registry values. A scope chooses the hive:
// 0 local machine, 1 current user, 2 current user then local machine when the
// first read fails; any other scope fails. Reads fail silently (false).
namespace QN {

enum RegistryScope : int32_t {
    RegistryLocalMachine = 0,
    RegistryCurrentUser = 1,
    RegistryUserThenMachine = 2,
};

// Reads a DWORD value below productKey\subKey (subKey may be null or empty).
// `value` is written only on success, and only a DWORD value succeeds.
bool ReadRegistryDword(int32_t scope, const char* productKey, const char* subKey, const char* valueName,
                       uint32_t& value);
// Reads a string value into a sized buffer (at most size - 1 bytes, always
// terminated); on failure the buffer holds an empty text.
bool ReadRegistryString(int32_t scope, const char* productKey, const char* subKey, const char* valueName,
                        char* buffer, size_t size);

}  // namespace QN
