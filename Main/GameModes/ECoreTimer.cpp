/*
 * Counts processor cycles between marks: Reset sets both marks, the update methods charge the
 * cycles since the last mark and move it, and AddElapsed adds the whole span since Reset.
 */
#include "Main/GameModes/ECoreTimer.h"

#include <x86intrin.h>

namespace ECore {

uint64_t CTimer::Now() {
    return __rdtsc();
}

void CTimer::Reset() {
    m_start = m_last = Now();
}

void CTimer::AddElapsed() {
    m_accumulated += Now() - m_start;
}

uint64_t CTimer::Update64(uint64_t& total) {
    const uint64_t now = Now();
    total += now - m_last;
    m_last = now;
    return now;
}

void CTimer::Update64Split(uint64_t& total, uint64_t& secondTotal) {
    // One reading serves both totals, so they grow by the same amount.
    const uint64_t now = Now();
    total += now - m_last;
    secondTotal += now - m_last;
    m_last = now;
}

}  // namespace ECore
