// The game world through the program: headless Greenvale on the OpenGL
// device, the user script skipping the opening flight and putting the camera
// on player 1's village. The dumped frames show the village's buildings,
// trees and units standing on the ground under the sky, and match the golden
// frame.
#include "Main/PictureRun.h"

#include <gtest/gtest.h>

namespace {

TEST(GameDisplayRunOpenGl, TheVillagesEntitiesAreDrawnAsInTheGoldenFrame) {
    // The map's opening flight is cancelled as soon as it starts, so that the
    // camera handler, not the cutscene, places the camera.
    QNTest::CPictureRun run(QNTest::GreenvaleViewScript({.lookX = 1300, .lookY = 5600}));
    ASSERT_NO_FATAL_FAILURE(run.Run({"-MAP:Greenvale", "-TICKRATE:50"}, 5));
    const QNTest::Image frame = run.FrameFromEnd(0);
    ASSERT_EQ(frame.width, 1024u);
    ASSERT_EQ(frame.height, 768u);
    // The sky fills the corner above the village: opaque and blue.
    const uint8_t* corner = frame.At(0, 0);
    EXPECT_EQ(corner[3], 255);
    EXPECT_GT(corner[2], corner[0]) << "the sky is blue, not the clear colour";
    EXPECT_GT(QNTest::DrawnShare(frame), 0.05);
    QNTest::MatchesGolden(frame, "greenvale_entities");
}

}  // namespace
