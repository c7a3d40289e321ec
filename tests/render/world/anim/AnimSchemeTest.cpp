/*
 * Checks the table of keyframe schemes that the animation attach fills at engine start. The
 * fixture starts an engine for each test, so the table begins with the two start-up schemes.
 * Lookups and registrations are judged by their return value, and errors are taken before the next
 * call that could raise another.
 */
#include "AnimEngine.h"

#include "render/core/RwEngine.h"
#include "render/world/hanim/RpHAnimKeys.h"

namespace {

using AnimTest::AnimEngine;
using WorldTest::TakeError;

class AnimSchemes : public AnimEngine {};

RtAnimKeyFrameScheme SchemeWithId(int32_t id) {
    RtAnimKeyFrameScheme scheme = RpHAnimStdKeyScheme();
    scheme.customType = id;
    return scheme;
}

TEST_F(AnimSchemes, TheStartRegistersBothRotationSchemes) {
    ASSERT_NE(RtAnimGetScheme(1), nullptr);
    ASSERT_NE(RtAnimGetScheme(2), nullptr);
    EXPECT_EQ(RtAnimGetScheme(2)->animKeyFrameSize, 24);
    EXPECT_EQ(RtAnimGetScheme(2)->customDataSize, 24);
    EXPECT_EQ(RtAnimGetScheme(7), nullptr);
    const auto error = TakeError();
    EXPECT_EQ(error.pluginID, RtAnimPluginId);
    EXPECT_EQ(error.code, RtAnimErrNoScheme);
}

TEST_F(AnimSchemes, ASeventeenthSchemeAndADuplicateIdAreRefused) {
    RtAnimKeyFrameScheme duplicate = SchemeWithId(1);
    EXPECT_FALSE(EngineAnimRegisterScheme(&duplicate));
    auto error = TakeError();
    EXPECT_EQ(error.pluginID, RtAnimPluginId);
    EXPECT_EQ(error.code, RtAnimErrDuplicateScheme);
    // Two schemes are present from start-up, so the 14 ids 100 to 113 fill the table's 16 places.
    // Id 200 is unused, which leaves the full table as the reason for refusing it.
    for (int32_t id = 100; id < 114; ++id) {
        RtAnimKeyFrameScheme scheme = SchemeWithId(id);
        ASSERT_TRUE(EngineAnimRegisterScheme(&scheme)) << id;
    }
    RtAnimKeyFrameScheme seventeenth = SchemeWithId(200);
    EXPECT_FALSE(EngineAnimRegisterScheme(&seventeenth));
    error = TakeError();
    EXPECT_EQ(error.code, RtAnimErrSchemeTableFull);
    EXPECT_EQ(RtAnimGetScheme(200), nullptr);
}

TEST_F(AnimSchemes, StoppingTheEngineEmptiesTheTable) {
    ASSERT_TRUE(RwEngineStop());
    EXPECT_EQ(RtAnimGetScheme(1), nullptr);
    EXPECT_EQ(RtAnimGetScheme(2), nullptr);
    TakeError();
    // Starting again registers scheme 1 afresh; scheme 2 belongs to the attaches.
    ASSERT_TRUE(RwEngineStart());
    EXPECT_NE(RtAnimGetScheme(1), nullptr);
}

TEST_F(AnimSchemes, AnAnimationOfAnUnknownSchemeIsNotMade) {
    EXPECT_EQ(RtAnimAnimationCreate(9, 4, 0, 1.0f), nullptr);
    EXPECT_EQ(TakeError().code, RtAnimErrNoScheme);
}

TEST_F(AnimSchemes, NodeCountComesFromTheFirstKeyReferringToKeyZero) {
    RtAnimAnimation* animation = RtAnimAnimationCreate(1, 6, 0, 1.0f);
    ASSERT_NE(animation, nullptr);
    auto* keys = static_cast<RpHAnimKeyFrame*>(animation->pFrames);
    // Keys 0 to 2 point forward to keys 3 to 5, so key 3 is the first to refer to key 0 and its
    // index, 3, is the node count.
    for (int i = 0; i < 6; ++i)
        keys[i].prevFrame = &keys[i >= 3 ? i - 3 : i + 3];
    EXPECT_EQ(RtAnimAnimationGetNumNodes(animation), 3);
    // Key 0 now refers to itself, so the search ends at index 0.
    keys[0].prevFrame = &keys[0];
    EXPECT_EQ(RtAnimAnimationGetNumNodes(animation), 0);
    RtAnimAnimationDestroy(animation);
}

}  // namespace
