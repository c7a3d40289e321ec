// The game world through the program: headless Greenvale on the OpenGL
// device at 1024 x 768 and at 1280 x 1024, the user script skipping the
// opening flight and putting the camera on player 1's village, with ForceFFP
// (the device offers shaders). The dumped frames show the village's
// buildings, trees and units standing on the ground under the sky, and match
// the golden frame of their size.
#include "Main/PictureRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Screen {
    const char* golden;
    const char* resolution;  // empty: the options' default, 1024 x 768 x 32
    uint32_t width, height;
};

class GameDisplayRunOpenGl : public testing::TestWithParam<Screen> {};

TEST_P(GameDisplayRunOpenGl, TheVillagesEntitiesAreDrawnAsInTheGoldenFrame) {
    const Screen& screen = GetParam();
    // The map's opening flight is cancelled as soon as it starts, so that the
    // camera handler, not the cutscene, places the camera.
    QNTest::CPictureRun run(QNTest::GreenvaleViewScript({.lookX = 1300, .lookY = 5600}));
    if (screen.resolution[0])
        run.SetDefaultResolution(screen.resolution);
    ASSERT_NO_FATAL_FAILURE(run.Run({"-MAP:Greenvale", "-TICKRATE:50"}, 5));
    // The device offers shaders; the picture runs keep the fixed-function path through the registry.
    EXPECT_NE(run.Log().find("Using FFP effect pipeline, because ForceFFP is set.\r\n"), std::string::npos)
        << run.Log();
    const QNTest::Image frame = run.FrameFromEnd(0);
    ASSERT_EQ(frame.width, screen.width);
    ASSERT_EQ(frame.height, screen.height);
    // The sky fills the corner above the village: opaque and blue.
    const uint8_t* corner = frame.At(0, 0);
    EXPECT_EQ(corner[3], 255);
    EXPECT_GT(corner[2], corner[0]) << "the sky is blue, not the clear colour";
    EXPECT_GT(QNTest::DrawnShare(frame), 0.05);
    QNTest::MatchesGolden(frame, screen.golden);
}

INSTANTIATE_TEST_SUITE_P(Screens, GameDisplayRunOpenGl,
                         testing::Values(Screen{"greenvale_entities", "", 1024, 768},
                                         Screen{"greenvale_entities_1280x1024", "1280 x 1024", 1280, 1024}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
