#pragma once

#include <cstddef>
#include <cstdint>

namespace Win32 {
class CHandle;
}

// Small services over the platform layer: the seconds clock, the
// floating-point mode of the game logic and folder functions. Paths may use
// "\" or "/" as separators.
namespace QN {

// Seconds since the first call (which starts the clock); never decreases.
double GetTimeSeconds();

// Round to nearest with every floating-point exception masked, whatever the
// caller left. On x86_64 single-precision arithmetic runs in SSE, so this is
// the SSE control register (MXCSR = 0x1F80); no flush-to-zero.
void SetFloatingPointMode();

// True when a folder of that name exists; false for a null or empty path.
bool DirectoryExists(const char* path);
// Creates one folder level; false for a null or empty path or on refusal.
bool CreateDirectory(const char* path);
// The current folder into a sized buffer; empty on failure or when size < 2.
void GetCurrentDir(char* buffer, size_t size);
// Changes the current folder; a null or empty path answers true.
bool SetCurrentDir(const char* path);
// Closes a system handle; null does nothing.
void CloseHandle(Win32::CHandle* handle);

// The path with every "\" turned into "/", as the operating system takes it.
void ToSystemPath(const char* path, char* buffer, size_t size);

}  // namespace QN
