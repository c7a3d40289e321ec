/*
 * Checks the frame statistics: counters, phase times and a frame timer are gathered over several
 * frames, and MakeSummary turns them into one line of text and clears them. A separate ring keeps
 * the phase times of the latest frames, filled by PushHistory and written out by LogHistory. The
 * figures are set by hand, apart from the frame timer, which really runs, so expected percentages
 * are derived from what it measured.
 */
#include "display/RenderStatistics.h"

#include "core/Log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ED::CRenderStatistics;
using RenderStats = CRenderStatistics;

// One frame's figures: counters 1..14 in field order, the given phase times.
void CountFrame(CRenderStatistics& stats, const uint64_t (&phases)[RenderStats::PhaseCount]) {
    ++stats.frameCount;
    // Each counter adds a different amount, so two fields swapped in the text would show up.
    for (uint32_t i = 0; i < RenderStats::CounterCount; ++i)
        stats.counters[i] += i + 1;
    for (uint32_t i = 0; i < RenderStats::PhaseCount; ++i)
        stats.phases[i] += phases[i];
}

// Runs the frame timer for a while; answers its accumulated cycles.
uint64_t RunFrameTimer(CRenderStatistics& stats) {
    stats.frameTimer.Reset();
    // Being volatile, the sink keeps the compiler from dropping the loop, which has to take
    // measurable time.
    volatile uint64_t sink = 0;
    for (int i = 0; i < 100000; ++i)
        sink = sink + ECore::CTimer::Now() % 7;
    stats.frameTimer.AddElapsed();
    return stats.frameTimer.GetAccumulated();
}

TEST(RenderStatistics, StartsEmpty) {
    const CRenderStatistics stats;
    EXPECT_STREQ(stats.GetText(), "");
    EXPECT_EQ(stats.frameCount, 0u);
    EXPECT_EQ(stats.historyIndex, 0u);
    EXPECT_EQ(stats.frameTimer.GetAccumulated(), 0u);
}

// The counters gain the same amount in both frames, so the average gives that amount back. 42 has
// no counter of its own and equals 9 + 10 + 11 + 12. Phase times are not averaged but summed and
// set against the timer: the first reads 5 + 5 = 10%, the fifth 15 + 5 = 20%.
TEST(RenderStatistics, TheSummaryShowsTheFiguresPerFrameAndThePhasesShareOfTheFrameTimer) {
    CRenderStatistics stats;
    const uint64_t total = RunFrameTimer(stats);
    // Each share loses less than one cycle to the integer division. With more than 100000 cycles
    // in total, that is too little to change a rounded percentage.
    ASSERT_GT(total, 100000u);
    // Percent p of the frame timer, a hair less at most: it still reads p.
    auto share = [total](uint64_t p) { return total * p / 100; };
    CountFrame(stats, {share(5), share(10), share(5), share(10), share(15), share(10)});
    CountFrame(stats, {share(5), 0, 0, 0, share(5), 0});
    // Gives the running frame's times something to clear, since CountFrame does not touch them.
    stats.framePhases[2] = 9;
    stats.MakeSummary();
    // Counters 2, 4, 6, ... summed over two frames: field i reads i + 1.
    EXPECT_STREQ(stats.GetText(),
                 "R: 2 (3x4) CiW: 1 C: 5 Unit: 6 (max 7) A: 42 = 8 (9) A, 10 D, 11 P, 12 R SA: 13 Ice: 14 OI: 15 "
                 "FSD: 10% CVI: 10% UM: 5% S: 10% FAA: 20% RM: 10%");
    EXPECT_EQ(stats.frameCount, 0u);
    EXPECT_EQ(stats.frameTimer.GetAccumulated(), 0u);
    for (uint32_t i = 0; i < RenderStats::PhaseCount; ++i) {
        EXPECT_EQ(stats.phases[i], 0u);
        EXPECT_EQ(stats.framePhases[i], 0u);
    }
    for (uint32_t i = 0; i < RenderStats::CounterCount; ++i)
        EXPECT_EQ(stats.counters[i], 0u);
}

