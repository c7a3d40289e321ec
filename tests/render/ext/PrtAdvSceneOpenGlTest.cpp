// The "Fountain" sample after one second, drawn by the scene viewer from the
// game tree's data on the OpenGL back end: water thrown up from its ring
// shows against the clear colour, the frame matches its golden picture
// (tests/data/render/ext/fountain.png; QN_WRITE_GOLDEN=1 rewrites it), and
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

const uint8_t Clear[3] = {64, 80, 112};

// One run of sceneview; its first frame, and the file's bytes in `file`.
Image RunFountain(std::string& file) {
    QNTest::TempDir frames;
    setenv("QN_D3D9_BACKEND", "opengl", 1);
    setenv("QN_D3D9_FRAME_DUMP", frames.Path().c_str(), 1);
    const std::vector<std::string> args = {"--force-ffp", "--data", (QNTest::GameDir() / "base" / "data.qna").string(),
                                           "--size", "320x240", "--clear", "64,80,112", "Fountain+1"};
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

TEST(PrtAdvSceneOpenGl, TheFountainAfterOneSecondMatchesItsGoldenAndRepeatsExactly) {
    std::string file;
    const Image frame = RunFountain(file);
    ASSERT_EQ(frame.width, 320u);
    ASSERT_EQ(frame.height, 240u);
    // The corners show the clear colour; around the ring, pale blue drops.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(frame.At(2, 2)[c], Clear[c]);
    int drops = 0;
    for (uint32_t y = 60; y < 230; ++y)
        for (uint32_t x = 40; x < 280; ++x) {
            const uint8_t* p = frame.At(x, y);
            drops += p[2] >= p[0] && p[0] + p[1] + p[2] > Clear[0] + Clear[1] + Clear[2] + 150;
        }
    EXPECT_GT(drops, 300) << "pixels of water";

    const std::filesystem::path golden = QNTest::TestDataDir() / "render" / "ext" / "fountain.png";
    if (std::getenv("QN_WRITE_GOLDEN"))
        ASSERT_TRUE(QNTest::WritePng(golden, frame));
    Image expected;
    ASSERT_TRUE(QNTest::ReadPng(golden, expected)) << golden;
    EXPECT_TRUE(QNTest::ImagesMatch(frame, expected, 2, "Fountain"));

    std::string again;
    RunFountain(again);
    EXPECT_TRUE(file == again) << "a second run wrote another file";
}

}  // namespace
