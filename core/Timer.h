#pragma once

#include <cstdint>
#include <x86intrin.h>

namespace ECore {

// A cycle timer on the processor's time-stamp counter. It marks the sections
// of a pass: each Update64 adds the cycles since the last mark to a caller's
// total. Values are raw cycles; the counter is per machine, not per thread.
// Header-only: the game logic's profile embeds one too.
class CTimer {
public:
    static uint64_t Now() { return __rdtsc(); }

    // Starts a pass: the start and the last mark are now.
    void Reset() { m_start = m_last = Now(); }
    // Adds the cycles since Reset to the accumulated total.
    void AddElapsed() { m_accumulated += Now() - m_start; }
    void Clear() { m_accumulated = 0; }
    // Adds the cycles since the last mark to `total`; answers now.
    uint64_t Update64(uint64_t& total) {
        const uint64_t now = Now();
        total += now - m_last;
        m_last = now;
        return now;
    }
    // Adds the cycles since the last mark to both totals.
    void Update64Split(uint64_t& total, uint64_t& secondTotal) {
        const uint64_t now = Now();
        total += now - m_last;
        secondTotal += now - m_last;
        m_last = now;
    }

    uint64_t GetAccumulated() const { return m_accumulated; }

private:
    uint64_t m_start = 0;
    uint64_t m_accumulated = 0;
    uint64_t m_last = 0;
};

}  // namespace ECore
