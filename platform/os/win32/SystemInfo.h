#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Facts about the machine, the user and the running program.
namespace Win32 {

struct SYSTEMTIME {
    uint16_t wYear = 0;
    uint16_t wMonth = 0;
    uint16_t wDayOfWeek = 0;
    uint16_t wDay = 0;
    uint16_t wHour = 0;
    uint16_t wMinute = 0;
    uint16_t wSecond = 0;
    uint16_t wMilliseconds = 0;
};

// The local date and time.
SYSTEMTIME GetLocalTime();
// The executable's full path; empty on failure.
std::string GetModuleFileName();
// The machine's host name; empty on failure.
std::string GetComputerName();
// The name of the user the process runs as; empty when it cannot be found.
std::string GetUserName();
// Fills `buffer` with `count` bytes from the system's random source; false
// (the buffer untouched) when it cannot deliver them.
bool GetRandomBytes(void* buffer, size_t count);
// The user's documents folder: "$XDG_DOCUMENTS_DIR", else the one named in
// "user-dirs.dirs", else "~/Documents"; created when missing. Empty when
// there is no home folder or it cannot be created.
std::string GetDocumentsFolder();

// Ticks of a monotonic clock in nanoseconds; false when there is none.
bool QueryPerformanceFrequency(int64_t& frequency);
bool QueryPerformanceCounter(int64_t& counter);
// Milliseconds since an arbitrary start, wrapping at 32 bits.
uint32_t GetTickCount();
void Sleep(uint32_t milliseconds);

}  // namespace Win32
