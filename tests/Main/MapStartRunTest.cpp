// The sample maps as a player starts them, without a user script, headless on
// the OpenGL device: at game second 15 (Greenvale's opening flight is over)
// the camera looks at the player's village, which fills the frame as in the
// golden frame, and the log names no texture the data lack.
#include "Main/PictureRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct MapStart {
    const char* map;
    const char* golden;
};

class MapStartRunOpenGl : public testing::TestWithParam<MapStart> {};

TEST_P(MapStartRunOpenGl, TheCameraLooksAtThePlayersVillage) {
    const MapStart& start = GetParam();
    QNTest::CPictureRun run("");
    // Five frames a second of game time: 75 frames up to second 15.
    ASSERT_NO_FATAL_FAILURE(run.Run({std::string("-MAP:") + start.map, "-TICKRATE:5"}, 150));
    const std::string log = run.Log();
    EXPECT_EQ(log.find("not found"), std::string::npos) << log;
    const QNTest::Image frame = run.FrameFromEnd(0);
    ASSERT_EQ(frame.width, 1024u);
    ASSERT_EQ(frame.height, 768u);
    // Land, village and sky: nothing of the frame is left empty.
    EXPECT_GT(QNTest::DrawnShare(frame), 0.99);
    QNTest::MatchesGolden(frame, start.golden);
}

INSTANTIATE_TEST_SUITE_P(Maps, MapStartRunOpenGl,
                         testing::Values(MapStart{"Greenvale", "greenvale_start"}, MapStart{"Meadow", "meadow_start"}),
                         [](const auto& info) { return std::string(info.param.map); });

}  // namespace
