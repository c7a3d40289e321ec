/*
 * Checks the text, counters and history of the frame statistics with a clock the tests set by
 * hand. Calls to Update open a period and, once a second or more has passed, close it, write the
 * text and begin the next. Time therefore moves through g_now, while the section shares come from
 * real processor cycles marked on the object's timer. A test sets g_now before the Update that
 * should see it.
 */
#include "Main/GameModes/FrameStatistics.h"

#include "core/Log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

// The statistics take a plain function as clock, which cannot capture a local, so the time is
// shared by the tests here. Each test sets it before making its statistics, and no value left by
// an earlier test matters.
double g_now = 0.0;
double FakeSeconds() {
    return g_now;
}

// Burns a few processor cycles so that every section has some.
void Spin(int n) {
    // Volatile keeps the compiler from dropping the loop, whose result nobody reads.
    volatile uint64_t sink = 0;
    for (int i = 0; i < n; ++i)
        sink = sink + ECore::CTimer::Now() % 7;
}

TEST(FrameStatistics, FirstPeriodOnlyStartsAndTextStaysEmpty) {
    g_now = 5.0;
    Framework::CFrameStatistics stats(&FakeSeconds);
    stats.Update();
    EXPECT_STREQ(stats.GetText(), "");
    // 0.99 seconds after the start the period is still open, so Update must neither write the text
    // nor reset the frame count.
    g_now = 5.99;
    stats.IncrementFrames();
    stats.Update();
    EXPECT_STREQ(stats.GetText(), "");
    EXPECT_EQ(stats.GetFrames(), 1);  // still the same period
}

TEST(FrameStatistics, TextShowsRatesOfThePeriod) {
    struct Case {
        int frames;
        int turns;
        double seconds;
        const char* start;
    };
    // In the third row 30 frames in 2 seconds give 15 FPS and 2000 / 30 = 66.7 ms, and 5 turns
    // give 2.5 per second, shown as 2. The second row has no frames, and its frame time must come
    // out as 0.0 instead of a division by zero.
    const Case cases[] = {
        {60, 10, 1.0, "FPS:  60 ( 16.7 ms)  TPS:  10  Log: "},
        {0, 10, 1.0, "FPS:   0 (  0.0 ms)  TPS:  10  Log: "},
        {30, 5, 2.0, "FPS:  15 ( 66.7 ms)  TPS:   2  Log: "},
        {250, 0, 1.0, "FPS: 250 (  4.0 ms)  TPS:   0  Log: "},
    };
    for (const Case& c : cases) {
        g_now = 1.0;
        Framework::CFrameStatistics stats(&FakeSeconds);
        stats.Update();
        for (int i = 0; i < c.frames; ++i)
            stats.IncrementFrames();
        for (int i = 0; i < c.turns; ++i)
            stats.IncrementTurns();
        g_now = 1.0 + c.seconds;
        stats.Update();
        // Just the start is compared, because the shares after "Log: " depend on measured cycles.
        EXPECT_EQ(std::string(stats.GetText()).substr(0, std::string(c.start).size()), c.start) << stats.GetText();
        // The new period began in the same call.
        EXPECT_EQ(stats.GetFrames(), 0);
        EXPECT_EQ(stats.GetTurns(), 0);
    }
}

struct Shares {
    double log, gfx, r, gui, guiR, snd, misc, msg;
    // The render shares r and guiR are left out, as they are contained in gfx and gui and would
    // count twice.
    double Sum() const { return log + gfx + gui + snd + misc + msg; }
};

