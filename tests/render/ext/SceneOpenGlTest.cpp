// The scene viewer draws the sample models from the game tree's data on the
// OpenGL back end: a crate, the puppet halfway through its wave, smoke after
// two seconds and the banner after half a second, against a golden picture;
// the same arguments give the same file.
#include "support/Image.h"
#include "support/Paths.h"
#include "support/TempDir.h"
#include "tools/sceneview/SceneView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using QNTest::Image;

constexpr int Width = 320;
constexpr int Height = 240;
const uint8_t Clear[3] = {64, 80, 112};

// One run of sceneview over the game tree's data archive; its first frame.
Image RunScene(const std::string& banner, std::string& file) {
    QNTest::TempDir frames;
    setenv("QN_D3D9_BACKEND", "opengl", 1);
    setenv("QN_D3D9_FRAME_DUMP", frames.Path().c_str(), 1);
    const std::vector<std::string> args = {
        "--force-ffp", "--data", (QNTest::GameDir() / "base" / "data.qna").string(), "--size", "320x240",
        "--clear", "64,80,112",
        "Crate@1.3,0,0,-20", "Puppet@0,0,0.5:Puppet_Wave+50%", "Smoke@-2.3,0,2.5+2", banner};
    const int result = QNSceneView::SceneViewMain(args);
    unsetenv("QN_D3D9_FRAME_DUMP");
    unsetenv("QN_D3D9_BACKEND");
    EXPECT_EQ(result, 0);
    const std::filesystem::path first = frames.Path() / "frame_000000.png";
    file = QNTest::ReadFile(first);
    Image image;
    EXPECT_TRUE(QNTest::ReadPng(first, image)) << first;
    return image;
}

int Brightness(const Image& image, uint32_t x, uint32_t y) {
    const uint8_t* p = image.At(x, y);
    return p[0] + p[1] + p[2];
}

std::string Pixel(const Image& image, uint32_t x, uint32_t y) {
    const uint8_t* p = image.At(x, y);
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

TEST(SceneOpenGl, TheSampleSceneMatchesItsGoldenAndRepeatsExactly) {
    std::string file;
    const Image frame = RunScene("BannerStrip@-0.4,0,2.5+0.5", file);
    ASSERT_EQ(frame.width, uint32_t(Width));
    ASSERT_EQ(frame.height, uint32_t(Height));

    // Where nothing stands, the clear colour.
    for (const auto& [x, y] : {std::pair{4u, 236u}, std::pair{316u, 236u}, std::pair{4u, 4u}})
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(frame.At(x, y)[c], Clear[c]) << x << " " << y;
    // The crate shows the wood of its outer faces: its top and the front turned to the camera.
    for (const auto& [x, y] : {std::pair{75u, 122u}, std::pair{45u, 150u}, std::pair{112u, 150u}}) {
        const uint8_t* wood = frame.At(x, y);
        EXPECT_TRUE(wood[0] > wood[1] && wood[1] > wood[2]) << "wood at " << x << "," << y << ": " << Pixel(frame, x, y);
    }
    // The smoke adds to what lies behind it.
    EXPECT_GT(Brightness(frame, 240, 80), 3 * 112 + 120) << Pixel(frame, 240, 80);

    // The strip's texture moves: half a second scrolls it by a quarter, one
    // whole period of its stripes, so a quarter second earlier they lie between.
    std::string earlier;
    const Image start = RunScene("BannerStrip@-0.4,0,2.5+0.25", earlier);
    int moved = 0;
    for (uint32_t y = 25; y < 60; ++y)
        for (uint32_t x = 125; x < 175; ++x)
            moved += Brightness(frame, x, y) != Brightness(start, x, y);
    EXPECT_GT(moved, 200) << "pixels of the cloth that changed";

    const std::filesystem::path golden = QNTest::TestDataDir() / "render" / "ext" / "scene.png";
    if (std::getenv("QN_WRITE_GOLDEN"))
        ASSERT_TRUE(QNTest::WritePng(golden, frame));
    Image expected;
    ASSERT_TRUE(QNTest::ReadPng(golden, expected)) << golden;
    EXPECT_TRUE(QNTest::ImagesMatch(frame, expected, 2, "Scene"));

    std::string again;
    RunScene("BannerStrip@-0.4,0,2.5+0.5", again);
    EXPECT_TRUE(file == again) << "a second run wrote another file";
}

}  // namespace
