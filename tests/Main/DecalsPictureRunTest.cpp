// Marks on the ground through the program: headless Greenvale on the OpenGL
// device, the user script skipping the opening flight and putting the camera
// between player 1's headquarters and the wood north of it. The dumped frame
// shows the buildings' ground decals, the trees' doodads lit as the terrain
// under them and the players' colours, and matches the golden frame.
#include "Main/PictureRun.h"

#include <gtest/gtest.h>

namespace {

TEST(DecalsPictureRunOpenGl, GroundDecalsDoodadsAndColoursAreDrawnAsInTheGoldenFrame) {
    QNTest::CPictureRun run(QNTest::GreenvaleViewScript({.lookX = 2300, .lookY = 6400}));
    ASSERT_NO_FATAL_FAILURE(run.Run({"-MAP:Greenvale", "-TICKRATE:50"}, 5));
    const QNTest::Image frame = run.FrameFromEnd(0);
    ASSERT_EQ(frame.width, 1024u);
    ASSERT_EQ(frame.height, 768u);
    QNTest::MatchesGolden(frame, "greenvale_decals");
}

}  // namespace
