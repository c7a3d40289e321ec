/*
 * Steps a keyframe interpolator forwards and backwards and checks its time, the pair of keys its
 * node stands between and the interpolated position. The fixture gives each test a fresh animation
 * and interpolator with an end callback that counts into ends; a test that needs the time callback
 * adds it itself, counting into times. Since x is ten times the time, an expected position follows
 * directly from an expected time. The key pair carries over from step to step, so the order of
 * calls inside a test is part of what it checks.
 */
#include "AnimEngine.h"

#include "render/core/RwMemory.h"
#include "render/world/hanim/RpHAnimKeyBuilder.h"

#include <vector>

namespace {

using WorldTest::TakeError;

constexpr RtQuat Still = {{0, 0, 0}, 1};

// One node moving along x: keys at 0, 0.5 and 1.0 with x = 0, 5, 10; duration 1.0.
class Interpolator : public AnimTest::AnimEngine {
protected:
    void SetUp() override {
        AnimEngine::SetUp();
        animation = RpHAnimBuildStdAnimation({{{0.0f, Still, {0, 0, 0}}, {0.5f, Still, {5, 0, 0}},
                                               {1.0f, Still, {10, 0, 0}}}},
                                             1.0f);
        ASSERT_NE(animation, nullptr);
        interpolator = EngineAnimInterpolatorCreate(1, RpHAnimStdInterpKeySize);
        ASSERT_NE(interpolator, nullptr);
        ASSERT_TRUE(RtAnimInterpolatorSetCurrentAnim(interpolator, animation));
        // Stays installed for the whole test, because CountEnd answers with the interpolator.
        interpolator->pAnimLoopCallBack = CountEnd;
        interpolator->pAnimLoopCallBackData = &ends;
    }
    // The interpolator goes first, since its node's keyFrame1 and keyFrame2 point at keys inside
    // the animation.
    void TearDown() override {
        RwFree(interpolator);
        RtAnimAnimationDestroy(animation);
    }

    // Adds one to the int behind data, so the data pointer decides which count grows: ends for the
    // end callback, times for the time callback. Returning the interpolator keeps the callback
    // installed.
    static RtAnimInterpolator* CountEnd(RtAnimInterpolator* interpolator, void* data) {
        ++*static_cast<int*>(data);
        return interpolator;
    }
    // The null answer makes the interpolator drop the callback after its first call.
    static RtAnimInterpolator* CountOnce(RtAnimInterpolator*, void* data) {
        ++*static_cast<int*>(data);
        return nullptr;
    }

    RpHAnimInterpFrame* Node() { return static_cast<RpHAnimInterpFrame*>(RtAnimInterpolatorGetInterpFrame(interpolator, 0)); }
    void* Key(int index) { return RtAnimAnimationGetKey(animation, index); }
    // Writes the fields directly without moving the time. Call it after any move to a start time,
    // or that move may pass the callback time and be counted too.
    void SetTimeCallBack(float time, RtAnimCallBack callback) {
        interpolator->pAnimCallBack = callback;
        interpolator->pAnimCallBackData = &times;
        interpolator->animCallBackTime = time;
    }

