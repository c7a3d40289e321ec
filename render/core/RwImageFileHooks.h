#pragma once

#include <cstddef>
#include <cstdint>

// An existence test over the core's file-system manager, for a file-system
// service of the engine: its mounted data and user folders only. Absolute
// names, names with a ".." component and names longer than 1,024 bytes answer
// 0 without touching a file, and so does every name while no manager is
// registered.

// Non-zero when a file (not a folder) of that name exists.
int32_t RwMountedFileExists(const char* fileName);

// True when `name` may reach a file: at most `maxLength` bytes and no ".."
// component between '\', '/' and ':'.
bool RwImageFileNameIsSafe(const char* name, size_t maxLength);
