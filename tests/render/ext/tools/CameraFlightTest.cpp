// Camera flights: key lists built by script calls and played back through the
// turn-synchronised groups.
#include "render/ext/tools/CameraFlight.h"
#include "render/ext/tools/RwCameraHandler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>

namespace {

using ERwTools::CCameraFlight;
using ERwTools::CRwCameraHandler;
using Keys = std::map<float, float>;

constexpr int X = CCameraFlight::LookAtX;
constexpr int Y = CCameraFlight::LookAtY;

// A handler whose latest update ran at `turn`, looking at (x, y).
void StandAt(CRwCameraHandler& handler, int32_t turn, float x, float y) {
    handler.ScrollSetLookAt(x, y, false);
    // A turn lasts 0.1 s here, so turn 30 stands at game time 3.0, which is where InitCameraFlight
    // then puts its keys.
    handler.Update(turn, static_cast<float>(turn * 0.1), 1.0);
}

TEST(CameraFlight, InitThenFlyToLookAtGivesTwoKeysWithLinearSamplesBetween) {
    CRwCameraHandler handler;
    StandAt(handler, 30, 100.0f, 200.0f);
    handler.InitCameraFlight();
    handler.FlyToLookAt(30, 1100.0f, 1200.0f, 2.0f);

    const CCameraFlight& flight = handler.GetState().Flight;
    // The segment starts at turn 30 * 0.1 = 3 s with the value the camera has, and ends 2 s later
    // on the requested one.
    EXPECT_EQ(flight.Keys(X), (Keys{{3.0f, 100.0f}, {5.0f, 1100.0f}}));
    EXPECT_EQ(flight.Keys(Y), (Keys{{3.0f, 200.0f}, {5.0f, 1200.0f}}));
    // 4.0 is halfway: 100 + 0.5 * 1000 = 600. Below, 3.5 is a quarter of the way: 200 + 0.25 *
    // 1000 = 450. The last argument is the answer for an empty list and plays no part here.
    EXPECT_FLOAT_EQ(flight.Sample(X, 4.0f, 0.0f), 600.0f);
    EXPECT_FLOAT_EQ(flight.Sample(Y, 3.5f, 0.0f), 450.0f);
    // The other lists hold the camera as it stands.
    EXPECT_EQ(flight.Keys(CCameraFlight::ZoomAngle), (Keys{{3.0f, handler.ZoomGetAngle()}}));
    EXPECT_EQ(flight.Keys(CCameraFlight::ZoomDistance), (Keys{{3.0f, handler.ZoomGetDistance()}}));
    EXPECT_EQ(flight.Keys(CCameraFlight::Angle), (Keys{{3.0f, handler.RotGetAngle()}}));
}

TEST(CameraFlight, ASecondSegmentStartsAtTheSampledValueAndDropsOlderKeys) {
    CRwCameraHandler handler;
    StandAt(handler, 30, 100.0f, 200.0f);
    handler.InitCameraFlight();
    handler.FlyToLookAt(30, 1100.0f, 1200.0f, 2.0f);
    handler.FlyToLookAt(40, 0.0f, 0.0f, 2.0f);  // halfway through the first segment

    const CCameraFlight& flight = handler.GetState().Flight;
    // At 4 s the first segment has reached 600, which becomes the new start key. The key at 3 s
    // goes, while the one at 5 s still lies ahead and stays, so the path passes through 1100
    // before it turns to 0.
    EXPECT_EQ(flight.Keys(X), (Keys{{4.0f, 600.0f}, {5.0f, 1100.0f}, {6.0f, 0.0f}}));
    // With the end at an old key's time, the old key is replaced first and the start sampled after.
    handler.FlyToLookAt(45, 7.0f, 7.0f, 0.5f);
    // The key at 5 s becomes 7 first, so the start at 4.5 s is sampled between 600 and 7: (600 +
    // 7) / 2 = 303.5. Sampling before the replacement would give 850.
    EXPECT_EQ(flight.Keys(X), (Keys{{4.5f, 303.5f}, {5.0f, 7.0f}, {6.0f, 0.0f}}));
}

TEST(CameraFlight, AKeyAtAnExistingTimeReplacesIt) {
    CCameraFlight flight;
    // The arguments are list, value, start time and end time. With start and end equal, the call
    // leaves a single key.
    flight.AddKey(CCameraFlight::Angle, 10.0f, 1.0f, 1.0f);
    flight.AddKey(CCameraFlight::Angle, 20.0f, 1.0f, 1.0f);
    // The start at 1 s samples the 20 already there, so that key keeps its value and the new one
    // goes to 2 s.
    flight.AddKey(CCameraFlight::Angle, 30.0f, 1.0f, 2.0f);
    flight.AddKey(CCameraFlight::Angle, 40.0f, 1.0f, 2.0f);
    EXPECT_EQ(flight.Keys(CCameraFlight::Angle), (Keys{{1.0f, 20.0f}, {2.0f, 40.0f}}));
    EXPECT_FALSE(flight.IsEmpty());
    flight.Clear();
    EXPECT_TRUE(flight.IsEmpty());
}

TEST(CameraFlight, KeysThatAreNotNumbersAreNotStored) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    CCameraFlight flight;
    // Each call has one bad argument: the value, the end time, the start time, and last a list
    // index the flight doesn't have. One stored key would make IsEmpty false.
    flight.AddKey(X, nan, 0.0f, 1.0f);
    flight.AddKey(X, 1.0f, 0.0f, nan);
    flight.AddKey(X, 1.0f, inf, 1.0f);
    flight.AddKey(7, 1.0f, 0.0f, 1.0f);
    EXPECT_TRUE(flight.IsEmpty());
}

