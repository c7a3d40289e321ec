/*
 * Tests a clock that turns real or fixed-step time into game time and decides when a turn is due.
 * It reads seconds from a function, here one returning a global that the tests move by hand, so no
 * test waits. Advance updates the game time and answers true while the given turn has to wait,
 * false when it should run; the caller then counts the turn itself. Turn n is due once the game
 * time reaches n + 1 turn lengths, each 100 ms in MakeClock.
 */
#include "Main/GameModes/GameClock.h"

#include <gtest/gtest.h>

namespace {

double g_now = 0.0;
double FakeSeconds() {
    return g_now;
}

// A clock as the game modes start it, at fake time `now` seconds.
Framework::CTimeManager MakeClock(double now, double speed = 1.0) {
    // Comes first because the clock measures its game time from this moment.
    g_now = now;
    Framework::CTimeManager clock(&FakeSeconds);
    clock.SetFixedUpdateStep(0.0);
    clock.Init(100, speed, 5);
    return clock;
}

TEST(GameClock, NewClockIsAllZero) {
    Framework::CTimeManager clock(&FakeSeconds);
    EXPECT_EQ(clock.GetSpeed(), 0.0);
    EXPECT_EQ(clock.GetFixedUpdateStep(), 0.0);
    EXPECT_EQ(clock.GetGameTime(), 0.0);
    EXPECT_EQ(clock.GetRealTime(), 0.0);
    EXPECT_EQ(clock.GetTurnsSinceFrame(), 0);
}

TEST(GameClock, TurnIsDueAfterTurnLengthOverSpeed) {
    struct Case {
        double speed;
        double notDueMs;
        double dueMs;
    };
    const Case cases[] = {{1.0, 99.0, 100.0}, {2.0, 49.0, 50.0}, {0.5, 199.0, 200.0}};
    for (const Case& c : cases) {
        Framework::CTimeManager clock = MakeClock(10.0, c.speed);
        g_now = 10.0 + c.notDueMs * 0.001;
        EXPECT_TRUE(clock.Advance(0, true)) << c.speed;
        // The extra nanosecond keeps rounding in 10.0 + 0.1 from landing just short of the due
        // time.
        g_now = 10.0 + c.dueMs * 0.001 + 1e-9;
        EXPECT_FALSE(clock.Advance(0, true)) << c.speed;
        // Turn 1 is not due at the same time.
        EXPECT_TRUE(clock.Advance(1, true)) << c.speed;
    }
}

// Turns 0 to 4 run, then the limit holds turn 5 although it is due. The time is cut to that turn's
// end, 600 ms, so after the reset turn 5 runs but turn 6 needs 700.
TEST(GameClock, AtMostFiveTurnsPerFrameAndNoBacklog) {
    Framework::CTimeManager clock = MakeClock(0.0, 2.0);
    g_now = 10.0;  // far behind: 400 turns worth of game time at speed 2
    int turn = 0;
    while (!clock.Advance(turn, true)) {
        ++turn;
        clock.IncrementTurnsSinceFrame();
    }
    EXPECT_EQ(turn, 5);
    // Held at the end of the due sixth turn, not at 20,000 ms.
    EXPECT_DOUBLE_EQ(clock.GetGameTime(), 600.0);
    clock.ResetTurnsSinceFrame();
    // After the frame the held turn runs at once; the next is 100 ms away.
    int more = 0;
    while (!clock.Advance(turn, true)) {
        ++turn;
        ++more;
        clock.IncrementTurnsSinceFrame();
    }
    EXPECT_EQ(more, 1);
    EXPECT_DOUBLE_EQ(clock.GetGameTime(), 600.0);
}

// At 250 ms turns 0 and 1 have run. Speed 0 takes the time back to the start of turn 2, 200 ms,
// and holds it there; 50 ms after resuming it is 250, without the minute that went by.
TEST(GameClock, SpeedZeroHoldsTimeAndResumesWithoutJump) {
    Framework::CTimeManager clock = MakeClock(0.0);
    g_now = 0.250;
    int turn = 0;
    while (!clock.Advance(turn, true))
        ++turn;
    EXPECT_EQ(turn, 2);
    clock.SetSpeed(0.0);
    for (double t : {0.3, 1.0, 5.0, 60.0}) {
        g_now = t;
        EXPECT_TRUE(clock.Advance(turn, true)) << t;
        EXPECT_DOUBLE_EQ(clock.GetGameTime(), 200.0) << t;
    }
    clock.SetSpeed(1.0);
    g_now = 60.05;
    EXPECT_TRUE(clock.Advance(turn, true));
    EXPECT_NEAR(clock.GetGameTime(), 250.0, 1e-6);
    g_now = 60.1001;
    EXPECT_FALSE(clock.Advance(turn, true));
}

// A limit holds the game time (the turn past it waits); lifted, the game time
// follows the real time again.
TEST(GameClock, GameTimeLimitHoldsTheTimeThere) {
    Framework::CTimeManager clock = MakeClock(0.0);
    clock.SetGameTimeLimit(150.5);
    g_now = 0.120;
    EXPECT_FALSE(clock.Advance(0, true));
    EXPECT_DOUBLE_EQ(clock.GetGameTime(), 120.0);
    for (double t : {0.2, 0.5, 3.0}) {
        g_now = t;
        EXPECT_TRUE(clock.Advance(1, true)) << t;
        EXPECT_DOUBLE_EQ(clock.GetGameTime(), 150.5) << t;
    }
    // A negative limit means none. Unlike after a pause, the time catches up at once, from 150.5
    // to 3,040 ms.
    clock.SetGameTimeLimit(-1.0);
    g_now = 3.040;
    EXPECT_FALSE(clock.Advance(1, true));
    EXPECT_NEAR(clock.GetGameTime(), 3040.0, 1e-6);
}

// A turn number far ahead of the clock moves the game time to 5000 * 100 ms. The turn is due 100
// ms after that first call, so 3.05 is too early and 3.1011 is not.
TEST(GameClock, LoadAtTurn5000SetsGameTimeToTurnStart) {
    Framework::CTimeManager clock = MakeClock(3.0);
    g_now = 3.001;
    EXPECT_TRUE(clock.Advance(5000, true));
    EXPECT_DOUBLE_EQ(clock.GetGameTime(), 500000.0);
    g_now = 3.05;
    EXPECT_TRUE(clock.Advance(5000, true));
    g_now = 3.1011;
    EXPECT_FALSE(clock.Advance(5000, true));
}

TEST(GameClock, FixedStepRunsAtMostOneTurnPerPass) {
    // "-TICKRATE:20" gives a 50 ms step: a turn every second pass.
    g_now = 123.0;
    Framework::CTimeManager clock(&FakeSeconds);
    clock.SetFixedUpdateStep(0.0);
    clock.Init(100, 1.0, 5);
    clock.SetFixedUpdateStep(1000.0 / 20);
    // Setting a step drops the 123 s of the time source; from here each Advance adds 50 ms and
    // g_now plays no part.
    EXPECT_EQ(clock.GetRealTime(), 0.0);
    int turn = 0;
    std::string pattern;
    for (int pass = 0; pass < 8; ++pass) {
        const bool due = !clock.Advance(turn, true);
        pattern += due ? 'T' : '.';
        if (due)
            ++turn;
    }
    EXPECT_EQ(pattern, ".T.T.T.T");
    EXPECT_DOUBLE_EQ(clock.GetGameTime(), 400.0);
    EXPECT_DOUBLE_EQ(clock.GetRealTimeSeconds(), 0.4);
}

TEST(GameClock, NonPositiveFixedStepKeepsRealTime) {
    for (double step : {0.0, -50.0}) {
        Framework::CTimeManager clock = MakeClock(7.0);
        clock.SetFixedUpdateStep(step);
        EXPECT_EQ(clock.GetFixedUpdateStep(), 0.0);
        g_now = 7.5;
        clock.Advance(0, true);
        // The source's own 7.5 s, not the 0.5 s since the clock was made.
        EXPECT_DOUBLE_EQ(clock.GetRealTime(), 7500.0);
        EXPECT_DOUBLE_EQ(clock.GetRealTimeSeconds(), 7.5);
    }
}

// A turn that is due but not allowed waits with the time stopped at its end, so it runs on the
// first call that allows it.
TEST(GameClock, DisallowedTurnHoldsGameTimeAtItsEnd) {
    Framework::CTimeManager clock = MakeClock(0.0);
    for (double t : {0.15, 0.4, 2.0}) {
        g_now = t;
        EXPECT_TRUE(clock.Advance(0, false)) << t;
        EXPECT_DOUBLE_EQ(clock.GetGameTime(), 100.0) << t;
    }
    EXPECT_FALSE(clock.Advance(0, true));
}

TEST(GameClock, ArgumentsAreClamped) {
    g_now = 0.0;
    Framework::CTimeManager clock(&FakeSeconds);
    clock.Init(0, -3.0, -1);
    EXPECT_EQ(clock.GetSpeed(), 0.0);
    clock.SetSpeed(1.0);
    // Turn length 1 ms, turn limit 1.
    g_now = 0.0105;
    EXPECT_FALSE(clock.Advance(0, true));
    clock.IncrementTurnsSinceFrame();
    EXPECT_TRUE(clock.Advance(1, true));
    EXPECT_DOUBLE_EQ(clock.GetGameTime(), 2.0);
    for (double speed : {-1.0, 0.0}) {
        clock.SetSpeed(speed);
        EXPECT_EQ(clock.GetSpeed(), 0.0);
    }
}

// The new speed counts only from the change on: 50 ms at speed 1 plus 25 ms at speed 2 make 100.
// Scaling all 75 ms would jump to 150.
TEST(GameClock, SpeedChangeKeepsGameTimeContinuous) {
    Framework::CTimeManager clock = MakeClock(0.0);
    g_now = 0.05;
    clock.Advance(0, true);
    EXPECT_NEAR(clock.GetGameTime(), 50.0, 1e-6);
    clock.SetSpeed(2.0);
    g_now = 0.075;  // 25 ms more at speed 2 makes the turn due
    EXPECT_FALSE(clock.Advance(0, true));
    EXPECT_NEAR(clock.GetGameTime(), 100.0, 1e-6);
}

}  // namespace
