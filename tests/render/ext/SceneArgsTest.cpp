// The scene viewer's command line: models with places, animations and
// times, the options, and what it refuses.
#include "tools/sceneview/SceneArgs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QNSceneView::ParseSceneArgs;
using QNSceneView::SSceneArgs;

// A model is a name followed by optional parts: a place after @ with an optional yaw as fourth
// number, an animation after a colon and a time after a plus. The place may come before or after
// the time, as Puppet and Smoke show.
TEST(SceneArgs, ModelsCarryTheirPlaceAnimationAndTime) {
    SSceneArgs args;
    std::string error;
    ASSERT_TRUE(ParseSceneArgs({"--size", "640x480", "--frames", "3", "--step", "0.05", "--seed", "9", "--eye",
                                "1,2,-3", "--clear", "10,20,30", "--data", "a.qna", "--data", "folder", "--log", "x.log", "Crate",
                                "Puppet@0.5,0,1.5,90:Puppet_Wave+50%", "Smoke+2@-1,0,0", "BannerStrip+0.5"},
                               args, error))
        << error;
    EXPECT_EQ(args.width, 640);
    EXPECT_EQ(args.height, 480);
    EXPECT_EQ(args.frames, 3);
    EXPECT_FLOAT_EQ(args.step, 0.05f);
    EXPECT_EQ(args.seed, 9u);
    EXPECT_EQ(args.eye, (std::array<float, 3>{1, 2, -3}));
    EXPECT_EQ(args.clear, (std::array<int, 3>{10, 20, 30}));
    // The option may be repeated, and the order given is kept.
    EXPECT_EQ(args.mounts, (std::vector<std::string>{"a.qna", "folder"}));
    EXPECT_EQ(args.log, "x.log");
    ASSERT_EQ(args.models.size(), 4u);
    EXPECT_EQ(args.models[0].name, "Crate");
    EXPECT_EQ(args.models[0].time, 0.0f);
    const auto& puppet = args.models[1];
    EXPECT_EQ(puppet.name, "Puppet");
    EXPECT_EQ(puppet.position, (std::array<float, 3>{0.5f, 0, 1.5f}));
    EXPECT_EQ(puppet.yaw, 90.0f);
    EXPECT_EQ(puppet.animation, "Puppet_Wave");
    // A percentage is stored as written, 50 and not 0.5, so timeIsShare must be read before the
    // number is used.
    EXPECT_EQ(puppet.time, 50.0f);
    EXPECT_TRUE(puppet.timeIsShare);
    EXPECT_EQ(args.models[2].time, 2.0f);
    EXPECT_EQ(args.models[2].position, (std::array<float, 3>{-1, 0, 0}));
    EXPECT_FALSE(args.models[3].timeIsShare);
    EXPECT_FLOAT_EQ(args.models[3].time, 0.5f);
}

// Each parameter is one whole command line.
class SceneArgsRefused : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(SceneArgsRefused, WithAMessage) {
    SSceneArgs args;
    std::string error;
    EXPECT_FALSE(ParseSceneArgs(GetParam(), args, error));
    // A refusal must also explain itself, since the caller has only this text to show.
    EXPECT_FALSE(error.empty());
}

// Among the refused lines are an unknown option, one without its value, zero frames, a negative
// time, and places with two or five numbers where three or four are needed. Names that climb out
// with two dots are refused for models and animations alike.
INSTANTIATE_TEST_SUITE_P(
    Lines, SceneArgsRefused,
    testing::Values(std::vector<std::string>{}, std::vector<std::string>{"--frames", "0", "Crate"},
                    std::vector<std::string>{"--size", "640", "Crate"}, std::vector<std::string>{"Crate", "--step"},
                    std::vector<std::string>{"--zoom", "2", "Crate"}, std::vector<std::string>{"..\\Crate"},
                    std::vector<std::string>{"Crate@1,2"}, std::vector<std::string>{"Crate+-1"},
                    std::vector<std::string>{"Puppet:..\\x"}, std::vector<std::string>{"Crate@1,2,3,4,5"},
                    std::vector<std::string>{"--grab", "", "Crate"}));

TEST(SceneArgs, GrabNamesTheLastFramesFile) {
    SSceneArgs args;
    std::string error;
    // Empty means that no file was asked for, which is why an empty name after --grab is refused
    // above.
    EXPECT_TRUE(args.grab.empty());
    ASSERT_TRUE(ParseSceneArgs({"--grab", "shot.bmp", "Crate"}, args, error)) << error;
    EXPECT_EQ(args.grab, "shot.bmp");
}

TEST(SceneArgs, ForceFFPIsASwitchWithoutAValue) {
    SSceneArgs args;
    std::string error;
    EXPECT_FALSE(args.forceFFP);
    // Crate directly after the switch must still be read as a model, not as its value. The size
    // that follows shows that options may also come after models.
    ASSERT_TRUE(ParseSceneArgs({"--force-ffp", "Crate", "--size", "64x64"}, args, error)) << error;
    EXPECT_TRUE(args.forceFFP);
    ASSERT_EQ(args.models.size(), 1u);
    EXPECT_EQ(args.width, 64);
}

}  // namespace