// One sampling case; the name becomes part of the test's name.
struct SSampleCase {
    const char* name;
    Keys keys;
    float time;
    float expected;
};

class FlightSample : public testing::TestWithParam<SSampleCase> {};

TEST_P(FlightSample, GivesTheValueOfTheListAtTheTime) {
    CCameraFlight flight;
    // Start and end are the same time, so every call puts down just the key of the case and no
    // sampled start.
    for (const auto& [time, value] : GetParam().keys)
        flight.AddKey(CCameraFlight::ZoomDistance, value, time, time);
    // No case stores -1, so that result can come from nothing but the empty list's fallback.
    EXPECT_FLOAT_EQ(flight.Sample(CCameraFlight::ZoomDistance, GetParam().time, -1.0f), GetParam().expected);
}

// The linear case lies a quarter of the way from 2 s to 4 s: 50 + 0.25 * 20 = 55. The names must
// be unique and made of letters, digits or underscores, as they become test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlightSample,
    testing::Values(SSampleCase{"EmptyListGivesTheCamerasValue", {}, 1.0f, -1.0f},
                    SSampleCase{"BeforeTheFirstKeyGivesItsValue", {{2.0f, 50.0f}, {4.0f, 70.0f}}, 1.0f, 50.0f},
                    SSampleCase{"OnAKeyGivesItsValue", {{2.0f, 50.0f}, {4.0f, 70.0f}}, 2.0f, 50.0f},
                    SSampleCase{"BetweenKeysIsLinear", {{2.0f, 50.0f}, {4.0f, 70.0f}}, 2.5f, 55.0f},
                    SSampleCase{"AfterTheLastKeyRestsOnIt", {{2.0f, 50.0f}, {4.0f, 70.0f}}, 9.0f, 70.0f},
                    SSampleCase{"OneKeyHoldsStill", {{2.0f, 50.0f}}, 3.0f, 50.0f}),
    [](const testing::TestParamInfo<SSampleCase>& info) { return std::string(info.param.name); });

TEST(CameraFlight, PlaybackTruncatesTheGameTimeToATurn) {
    CRwCameraHandler handler;
    StandAt(handler, 1, 0.0f, 0.0f);
    handler.InitCameraFlight();
    handler.SetControlMode(1);
    // The time divided by 0.1 is just below 7 and is cut to 6, although the turn passed is 7.
    // Rounding would send the sample to turn 7 and give a target of 8.
    handler.Update(7, 0.69999999f, 2.0);
    // The look-at sample went to turn 6, so it is reached at turn 7.
    EXPECT_EQ(handler.GetState().ScrollGTS.TargetGameTurn, 7);
    EXPECT_EQ(handler.GetState().RotateGTS.TargetGameTurn, 7);
}

