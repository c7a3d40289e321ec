#pragma once

#include <cstddef>
#include <cstdint>

// The file-system manager's existence test as the image module uses it.
// Names are answered by the core's file-system manager: its mounted data and
// user folders only. Absolute names, names with a ".." component and names
// longer than 1,024 bytes answer 0 without touching a file, and so does every
// name while no manager is registered.

// Non-zero when a file (not a folder) of that name exists.
int32_t FSManagerFileExists(const char* fileName);

// True when `name` may reach a file: at most `maxLength` bytes and no ".."
// component between '\', '/' and ':'.
bool RwImageFileNameIsSafe(const char* name, size_t maxLength);
