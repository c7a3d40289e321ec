#include "core/PlatformUtils.h"

#include "platform/win32/SystemInfo.h"
#include "platform/win32/Types.h"

#include <xmmintrin.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace QN {

namespace {

struct Clock {
    uint64_t (*source)() = nullptr;
    int64_t ticksPerSecond = 0;
    double secondsPerTick = 0.0;
    uint64_t startTick = 0;
    bool started = false;
};

Clock& TheClock();

uint64_t PerformanceTicks() {
    int64_t counter = 0;
    Win32::QueryPerformanceCounter(counter);
    return static_cast<uint64_t>(counter);
}

uint64_t MillisecondTicks() {
    return Win32::GetTickCount();
}

void StartClock(Clock& clock) {
    int64_t frequency = 0;
    if (Win32::QueryPerformanceFrequency(frequency) && frequency > 0) {
        clock.source = PerformanceTicks;
        clock.ticksPerSecond = frequency;
    } else {
        clock.source = MillisecondTicks;
        clock.ticksPerSecond = 1000;
    }
    clock.secondsPerTick = 1.0 / static_cast<double>(clock.ticksPerSecond);
    clock.startTick = clock.source();
    clock.started = true;
}

// The first read starts the clock, then reads the chosen source.
uint64_t StartingSource() {
    Clock& clock = TheClock();
    StartClock(clock);
    return clock.startTick;
}

Clock& TheClock() {
    static Clock clock{StartingSource};
    return clock;
}

std::string SystemPath(const char* path) {
    std::string text(path);
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return text;
}

}  // namespace

double GetTimeSeconds() {
    Clock& clock = TheClock();
    uint64_t now = clock.source();
    return static_cast<double>(now - clock.startTick) * clock.secondsPerTick;
}

void SetFloatingPointMode() {
    _mm_setcsr(_MM_MASK_MASK | _MM_ROUND_NEAREST);
}

bool DirectoryExists(const char* path) {
    if (!path || !path[0])
        return false;
    std::error_code error;
    return std::filesystem::is_directory(SystemPath(path), error);
}

bool CreateDirectory(const char* path) {
    if (!path || !path[0])
        return false;
    std::error_code error;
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
    std::string text = path ? SystemPath(path) : std::string();
    size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = 0;
}

}  // namespace QN
