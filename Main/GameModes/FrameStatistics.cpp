/*
 * Collects cycle counts over a period and turns them into percentages for one line of text. A pass
 * begins with Update, which closes a period that has lasted a second and opens the next; section
 * marks then fill the counters, and ClosePass adds the span of the whole pass. The text outlives
 * the period's counters, so it shows the last finished period while the next is being counted.
 */
#include "Main/GameModes/FrameStatistics.h"

#include "core/LogTimeHistory.h"
#include "core/PlatformUtils.h"

#include <cstdio>
#include <cstring>

namespace Framework {

CFrameStatistics::CFrameStatistics(SecondsSource source) : m_source(source ? source : &QN::GetTimeSeconds) {
    m_text[0] = '\0';
    Clear(true);
}

void CFrameStatistics::Clear(bool full) {
    m_timer.Clear();
    std::memset(m_counters, 0, sizeof m_counters);
    m_periodStartTime = 0.0;
    m_running = false;
    m_periodStartCycles = 0;
    m_frames = 0;
    m_turns = 0;
    if (full) {
        m_text[0] = '\0';
        std::memset(m_history, 0, sizeof m_history);
        m_rowIndex = 0;
    }
}

void CFrameStatistics::Update() {
    m_timer.Reset();
    const double now = m_source();
    if (m_running && now - m_periodStartTime >= 1.0) {
        BuildText(now);
        m_running = false;
    }
    // An open period keeps its counters; the code below runs only for the first period or right
    // after one has ended.
    if (m_running)
        return;
    Clear(false);
    m_periodStartTime = now;
    m_running = true;
    m_periodStartCycles = ECore::CTimer::Now();
}

void CFrameStatistics::BuildText(double seconds) {
    double dt = seconds - m_periodStartTime;
    // Written as a negation so that a NaN is replaced too; the divisions by dt need a value above
    // 0.
    if (!(dt > 0.0))
        dt = 1e-6;
    const uint64_t cycles = ECore::CTimer::Now() - m_periodStartCycles;
    // Turns cycles into percent of the period: with 2,000,000 cycles in the period, a counter of
    // 500,000 becomes 25.
    const double scale = cycles != 0 ? 100.0 / static_cast<double>(cycles) : 1.0;
    const double fps = m_frames / dt;
    const double frameMs = fps > 0.0 ? 1000.0 / fps : 0.0;
    const double tps = m_turns / dt;
    double share[CounterCount];
    for (int i = 0; i < CounterCount; ++i)
        share[i] = static_cast<double>(m_counters[i]) * scale;
    // Cycles outside the passes: the message loop and the rest of the main loop.
    // A pass starts a hair before the period's cycle count is taken.
    const uint64_t inside = m_timer.GetAccumulated();
    // The comparison is needed because the subtraction is unsigned: an inside count larger than
    // the period would wrap to a huge share.
    const double outside = static_cast<double>(inside < cycles ? cycles - inside : 0) * scale;
    std::snprintf(m_text, sizeof m_text,
                  "FPS: %3.0f (%5.1f ms)  TPS: %3.0f  Log: %4.1f%%  Gfx: %4.1f%% (R %4.1f%%, SR %4.1f%%)  "
                  "GUI: %4.1f%% (R %4.1f%%)  Snd: %4.1f%%  Misc: %4.1f%%  Msg: %4.1f%%",
                  fps, frameMs, tps, share[0], share[1], share[2], share[3], share[4], share[5], share[6],
                  share[7], outside);
    // The period's counters become the newest history row; the index names the oldest.
    std::memcpy(m_history[m_rowIndex], m_counters, sizeof m_counters);
    // The rows form a ring: after row 63 the index returns to 0, and the next period overwrites
    // the oldest row.
    m_rowIndex = (m_rowIndex + 1) % HistoryRows;
}

void CFrameStatistics::DumpHistory() const {
    QN::LogTimeHistory(&m_history[0][0], HistoryRows, CounterCount, m_rowIndex);
}

}  // namespace Framework
