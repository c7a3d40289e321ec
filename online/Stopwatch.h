#pragma once

#include <cstdint>

// Measures the milliseconds between readings. Each caller holds its own, so
// nested pumps never reset each other's budgets.
class clStopwatch {
public:
    // A monotonic counter in nanoseconds; false when there is none.
    using CounterSource = bool (*)(int64_t& nanoseconds);

    // Over the system's monotonic clock, or the given counter (tests).
    explicit clStopwatch(CounterSource source = nullptr);

    // The whole milliseconds since the previous reading (the remainder below
    // a millisecond is kept for the next one); the first reading only starts
    // the watch and answers 0.
    int32_t GetElapsedMilliseconds();

private:
    CounterSource m_source;
    int64_t m_start = 0;
    bool m_started = false;
};
