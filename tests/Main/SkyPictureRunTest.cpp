// The sky and the sunlight through the program: headless Greenvale on the
// OpenGL device, the user script skipping the opening flight and lowering the
// camera over the lake shore until it looks across the valley to the horizon.
// The map script's gfx sets light the valley from the south-west; above the
// land the sky dome shows, pale at the horizon and deeper blue above. The
// frame at the fifth turn matches the golden frame.
#include "Main/PictureRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A low camera: the zoom keeps the angle the script gives it.
std::string CameraScript() {
    return QNTest::GreenvaleViewScript({.lookX = 6000, .lookY = 6400, .angle = 135, .keepZoom = true}) +
           "Camera.ZoomSetAngle(12)\n";
}

// Mean red, green and blue of the rows [y0, y1) across the frame.
struct SMean {
    double r = 0.0, g = 0.0, b = 0.0;
};

SMean MeanOfRows(const QNTest::Image& image, uint32_t y0, uint32_t y1) {
    SMean mean;
    size_t count = 0;
    for (uint32_t y = y0; y < y1 && y < image.height; ++y)
        for (uint32_t x = 0; x < image.width * 3 / 4; ++x) {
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

TEST(SkyPictureRunOpenGl, TheSkyShowsAboveTheSunlitValley) {
    QNTest::CPictureRun run(CameraScript());
    run.Run({"-MAP:Greenvale", "-TICKRATE:50"}, 5);
    ASSERT_FALSE(HasFatalFailure());
    const QNTest::Image frame = run.FrameFromEnd(0);
    ASSERT_EQ(frame.width, 1024u);
    ASSERT_EQ(frame.height, 768u);
    // The top of the frame (below the window buttons) is sky: blue, deeper at
    // the top than near the horizon.
    const SMean top = MeanOfRows(frame, 40, 80);
    const SMean horizon = MeanOfRows(frame, 240, 280);
    EXPECT_GT(top.b, top.r + 40.0) << "the sky is blue";
    EXPECT_GT(top.b, 150.0);
    EXPECT_GT(horizon.r + horizon.g, top.r + top.g) << "paler towards the horizon";
    QNTest::MatchesGolden(frame, "greenvale_sky");
}

}  // namespace
