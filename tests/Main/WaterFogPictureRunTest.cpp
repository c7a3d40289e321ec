// The lake and the fog of war through the program: headless Greenvale on the
// OpenGL device, the user script skipping the opening flight and placing the
// camera. The lake: a tower of player 1 on its west shore explores it, and the
// camera looks across the water, whose blue lies transparent over the sand of
// the lake bed. The fog: the camera looks from player 1's village towards the
// lake; the land nobody of player 1 has seen is darkened. Both frames match
// their golden frames, and the colours of a few boxes tell a missing pass
// apart from a changed picture.
#include "Main/PictureRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The camera looks north in the close view the boxes below are measured in.
std::string LakeScript() {
    return QNTest::GreenvaleViewScript({.lookX = 9700,
                                        .lookY = 9700,
                                        .angle = 0,
                                        .keepZoom = true,
                                        .onStart = "Logic.CreateEntity(Entities.PB_Tower1, 8200, 9700, 0, 1)"});
}

std::string FogScript() {
    return QNTest::GreenvaleViewScript({.lookX = 1300, .lookY = 5600, .angle = 0, .keepZoom = true});
}

// A box of the frame in pixels: left, top, right, bottom (exclusive).
struct SBox {
    uint32_t x0, y0, x1, y1;
};

// Mean red, green and blue of a box.
struct SMean {
    double r = 0.0, g = 0.0, b = 0.0;
    double Luminance() const { return 0.299 * r + 0.587 * g + 0.114 * b; }
};

SMean MeanOf(const QNTest::Image& image, const SBox& box) {
    SMean mean;
    size_t count = 0;
    for (uint32_t y = box.y0; y < box.y1 && y < image.height; ++y)
        for (uint32_t x = box.x0; x < box.x1 && x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            mean.r += p[0];
            mean.g += p[1];
            mean.b += p[2];
            ++count;
        }
    if (count != 0) {
        mean.r /= double(count);
        mean.g /= double(count);
        mean.b /= double(count);
    }
    return mean;
}

std::string Describe(const SMean& m) {
    return "(" + std::to_string(int(m.r)) + ", " + std::to_string(int(m.g)) + ", " + std::to_string(int(m.b)) + ")";
}

// Runs Greenvale for ten turns with the user script; the last frame dumped.
QNTest::Image RunGreenvale(const std::string& script) {
    QNTest::CPictureRun run(script);
    run.Run({"-MAP:Greenvale", "-TICKRATE:50"}, 10);
    return testing::Test::HasFatalFailure() ? QNTest::Image() : run.FrameFromEnd(0);
}

TEST(WaterFogPictureRunOpenGl, TheLakeLiesTransparentBlueOverItsBed) {
    const QNTest::Image frame = RunGreenvale(LakeScript());
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(frame.width, 1024u);
    ASSERT_EQ(frame.height, 768u);
    // The middle of the lake is blue; the sand and grass of the near shore are not.
    const SMean deep = MeanOf(frame, {440, 400, 600, 480});
    const SMean shallow = MeanOf(frame, {480, 585, 560, 595});
    const SMean shore = MeanOf(frame, {440, 640, 600, 700});
    EXPECT_GT(deep.b, deep.r + 40.0) << Describe(deep);
    EXPECT_GT(deep.b, deep.g + 10.0) << Describe(deep);
    EXPECT_LT(shore.b, shore.g) << Describe(shore);
    // Towards the shore the water thins and lets more of the bright sand through.
    EXPECT_GT(shallow.Luminance(), deep.Luminance() + 10.0) << Describe(shallow) << " over " << Describe(deep);
    QNTest::MatchesGolden(frame, "greenvale_lake");
}

TEST(WaterFogPictureRunOpenGl, LandPlayerOneNeverSawIsDarkened) {
    const QNTest::Image frame = RunGreenvale(FogScript());
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(frame.width, 1024u);
    ASSERT_EQ(frame.height, 768u);
    // Grass by the village in front, unexplored land towards the lake behind.
    const SMean seen = MeanOf(frame, {700, 650, 900, 740});
    const SMean unexplored = MeanOf(frame, {700, 140, 800, 160});
    EXPECT_GT(seen.g, 100.0) << Describe(seen);
    EXPECT_LT(unexplored.Luminance(), seen.Luminance() * 0.4) << Describe(unexplored) << " against " << Describe(seen);
    QNTest::MatchesGolden(frame, "greenvale_fog");
}

}  // namespace