TEST(CameraFlight, NoPlaybackOutsideFlightMode) {
    CRwCameraHandler handler;
    StandAt(handler, 1, 0.0f, 0.0f);
    handler.InitCameraFlight();
    handler.Update(2, 0.21f, 2.0);
    // -1 is what the group holds as long as no sample has been sent to it. The keys exist, so it
    // is the control mode that keeps them from being played.
    EXPECT_EQ(handler.GetState().ScrollGTS.TargetGameTurn, -1);
}

TEST(CameraFlight, StopInFlightModeEmptiesTheFlightAndKeepsTheMode) {
    CRwCameraHandler handler;
    StandAt(handler, 1, 0.0f, 0.0f);
    handler.InitCameraFlight();
    handler.FlyToLookAt(1, 500.0f, 500.0f, 1.0f);
    handler.SetControlMode(1);
    handler.StopCameraFlight();
    EXPECT_TRUE(handler.GetState().Flight.IsEmpty());
    EXPECT_EQ(handler.GetState().ControlMode, 1);
    // The mode is still 1, so this update does try to play back; with empty lists it has nothing
    // to send.
    handler.Update(2, 0.21f, 2.0);
    EXPECT_EQ(handler.GetState().ScrollGTS.TargetGameTurn, -1);
}

TEST(CameraFlight, ResetEndsFlightModeButKeepsTheKeys) {
    CRwCameraHandler handler;
    StandAt(handler, 1, 0.0f, 0.0f);
    handler.InitCameraFlight();
    handler.SetControlMode(1);
    // The counterpart of StopCameraFlight: here the mode goes back to 0 and the keys stay.
    handler.Reset();
    EXPECT_EQ(handler.GetState().ControlMode, 0);
    EXPECT_FALSE(handler.GetState().Flight.IsEmpty());
}

// Keys 0 s: 0, 1 s: 1000, 2 s: 500, played turn by turn: the look-at point
// glides through each turn's sample during the following turn.
TEST(CameraFlight, ThreeKeysPlayedTurnByTurnMoveTheLookAtOneTurnBehind) {
    CRwCameraHandler handler;
    StandAt(handler, 0, 0.0f, 0.0f);
    handler.InitCameraFlight();
    handler.FlyToLookAt(0, 1000.0f, 0.0f, 1.0f);
    handler.FlyToLookAt(10, 500.0f, 0.0f, 1.0f);
    // A copy, so the expected samples don't depend on what playback does to the handler's own
    // flight.
    const CCameraFlight flight = handler.GetState().Flight;
    // The second segment begins at 1 s, exactly on an existing key, and here the key at 0 s stays
    // in the list too.
    ASSERT_EQ(flight.Keys(X), (Keys{{0.0f, 0.0f}, {1.0f, 1000.0f}, {2.0f, 500.0f}}));
    handler.SetControlMode(1);

    double realTime = 2.0;
    float previous = 0.0f;
    // 25 turns reach past 2.5 s, so the last turns play beyond the final key at 2 s.
    for (int32_t turn = 1; turn <= 25; ++turn) {
        // Each turn is looked at twice, 10% and 90% of the way through.
        const float start = static_cast<float>(turn * 0.1 + 0.01);
        const float late = static_cast<float>(turn * 0.1 + 0.09);
        const float sample = flight.Sample(X, start, 0.0f);
        handler.Update(turn, start, realTime += 0.01);
        const float x0 = handler.GetState().CameraInfo.LookAtX;
        handler.Update(turn, late, realTime += 0.08);
        const float x1 = handler.GetState().CameraInfo.LookAtX;
        if (turn == 1) {
            // There is no earlier sample to glide from, so the look-at point is put straight on
            // the first one.
            EXPECT_FLOAT_EQ(x0, sample);  // the first sample jumps
        } else {
            // For turn 5 the samples are 410 from the turn before and 510 now, so the look-at
            // stands at 420 early in the turn and at 500 late in it.
            EXPECT_NEAR(x0, previous + (sample - previous) * 0.1f, 0.05f) << turn;
            EXPECT_NEAR(x1, previous + (sample - previous) * 0.9f, 0.05f) << turn;
        }
        previous = sample;
    }
    // Resting on the last key.
    EXPECT_NEAR(handler.GetState().CameraInfo.LookAtX, 500.0f, 0.05f);
}

}  // namespace
