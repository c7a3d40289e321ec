/*
 * Checks the arithmetic of cutscenes without files, Lua or a manager: the value of a camera track
 * at a time, its length, and the state and script calls of a run as the clocks move. Tracks are
 * built by hand as flights by start time, each with keys by time within the flight. In a run
 * StartCutscene comes first and fixes the start of both clocks, AdvanceCutscene follows for each
 * frame, and CollectScriptCalls then gives the calls of that frame's logic step.
 */
#include "script/cutscene/Cutscene.h"

#include <gtest/gtest.h>

namespace {

using namespace ECS;

// Leaves the tangents at their defaults. The default out tangent counts as unset, so such a key is
// held until the next one.
CKey Key(float x, float y, float z) {
    CKey key;
    key.position = {x, y, z};
    return key;
}

CKey KeyWithOut(CVector position, CVector out) {
    CKey key;
    key.position = position;
    key.outTangent = out;
    return key;
}

// EXPECT does not end the test, so after a failed evaluation the caller goes on with a default
// vector and the message shows the time.
CVector At(const CCameraTrack& track, float t) {
    CVector value;
    EXPECT_TRUE(EvaluateTrack(track, t, value)) << t;
    return value;
}

void ExpectVector(const CVector& value, const CVector& expected) {
    EXPECT_FLOAT_EQ(value.x, expected.x);
    EXPECT_FLOAT_EQ(value.y, expected.y);
    EXPECT_FLOAT_EQ(value.z, expected.z);
}

TEST(CutsceneFlight, HermiteBetweenKeysWithUnscaledTangents) {
    const CVector a{0.0f, 10.0f, 0.0f};
    const CVector b{4.0f, 10.0f, 8.0f};
    const CVector m0{2.0f, 0.0f, 0.0f};
    CCameraTrack track;
    CKey second = Key(b.x, b.y, b.z);
    second.inTangent = {-2.0f, 0.0f, 4.0f};
    // The keys are 2 s apart, but the tangents enter as they stand. At 1 s x is 0 + 0.25 + 2 +
    // 0.25 = 2.5; tangents multiplied by the 2 s would give 3.
    track[0.0f].keys.emplace(0.0f, KeyWithOut(a, m0));
    track[0.0f].keys.emplace(2.0f, second);

    // s = 0.5: 0.5 p0 + 0.125 m0 + 0.5 p1 - 0.125 m1.
    ExpectVector(At(track, 1.0f), {0.5f * a.x + 0.125f * m0.x + 0.5f * b.x + 0.125f * 2.0f, 10.0f,
                                   0.5f * b.z - 0.125f * 4.0f});
    ExpectVector(At(track, 2.0f), b);
    // Past the last key the track stays on it.
    ExpectVector(At(track, 3.0f), b);
}

TEST(CutsceneFlight, UnsetOutTangentHoldsThenJumps) {
    CCameraTrack track;
    track[0.0f].keys.emplace(0.0f, Key(1, 2, 3));
    track[0.0f].keys.emplace(2.0f, Key(7, 8, 9));
    ExpectVector(At(track, 0.0f), {1, 2, 3});
    // At 1.99 s the time is 0.995 of the way to the second key and the value is still that of the
    // first.
    ExpectVector(At(track, 1.99f), {1, 2, 3});
    ExpectVector(At(track, 2.0f), {7, 8, 9});
}

TEST(CutsceneFlight, FlightChoiceHoldsTheLatestStartedOne) {
    CCameraTrack track;
    track[0.0f].keys.emplace(0.0f, Key(1, 0, 0));
    track[0.0f].keys.emplace(3.0f, Key(2, 0, 0));
    track[5.0f].keys.emplace(0.0f, Key(10, 0, 0));
    track[5.0f].keys.emplace(1.0f, Key(20, 0, 0));
    // Pairs of time and expected x. Before the first flight its first key counts, so -1 s gives 1.
    // At 4 s the first flight is over but the next has not begun, so its last key holds with 2. At
    // 7 s the second flight is 2 s old and past its key at 1 s.
    const std::pair<float, float> rows[] = {{-1.0f, 1}, {0.0f, 1}, {3.0f, 2}, {4.0f, 2}, {5.0f, 10}, {7.0f, 20}};
    for (const auto& [t, x] : rows)
        EXPECT_FLOAT_EQ(At(track, t).x, x) << t;
    // The last flight starts at 5 s and its last key is 1 s into it, counted from the first flight
    // at 0 s.
    EXPECT_FLOAT_EQ(TrackLength(track), 6.0f);
}

TEST(CutsceneFlight, EmptyTracksAndFlightsGiveNoValue) {
    CVector value;
    CCameraTrack track;
    EXPECT_FALSE(EvaluateTrack(track, 0.0f, value));
    // The index operator adds a flight without keys, which has to count as no value just like a
    // track without flights.
    track[0.0f];
    EXPECT_FALSE(EvaluateTrack(track, 0.0f, value));
    EXPECT_FLOAT_EQ(TrackLength(track), 0.0f);
}

TEST(CutsceneRun, FinishesAtTheLongerTrack) {
    CCutscene cutscene;
    cutscene.cameraPos[0.0f].keys.emplace(0.0f, Key(0, 0, 0));
    cutscene.cameraPos[0.0f].keys.emplace(2.0f, Key(0, 0, 0));
    cutscene.cameraLookAt[1.0f].keys.emplace(0.0f, Key(0, 0, 0));
    cutscene.cameraLookAt[1.0f].keys.emplace(3.0f, Key(0, 0, 0));
    StartCutscene(cutscene, 10.0f, 100.0f);
    // A track's length runs from its first flight's start, not from the cutscene's.
    EXPECT_FLOAT_EQ(cutscene.duration, 3.0f);
    // At 2.5 s the position track with its 2 s is over, but the look-at track lasts 3 s and keeps
    // the run going. Reaching 3 s exactly ends it.
    AdvanceCutscene(cutscene, 12.5f, 100.0f);
    EXPECT_EQ(cutscene.state, ECutsceneState::Running);
    AdvanceCutscene(cutscene, 13.0f, 100.0f);
    EXPECT_EQ(cutscene.state, ECutsceneState::Finished);
}

TEST(CutsceneRun, ScriptCallsFallIntoHalfOpenLogicSteps) {
    CCutscene cutscene;
    // A call is due at its flight's start plus its own time: here at 0, 0.5 and 1 s after the
    // logic start at 5.
    cutscene.script[0.0f] = {{0.0f, "Zero"}, {0.5f, "Half"}};
    cutscene.script[1.0f] = {{0.0f, "Late"}};
    StartCutscene(cutscene, 0.0f, 5.0f);
    std::vector<std::string> names;
    CollectScriptCalls(cutscene, names);
    EXPECT_TRUE(names.empty());

    // A step takes the calls from the last logic time up to, but not including, the new one. Half
    // is due at 5.5, so the step ending there leaves it out and the one to 5.75 takes it. The
    // second 5.75 makes an empty step, so no call comes twice.
    const std::pair<float, std::vector<std::string>> frames[] = {
        {5.0f, {}}, {5.25f, {"Zero"}}, {5.5f, {}}, {5.75f, {"Half"}}, {5.75f, {}}, {6.0f, {}}, {6.25f, {"Late"}},
    };
    for (const auto& [logicTime, expected] : frames) {
        // The camera time stands still, so the calls depend on the logic time alone.
        AdvanceCutscene(cutscene, 0.0f, logicTime);
        names.clear();
        CollectScriptCalls(cutscene, names);
        EXPECT_EQ(names, expected) << logicTime;
    }
}

}  // namespace
