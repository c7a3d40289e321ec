/*
 * Wraps clock, floating-point and folder services of the system. The clock picks its tick source
 * once, on first use, and measures from that moment. Folder functions turn "\" into "/" before the
 * call and report failure by their result.
 */
#include "core/PlatformUtils.h"

#include "core/TextFunctions.h"
#include "platform/os/win32/SystemInfo.h"
#include "platform/os/win32/Types.h"

#include <xmmintrin.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace QN {

namespace {

struct Clock {
    uint64_t (*source)();
    double secondsPerTick;
    uint64_t startTick;
};

uint64_t PerformanceTicks() {
    int64_t counter = 0;
    Win32::QueryPerformanceCounter(counter);
    return static_cast<uint64_t>(counter);
}

uint64_t MillisecondTicks() {
    return Win32::GetTickCount();
}

// The performance counter, or the millisecond tick count where there is none.
Clock StartClock() {
    int64_t frequency = 0;
    // The millisecond source is the default and is replaced only when the counter reports a
    // positive frequency, which also keeps the division below from dividing by zero.
    Clock clock{MillisecondTicks, 1.0 / 1000.0, 0};
    if (Win32::QueryPerformanceFrequency(frequency) && frequency > 0)
        clock = {PerformanceTicks, 1.0 / static_cast<double>(frequency), 0};
    // The start must come from the chosen source, since the two count in different units.
    clock.startTick = clock.source();
    return clock;
}

Clock& TheClock() {
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static Clock clock = StartClock();
    return clock;
}

std::string SystemPath(const char* path) {
    std::string text(path);
    StrReplaceChar(text.data(), '\\', '/');
    return text;
}

}  // namespace

double GetTimeSeconds() {
    Clock& clock = TheClock();
    uint64_t now = clock.source();
    // Subtracting as integers first keeps the precision that a large tick count would lose as a
    // double.
    return static_cast<double>(now - clock.startTick) * clock.secondsPerTick;
}

void SetFloatingPointMode() {
    // The whole register is written, so denormal modes and pending exception flags are cleared
    // too.
    _mm_setcsr(_MM_MASK_MASK | _MM_ROUND_NEAREST);
}

bool DirectoryExists(const char* path) {
    if (!path || !path[0])
        return false;
    std::error_code error;
    // The overload with an error code reports failures there and does not throw them.
    return std::filesystem::is_directory(SystemPath(path), error);
}

bool CreateDirectory(const char* path) {
    if (!path || !path[0])
        return false;
    std::error_code error;
    // A folder that already exists also gives false, because the library answers true only when it
    // made one.
    return std::filesystem::create_directory(SystemPath(path), error) && !error;
}

void GetCurrentDir(char* buffer, size_t size) {
    if (!buffer || size == 0)
        return;
    buffer[0] = 0;
    if (size < 2)
        return;
    std::error_code error;
    std::string current = std::filesystem::current_path(error).string();
    // One character beyond the terminator stays free: a buffer of 260 takes at most 258
    // characters, so a separator can still be added.
    if (error || current.size() > size - 2)
        return;
    std::memcpy(buffer, current.c_str(), current.size() + 1);
}

bool SetCurrentDir(const char* path) {
    if (!path || !path[0])
        return true;
    std::error_code error;
    std::filesystem::current_path(SystemPath(path), error);
    return !error;
}

void CloseHandle(Win32::CHandle* handle) {
    Win32::CloseHandle(handle);
}

void ToSystemPath(const char* path, char* buffer, size_t size) {
    if (!buffer || size == 0)
        return;
    StrCopy(buffer, size, path);
    StrReplaceChar(buffer, '\\', '/');
}

}  // namespace QN
