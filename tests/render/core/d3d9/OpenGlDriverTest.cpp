#include "DriverFixture.h"

#include "support/Image.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <string>

namespace {

using namespace D3D9;
using RenderTest::DriverFixture;

constexpr D3DCOLOR Colour = 0xFF3366CC;

class OpenGlDriver : public DriverFixture {
protected:
    void SetUp() override {
        backEnd = BackEnd::OpenGL;
        setenv("QN_D3D9_FRAME_DUMP", m_frames.Path().c_str(), 1);
    }
    void TearDown() override { unsetenv("QN_D3D9_FRAME_DUMP"); }

    QNTest::TempDir m_frames;
};

TEST_F(OpenGlDriver, ThreePresentsOfAClearedBackBufferDumpThreeFrames) {
    ASSERT_TRUE(Open(32, 24));
    if (!Start())
        GTEST_SKIP() << "no OpenGL 4.5 through EGL (Mesa llvmpipe)";
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(RwD3D9BeginScene());
        ASSERT_EQ(RwD3D9GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, Colour, 1.0f, 0), D3D_OK);
        ASSERT_TRUE(RwD3D9RasterShowRaster(nullptr, nullptr, 0));
    }
    for (int frame = 0; frame < 3; ++frame) {
        QNTest::Image image;
        const std::string name = "frame_00000" + std::to_string(frame) + ".png";
        ASSERT_TRUE(QNTest::ReadPng(m_frames.Path() / name, image)) << name;
        ASSERT_EQ(image.width, 32u);
        ASSERT_EQ(image.height, 24u);
        for (uint32_t y = 0; y < image.height; y += 7) {
            for (uint32_t x = 0; x < image.width; x += 5) {
                const uint8_t* pixel = image.At(x, y);
                EXPECT_EQ(pixel[0], 0x33);
                EXPECT_EQ(pixel[1], 0x66);
                EXPECT_EQ(pixel[2], 0xCC);
            }
        }
    }
    EXPECT_FALSE(std::filesystem::exists(m_frames.Path() / "frame_000003.png"));
}

}  // namespace
