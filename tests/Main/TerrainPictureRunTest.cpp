// The ground through the program: headless Greenvale on the OpenGL device,
// the user script skipping the opening flight and turning the camera to look
// from the lake shore (grass blending into the sand around the lake) across
// the river's cut to the hill. The dumped frames match the golden frame of
// the terrain detail option: as the game starts it (2, which the
// fixed-function effects draw at 1: every type through the standard
// transition tiles), and at 0 set through the options database and applied by
// "DisplayOptions.Update" (a quarter of the triangles: the hill and the
// river's banks lose their curves).
#include "Main/PictureRun.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

constexpr const char* LowDetail = R"(GDB.SetValue("Config\\Display\\TerrainDetail", 0)
    DisplayOptions.Update())";

struct STerrainCase {
    const char* name;
    bool lowDetail;
};

// The camera looks north-west from the lake's shore towards the hill.
std::string UserScript(const STerrainCase& c) {
    return QNTest::GreenvaleViewScript(
        {.lookX = 6000, .lookY = 6400, .angle = 135, .onStart = c.lowDetail ? LowDetail : ""});
}

// Distinct colours, counted on every fourth pixel of every fourth row.
size_t Colours(const QNTest::Image& image) {
    std::set<uint32_t> colours;
    for (uint32_t y = 0; y < image.height; y += 4)
        for (uint32_t x = 0; x < image.width; x += 4) {
            const uint8_t* p = image.At(x, y);
            colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
    return colours.size();
}

class TerrainPictureRunOpenGl : public testing::TestWithParam<STerrainCase> {};

TEST_P(TerrainPictureRunOpenGl, TheGroundIsDrawnAsInTheGoldenFrame) {
    const STerrainCase& c = GetParam();
    QNTest::CPictureRun run(UserScript(c));
    ASSERT_NO_FATAL_FAILURE(run.Run({"-MAP:Greenvale", "-TICKRATE:50"}, 5));
    const QNTest::Image frame = run.FrameFromEnd(0);
    ASSERT_EQ(frame.width, 1024u);
    ASSERT_EQ(frame.height, 768u);
    // The ground fills the view below the sky, textured and shaded: not one flat colour.
    EXPECT_GT(QNTest::DrawnShare(frame), 0.6);
    EXPECT_GT(Colours(frame), 1000u);
    QNTest::MatchesGolden(frame, c.name);
}

INSTANTIATE_TEST_SUITE_P(Detail, TerrainPictureRunOpenGl,
                         testing::Values(STerrainCase{"greenvale_terrain_q2", false},
                                         STerrainCase{"greenvale_terrain_q0", true}),
                         [](const testing::TestParamInfo<STerrainCase>& info) {
                             return std::string(info.param.lowDetail ? "LowDetail" : "AsStarted");
                         });

}  // namespace