// Without a frame there is nothing to divide by, so the summary returns early. It must not clear
// anything, and figures gathered so far wait for the next summary.
TEST(RenderStatistics, WithNoCountedFrameTheSummaryKeepsTheTextAndTheFigures) {
    CRenderStatistics stats;
    CountFrame(stats, {1, 1, 1, 1, 1, 1});
    stats.MakeSummary();
    const std::string before = stats.GetText();
    stats.counters[RenderStats::Clumps] = 5;
    stats.phases[RenderStats::PhaseRender] = 7;
    const uint64_t total = RunFrameTimer(stats);
    stats.MakeSummary();
    EXPECT_EQ(stats.GetText(), before);
    EXPECT_EQ(stats.counters[RenderStats::Clumps], 5u);
    EXPECT_EQ(stats.phases[RenderStats::PhaseRender], 7u);
    EXPECT_EQ(stats.frameTimer.GetAccumulated(), total);
}

// The timer never ran, and the division by zero is avoided by dividing by 1: 12 cycles read as
// 1200%.
TEST(RenderStatistics, WithAFrameTimerOfZeroThePercentagesAreTheRawValuesTimesAHundred) {
    CRenderStatistics stats;
    CountFrame(stats, {1, 2, 3, 0, 5, 12});
    stats.MakeSummary();
    const std::string text = stats.GetText();
    EXPECT_NE(text.find("FSD: 100% CVI: 200% UM: 300% S: 0% FAA: 500% RM: 1200%"), std::string::npos) << text;
}

TEST(RenderStatistics, TheSummaryIsCutAt255Characters) {
    CRenderStatistics stats;
    stats.frameCount = 1;
    // The largest values give the longest numbers, enough to overrun the text, which must be cut
    // with room left for its terminating zero.
    for (uint32_t& counter : stats.counters)
        counter = 0xFFFFFFFFu;
    for (uint64_t& phase : stats.phases)
        phase = ~uint64_t(0);
    stats.MakeSummary();
    EXPECT_EQ(std::strlen(stats.GetText()), RenderStats::TextSize - 1);
}

TEST(RenderStatistics, HistoryKeepsTheLast64FramesAndLogsThemOldestFirst) {
    CRenderStatistics stats;
    // 70 frames: frame f's phase i took f * 1000 + i * 100000 cycles.
    for (uint64_t f = 0; f < 70; ++f) {
        for (uint32_t i = 0; i < RenderStats::PhaseCount; ++i)
            stats.framePhases[i] = f * 1000 + i * 100000;
        stats.PushHistory();
        for (const uint64_t phase : stats.framePhases)
            EXPECT_EQ(phase, 0u) << "the frame's times start anew";
    }
    // 70 frames in 64 slots leave the index at 6. That slot is the next to be overwritten and so
    // holds the oldest frame, where the log has to start.
    EXPECT_EQ(stats.historyIndex, 70u % RenderStats::HistorySize);
    stats.frameCount = 1;
    stats.MakeSummary();  // leaves the history alone

    QNTest::TempDir dir;
    const auto logPath = dir.Path() / "render.log";
    // A log left open by earlier code is closed first, and the new one is closed again before
    // reading so that its content is complete.
    QN::CloseLogFile();
    QN::InitLog(logPath.string().c_str(), 0);
    stats.LogHistory();
    QN::CloseLogFile();

    const std::string log = QNTest::ReadFile(logPath);
    std::istringstream in(log);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) {
        // The log ends lines with a carriage return and a line feed, and getline removes just the
        // latter.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    // Between blank lines (which the log writes once in a row, and not at its start).
    EXPECT_NE(log.find(" \r\n\r\n"), std::string::npos) << log;
    ASSERT_EQ(lines.size(), 64u) << log;
    // The oldest kept frame is frame 6.
    EXPECT_EQ(lines[0], "         6        106        206        306        406        506 ");
    // Times are logged in thousands of cycles, so the first column is the frame number itself. It
    // must run from 6 to 69 without a break where the ring wraps.
    for (uint32_t n = 0; n < 64; ++n) {
        std::istringstream values(lines[n]);
        unsigned first = 0;
        values >> first;
        EXPECT_EQ(first, 6u + n);
    }
}

}  // namespace
