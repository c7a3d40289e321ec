// The scene viewer's grab of its last frame on the OpenGL back end: with the
// identity gamma ramp of a start without gamma, the bitmap holds the colours
// of the frame the back end dumps when it is presented.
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

uint32_t Word(const std::string& bytes, size_t at, size_t size) {
    uint32_t value = 0;
    for (size_t i = 0; i < size; ++i)
        value |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
    return value;
}

// A 24-bit bitmap as the engine's writer makes it: rows bottom first, blue, green, red.
bool ReadBitmap24(const std::filesystem::path& path, Image& image) {
    const std::string bytes = QNTest::ReadFile(path);
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || Word(bytes, 28, 2) != 24)
        return false;
    image.width = Word(bytes, 18, 4);
    image.height = Word(bytes, 22, 4);
    const size_t offset = Word(bytes, 10, 4);
    const size_t row = (size_t(image.width) * 3 + 3) & ~size_t(3);
    if (image.width == 0 || image.height == 0 || image.width > 4096 || image.height > 4096 ||
        bytes.size() < offset + row * image.height)
        return false;
    image.rgba.assign(size_t(image.width) * image.height * 4, 255);
    for (uint32_t y = 0; y < image.height; ++y) {
        const char* source = bytes.data() + offset + (image.height - 1 - y) * row;
        for (uint32_t x = 0; x < image.width; ++x) {
            uint8_t* pixel = &image.rgba[(size_t(y) * image.width + x) * 4];
            pixel[0] = uint8_t(source[x * 3 + 2]);
            pixel[1] = uint8_t(source[x * 3 + 1]);
            pixel[2] = uint8_t(source[x * 3]);
        }
    }
    return true;
}

TEST(SceneGrabOpenGl, TheGrabbedBitmapEqualsTheDumpedFrame) {
    QNTest::TempDir frames;
    QNTest::TempDir out;
    const std::filesystem::path grab = out.Path() / "last.bmp";
    setenv("QN_D3D9_BACKEND", "opengl", 1);
    setenv("QN_D3D9_FRAME_DUMP", frames.Path().c_str(), 1);
    const int result = QNSceneView::SceneViewMain(
        {"--force-ffp", "--data", (QNTest::GameDir() / "base" / "data.qna").string(), "--size", "160x120",
         "--frames", "2", "--grab", grab.string(), "Crate@0.6,0,0,-20", "Puppet@-0.6,0,0.5:Puppet_Wave+50%"});
    unsetenv("QN_D3D9_FRAME_DUMP");
    unsetenv("QN_D3D9_BACKEND");
    ASSERT_EQ(result, 0);

    Image dumped;
    ASSERT_TRUE(QNTest::ReadPng(frames.Path() / "frame_000001.png", dumped));
    Image grabbed;
    ASSERT_TRUE(ReadBitmap24(grab, grabbed)) << grab;
    // The bitmap keeps no alpha; the dump's alpha is not compared.
    for (size_t i = 3; i < dumped.rgba.size(); i += 4)
        dumped.rgba[i] = 255;
    EXPECT_TRUE(QNTest::ImagesMatch(grabbed, dumped, 0, "SceneGrabOpenGl"));
}

}  // namespace