    RtAnimAnimation* animation = nullptr;
    RtAnimInterpolator* interpolator = nullptr;
    int ends = 0;
    int times = 0;
};

TEST_F(Interpolator, ZeroAndNegativeStepsChangeNothing) {
    ASSERT_TRUE(RtAnimInterpolatorAddAnimTime(interpolator, 0.25f));
    SetTimeCallBack(0.2f, CountEnd);
    for (float step : {0.0f, -0.5f}) {
        EXPECT_TRUE(RtAnimInterpolatorAddAnimTime(interpolator, step));
        EXPECT_FLOAT_EQ(interpolator->currentTime, 0.25f);
        EXPECT_FLOAT_EQ(Node()->t.x, 2.5f);
    }
    // Setting the time it already has counts as no step either.
    EXPECT_TRUE(RtAnimInterpolatorSetCurrentTime(interpolator, 0.25f));
    EXPECT_FLOAT_EQ(interpolator->currentTime, 0.25f);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(times, 0);
}

TEST_F(Interpolator, StepsInterpolateBetweenTheNodesKeys) {
    RtAnimInterpolatorAddAnimTime(interpolator, 0.25f);
    EXPECT_FLOAT_EQ(Node()->t.x, 2.5f);
    // 0.25 + 0.5 = 0.75 passes key 1 at 0.5, so the pair moves on to keys 1 and 2: 5 + (10 - 5) *
    // (0.75 - 0.5) / 0.5 = 7.5.
    RtAnimInterpolatorAddAnimTime(interpolator, 0.5f);
    EXPECT_EQ(Node()->keyFrame1, Key(1));
    EXPECT_EQ(Node()->keyFrame2, Key(2));
    EXPECT_FLOAT_EQ(Node()->t.x, 7.5f);
    EXPECT_FLOAT_EQ(Node()->q.real, 1.0f);
}

TEST_F(Interpolator, WrappingRebuildsThePairsAndCallsBothCallBacks) {
    RtAnimInterpolatorSetCurrentTime(interpolator, 0.9f);
    SetTimeCallBack(0.1f, CountEnd);
    // 0.9 + 0.3 = 1.2 wraps to 0.2, passing the end and then 0.1 once each. The pair has to go
    // back from keys 1 and 2 to keys 0 and 1, where x = 5 * 0.2 / 0.5 = 2.
    RtAnimInterpolatorAddAnimTime(interpolator, 0.3f);
    EXPECT_NEAR(interpolator->currentTime, 0.2f, 1e-6);
    EXPECT_EQ(Node()->keyFrame1, Key(0));
    EXPECT_EQ(Node()->keyFrame2, Key(1));
    EXPECT_NEAR(Node()->t.x, 2.0f, 1e-5);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(times, 1);
}

TEST_F(Interpolator, LandingOnTheDurationDoesNotWrap) {
    // 0.5 and 1.0 are exact in float, so the two steps land precisely on the duration; only a time
    // beyond it wraps.
    RtAnimInterpolatorAddAnimTime(interpolator, 0.5f);
    RtAnimInterpolatorAddAnimTime(interpolator, 0.5f);
    EXPECT_FLOAT_EQ(interpolator->currentTime, 1.0f);
    EXPECT_FLOAT_EQ(Node()->t.x, 10.0f);
    EXPECT_EQ(ends, 0);
}

TEST_F(Interpolator, SeveralCrossingsCallTheEndCallBackOnce) {
    RtAnimInterpolatorAddAnimTime(interpolator, 0.25f);
    // 0.25 + 3.5 = 3.75 passes the end three times and leaves 0.75, yet the callback runs once for
    // the step, not once for each crossing.
    RtAnimInterpolatorAddAnimTime(interpolator, 3.5f);
    EXPECT_NEAR(interpolator->currentTime, 0.75f, 1e-6);
    EXPECT_NEAR(Node()->t.x, 7.5f, 1e-5);
    EXPECT_EQ(ends, 1);
}

TEST_F(Interpolator, ATimeCallBackAnsweringNullRunsOnce) {
    SetTimeCallBack(0.1f, CountOnce);
    // Only this step reaches 0.1 with the callback in place. The next two wrap from 0.3 round to
    // 0.3 and pass 0.1 again, but by then it is gone.
    RtAnimInterpolatorAddAnimTime(interpolator, 0.3f);
    RtAnimInterpolatorAddAnimTime(interpolator, 1.0f);
    RtAnimInterpolatorAddAnimTime(interpolator, 1.0f);
    EXPECT_EQ(times, 1);
    EXPECT_EQ(interpolator->pAnimCallBack, nullptr);

    // Installed anew with a callback that stays, each of the two full cycles adds one: 1 + 2 = 3.
    SetTimeCallBack(0.1f, CountEnd);
    RtAnimInterpolatorAddAnimTime(interpolator, 1.0f);
    RtAnimInterpolatorAddAnimTime(interpolator, 1.0f);
    EXPECT_EQ(times, 3);
}

TEST_F(Interpolator, SteppingBelowZeroWrapsAndCallsTheEndCallBack) {
    RtAnimInterpolatorAddAnimTime(interpolator, 0.75f);
    RtAnimInterpolatorSubAnimTime(interpolator, 0.5f);
    EXPECT_FLOAT_EQ(interpolator->currentTime, 0.25f);
    EXPECT_EQ(Node()->keyFrame1, Key(0));
    EXPECT_FLOAT_EQ(Node()->t.x, 2.5f);
    // A backward step leaves no next key to take, so a later forward step has to rebuild the pairs
    // first.
    EXPECT_EQ(interpolator->pNextFrame, nullptr);
    EXPECT_EQ(ends, 0);

    // 0.25 - 0.5 = -0.25 wraps to 0.75, and passing zero backwards counts as passing the end.
    RtAnimInterpolatorSubAnimTime(interpolator, 0.5f);
    EXPECT_NEAR(interpolator->currentTime, 0.75f, 1e-6);
    EXPECT_NEAR(Node()->t.x, 7.5f, 1e-5);
    EXPECT_EQ(ends, 1);
    // The next forward step goes on from the rebuilt pairs.
    RtAnimInterpolatorAddAnimTime(interpolator, 0.125f);
    EXPECT_NEAR(Node()->t.x, 8.75f, 1e-5);
}

TEST_F(Interpolator, AForwardStepAfterABackwardOneRebuildsThePairs) {
    RtAnimInterpolatorAddAnimTime(interpolator, 0.75f);
    RtAnimInterpolatorSetCurrentTime(interpolator, 0.25f);
    // 0.625 lies between keys 1 and 2: 5 + 5 * 0.125 / 0.5 = 6.25.
    RtAnimInterpolatorSetCurrentTime(interpolator, 0.625f);
    EXPECT_EQ(Node()->keyFrame1, Key(1));
    EXPECT_NEAR(Node()->t.x, 6.25f, 1e-5);
}

TEST_F(Interpolator, AnAnimationWithFewerThanTwoKeysPerNodeIsNotBound) {
    RtAnimInterpolator* wide = EngineAnimInterpolatorCreate(2, RpHAnimStdInterpKeySize);
    ASSERT_NE(wide, nullptr);
    // Two nodes need at least four keys and the animation has three, so the binding fails and
    // leaves no current animation.
    EXPECT_FALSE(RtAnimInterpolatorSetCurrentAnim(wide, animation));
    EXPECT_EQ(wide->pCurrentAnim, nullptr);
    TakeError();
    // Without an animation steps change nothing.
    EXPECT_TRUE(RtAnimInterpolatorAddAnimTime(wide, 0.5f));
    EXPECT_TRUE(RtAnimInterpolatorSubAnimTime(wide, 0.5f));
    RwFree(wide);
}

TEST_F(Interpolator, AKeyWhosePreviousKeyIsNoNodesStopsTheTakingOfKeys) {
    // Key 2 refers to itself, which is no node's later key.
    static_cast<RpHAnimKeyFrame*>(Key(2))->prevFrame = static_cast<RpHAnimKeyFrame*>(Key(2));
    static_cast<RpHAnimKeyFrame*>(Key(2))->time = 0.5f;
    // With its normal link, key 2 would be taken on the way to 0.75. Here no node ends on the key
    // it names as its previous one, so the node keeps key 1 and pNextFrame stays at key 2.
    RtAnimInterpolatorAddAnimTime(interpolator, 0.75f);
    EXPECT_EQ(Node()->keyFrame2, Key(1));
    EXPECT_EQ(interpolator->pNextFrame, Key(2));
}

TEST_F(Interpolator, BlendMixesTwoInterpolatorsAndCopyTakesTheKeys) {
    RtAnimInterpolator* other = EngineAnimInterpolatorCreate(1, RpHAnimStdInterpKeySize);
    RtAnimInterpolator* out = EngineAnimInterpolatorCreate(1, RpHAnimStdInterpKeySize);
    ASSERT_TRUE(RtAnimInterpolatorSetCurrentAnim(other, animation));
    ASSERT_TRUE(RtAnimInterpolatorSetCurrentAnim(out, animation));
    RtAnimInterpolatorAddAnimTime(interpolator, 0.25f);
    RtAnimInterpolatorAddAnimTime(other, 0.75f);
    EXPECT_TRUE(RtAnimInterpolatorBlend(out, interpolator, other, 0.25f));
    auto* node = static_cast<RpHAnimInterpFrame*>(RtAnimInterpolatorGetInterpFrame(out, 0));
    // The last argument is the share of the second input: a quarter of the way from 2.5 to 7.5 is
    // 3.75.
    EXPECT_FLOAT_EQ(node->t.x, 2.5f + (7.5f - 2.5f) * 0.25f);
    EXPECT_TRUE(RtAnimInterpolatorCopy(out, other));
    // The node pointer fetched before the copy is read again, so the copy must fill the same
    // interpolation frame.
    EXPECT_FLOAT_EQ(node->t.x, 7.5f);
    RwFree(other);
    RwFree(out);
}

}  // namespace
