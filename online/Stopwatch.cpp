#include "online/Stopwatch.h"

#include "platform/os/win32/SystemInfo.h"

namespace {

bool SystemCounter(int64_t& nanoseconds) {
    return Win32::QueryPerformanceCounter(nanoseconds);
}

}  // namespace

clStopwatch::clStopwatch(CounterSource source) : m_source(source ? source : SystemCounter) {}

int32_t clStopwatch::GetElapsedMilliseconds() {
    int64_t now = 0;
    if (!m_source(now))
        return 0;
    const int64_t elapsed = m_started ? (now - m_start) / 1000000 : 0;
    // What is left below a millisecond counts towards the next reading, so
    // that readings of many short steps add up to the time they took.
    m_start = m_started ? m_start + elapsed * 1000000 : now;
    m_started = true;
    return static_cast<int32_t>(elapsed);
}
