// The game on its shader path through the program: headless on the OpenGL
// device, which offers vertex and pixel shaders, without ForceFFP. The log
// says the vertex-shader effect pipeline draws, and the frames match their
// golden frames: Greenvale's village with the shadows of its buildings, trees
// and units on the ground, Meadow's plants and stones drawn in batches, and
// serfs close up, skinned by the vertex shader.
#include "Main/PictureRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ShaderRun {
    const char* name;
    std::string script;
    std::vector<std::string> args;
    int turns;
    const char* golden;
    double drawnShare;  // the share of the frame drawn on at least
};

class ShaderPathRunOpenGl : public testing::TestWithParam<ShaderRun> {};

TEST_P(ShaderPathRunOpenGl, TheVertexShaderPipelineDrawsTheGoldenFrame) {
    const ShaderRun& c = GetParam();
    QNTest::CPictureRun run(c.script);
    run.SetForceFFP(false);
    ASSERT_NO_FATAL_FAILURE(run.Run(c.args, c.turns));
    const std::string log = run.Log();
    EXPECT_NE(log.find("Using VS effect pipeline.\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("not found"), std::string::npos) << log;
    const QNTest::Image frame = run.FrameFromEnd(0);
    ASSERT_EQ(frame.width, 1024u);
    ASSERT_EQ(frame.height, 768u);
    EXPECT_GT(QNTest::DrawnShare(frame), c.drawnShare);
    QNTest::MatchesGolden(frame, c.golden);
}

INSTANTIATE_TEST_SUITE_P(
    Maps, ShaderPathRunOpenGl,
    testing::Values(
        // Player 1's village from above the lake, as the fixed-function golden "greenvale_entities".
        ShaderRun{"GreenvaleVillage", QNTest::GreenvaleViewScript({.lookX = 1300, .lookY = 5600}),
                  {"-MAP:Greenvale", "-TICKRATE:50"}, 5, "greenvale_entities_shaders", 0.5},
        // Meadow as a player starts it: the village among its grass tufts and pebbles.
        ShaderRun{"Meadow", "", {"-MAP:Meadow", "-TICKRATE:5"}, 30, "meadow_start_shaders", 0.99},
        // The serfs of player 1's village 600 units below the camera.
        ShaderRun{"GreenvaleSerfs", "LookX, LookY = 2700, 5100\n" + QNTest::FixedCameraScript(600),
                  {"-MAP:Greenvale", "-TICKRATE:50"}, 5, "greenvale_serfs_shaders", 0.99}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
