#include "online/Stopwatch.h"

#include "platform/win32/SystemInfo.h"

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
    m_start = now;
    m_started = true;
    return static_cast<int32_t>(elapsed);
}