// Runs one period of twenty passes with every section marked and reads the shares off the text.
bool MeasureShares(Shares& out, std::string& text) {
    using S = Framework::CFrameStatistics;
    g_now = 0.0;
    S stats(&FakeSeconds);
    stats.Update();
    stats.ClosePass();
    // The clock stands at 0.5 during all twenty passes, so the Update in the loop never closes the
    // period; the one at 1.5 does.
    g_now = 0.5;
    for (int pass = 0; pass < 20; ++pass) {
        stats.Update();
        ECore::CTimer& timer = stats.Timer();
        Spin(200);
        timer.Update64(stats.CounterRef(S::Misc));
        Spin(400);
        timer.Update64(stats.CounterRef(S::Logic));
        Spin(300);
        timer.Update64Split(stats.CounterRef(S::Display), stats.CounterRef(S::DisplayRender));
        Spin(100);
        timer.Update64Split(stats.CounterRef(S::Gui), stats.CounterRef(S::GuiRender));
        Spin(100);
        timer.Update64(stats.CounterRef(S::Sound));
        timer.Update64(stats.CounterRef(S::Misc));
        stats.ClosePass();
        Spin(300);  // the message loop
    }
    EXPECT_GT(stats.GetCounter(S::Logic), 0u);
    g_now = 1.5;
    stats.Update();
    text = stats.GetText();
    double fps, ms, tps, sr;
    // Twelve values must be read, or the text's format has changed. SR is read to keep the count
    // right and then dropped.
    return std::sscanf(text.c_str(),
                       "FPS: %lf (%lf ms)  TPS: %lf  Log: %lf%%  Gfx: %lf%% (R %lf%%, SR %lf%%)  GUI: %lf%% (R "
                       "%lf%%)  Snd: %lf%%  Misc: %lf%%  Msg: %lf%%",
                       &fps, &ms, &tps, &out.log, &out.gfx, &out.r, &sr, &out.gui, &out.guiR, &out.snd, &out.misc,
                       &out.msg) == 12;
}

TEST(FrameStatistics, SharesAddUpToAHundred) {
    // Cycles lost to the scheduler between two marks belong to no section, so a busy machine
    // may spoil one period; the shares must add up in one of a few.
    Shares shares{};
    std::string text;
    for (int attempt = 0; attempt < 5; ++attempt) {
        ASSERT_TRUE(MeasureShares(shares, text)) << text;
        if (std::abs(shares.Sum() - 100.0) <= 2.0)
            break;
    }
    EXPECT_NEAR(shares.Sum(), 100.0, 2.0) << text;
    EXPECT_GT(shares.log, 0.0);
    EXPECT_GT(shares.msg, 0.0);
    EXPECT_LE(shares.r, shares.gfx);
    EXPECT_LE(shares.guiR, shares.gui);
}

TEST(FrameStatistics, FullClearEmptiesTextOnly) {
    g_now = 0.0;
    Framework::CFrameStatistics stats(&FakeSeconds);
    stats.Update();
    g_now = 1.0;
    stats.Update();
    ASSERT_STRNE(stats.GetText(), "");
    stats.Clear(false);
    EXPECT_STRNE(stats.GetText(), "");
    stats.Clear(true);
    EXPECT_STREQ(stats.GetText(), "");
}

TEST(FrameStatistics, DumpWritesSixtyFourRowsOldestFirst) {
    using S = Framework::CFrameStatistics;
    QNTest::TempDir dir;
    const auto logPath = dir.Path() / "stats.log";
    g_now = 0.0;
    S stats(&FakeSeconds);
    stats.Update();
    // Writing through the reference gives exact cycle counts, which the timer could not.
    stats.CounterRef(S::Logic) = 5000;
    stats.CounterRef(S::Misc) = 7999;
    g_now = 1.0;
    stats.Update();  // the period's counters become the newest row

    QN::CloseLogFile();  // drops what earlier tests logged with no log open
    QN::InitLog(logPath.string().c_str(), 0);
    stats.DumpHistory();
    QN::CloseLogFile();

    std::istringstream in(QNTest::ReadFile(logPath));
    std::string line;
    std::vector<std::string> rows;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            rows.push_back(line);
    }
    ASSERT_EQ(rows.size(), 64u);
    const std::string zero = "         0 ";
    std::string zeros;
    for (int i = 0; i < 8; ++i)
        zeros += zero;
    while (!zeros.empty() && zeros.back() == ' ')
        zeros.pop_back();
    // Trailing blanks are cut on both sides, so the comparison covers the eight columns of width
    // ten and not the line's end.
    std::string trimmedFirst = rows.front();
    while (!trimmedFirst.empty() && trimmedFirst.back() == ' ')
        trimmedFirst.pop_back();
    EXPECT_EQ(trimmedFirst, zeros);
    std::istringstream last(rows.back());
    unsigned values[8];
    for (unsigned& v : values)
        last >> v;
    // Rows show thousands of cycles, rounded down: 5000 gives 5 in the first column and 7999 gives
    // 7 in the last.
    EXPECT_EQ(values[0], 5u);
    EXPECT_EQ(values[7], 7u);
}

}  // namespace
