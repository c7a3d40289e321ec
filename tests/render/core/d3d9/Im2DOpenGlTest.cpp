/*
 * Draws one small 2D frame through the Im2D calls on the OpenGL back end and checks the pixels it
 * presents. The set-up registers an image reader that builds a checker in memory and a file
 * service that finds any name, so reading a texture needs no image on disk. Each frame sets its
 * own render states, draws textured and then plain shapes, presents, and is read back. Two such
 * frames are compared with each other, single pixels with worked values, and the first frame with
 * a stored PNG.
 */
#include "DriverFixture.h"

#include "render/core/RwImage.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/RwWorldServices.h"
#include "render/core/d3d9/RwD3D9Im2D.h"
#include "render/core/d3d9/RwD3D9RenderState.h"
#include "support/Image.h"
#include "support/Paths.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>

namespace {

using namespace D3D9;
using RenderTest::DriverFixture;

constexpr int32_t Width = 64;
constexpr int32_t Height = 48;
constexpr D3DCOLOR Clear = 0xFF203040;

// An 8 × 8 checker of two colours whose top-left quarter has alpha 0.
RwImage* ReadChecker(const char*) {
    RwImage* image = RwImageCreate(8, 8, 32);
    if (!image || !RwImageAllocatePixels(image))
        return image;
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            uint8_t* texel = image->pixels + y * image->stride + 4 * x;
            // Cells are 2 × 2 texels: texel (5, 5) gives 2 + 2, even and so dark, while texel (2,
            // 0) gives 1 + 0 and is light.
            const bool light = ((x / 2 + y / 2) & 1) != 0;
            texel[0] = light ? 240 : 40;
            texel[1] = light ? 200 : 120;
            texel[2] = light ? 80 : 220;
            texel[3] = (x < 4 && y < 4) ? 0 : 255;
        }
    return image;
}

RwIm2DVertex Vertex(float x, float y, D3DCOLOR colour, float u = 0, float v = 0) {
    return RwIm2DVertex{x, y, 0.5f, 1.0f, colour, u, v};
}

void* Word(uint32_t value) {
    return reinterpret_cast<void*>(uintptr_t(value));
}

class Im2DOpenGl : public DriverFixture {
protected:
    void SetUp() override {
        backEnd = BackEnd::OpenGL;
        ASSERT_TRUE(Open(Width, Height));
        if (!Start())
            GTEST_SKIP() << "no OpenGL 4.5 through EGL (Mesa llvmpipe)";
        ASSERT_TRUE(RwImageRegisterImageFormat("chk", ReadChecker, nullptr));
        // Static because the service is registered by address, which must stay valid after SetUp
        // returns.
        static const RwFileSystemService files = [] {
            RwFileSystemService service{};
            service.fileExists = [](const char*) -> RwBool { return 1; };
            return service;
        }();
        RwSetFileSystemService(&files);
    }
    void TearDown() override { RwSetFileSystemService(nullptr); }

    // The textured quad (nearest texels, alpha test), a red line and a fan; the presented frame.
    QNTest::Image DrawFrame(RwTexture* texture) {
        QNTest::Image frame;
        EXPECT_TRUE(RwD3D9BeginScene());
        RwD3D9GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, Clear, 1.0f, 0);
        // Every vertex has depth 0.5, so with the depth test off the drawing order alone decides
        // what is on top.
        RwD3D9RenderStateSet(rwRENDERSTATEZTESTENABLE, Word(0));
        RwD3D9RenderStateSet(rwRENDERSTATECULLMODE, Word(D3DCULL_NONE));
        RwD3D9RenderStateSet(rwRENDERSTATETEXTURERASTER, texture->raster);
        RwD3D9RenderStateSet(rwRENDERSTATETEXTUREFILTER, Word(1));
        // Greater than 0 rejects exactly the texels of alpha 0, since the tint's own alpha is
        // full.
        RwD3D9RenderStateSet(rwRENDERSTATEALPHATESTFUNCTION, Word(D3DCMP_GREATER));
        RwD3D9RenderStateSet(rwRENDERSTATEALPHATESTFUNCTIONREF, Word(0));
        // A quad over 32 × 32 pixels, tinted by a modulating vertex colour.
        const D3DCOLOR tint = 0xFFFF8080;
        // Eight texels over 32 pixels make each texel 4 × 4 pixels: pixel 10 falls in texel (10 -
        // 4) / 4 = 1, which is hidden, and pixel 26 in texel 5.
        RwIm2DVertex quad[4] = {Vertex(4, 4, tint, 0, 0), Vertex(36, 4, tint, 1, 0), Vertex(4, 36, tint, 0, 1),
                                Vertex(36, 36, tint, 1, 1)};
        uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        EXPECT_TRUE(RwD3D9Im2DRenderIndexedPrimitive(3, quad, 4, indices, 6));
        // The line and the fan show their vertex colours alone, so the texture and the alpha test
        // go first.
        RwD3D9RenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
        RwD3D9RenderStateSet(rwRENDERSTATEALPHATESTFUNCTION, Word(D3DCMP_ALWAYS));
        RwIm2DVertex line[2] = {Vertex(2, 44, 0xFFFF0000), Vertex(60, 40, 0xFFFF0000)};
        EXPECT_TRUE(RwD3D9Im2DRenderLine(line, 2, 0, 1));
        RwIm2DVertex fan[5] = {Vertex(50, 20, 0xFFFFFF00), Vertex(50, 4, 0xFF00FF00), Vertex(62, 14, 0xFF00FFFF),
                               Vertex(58, 32, 0xFF0000FF), Vertex(42, 30, 0xFFFF00FF)};
        EXPECT_TRUE(RwD3D9Im2DRenderPrimitive(5, fan, 5));
        EXPECT_TRUE(RwD3D9RasterShowRaster(nullptr, nullptr, 0));
        EXPECT_TRUE(Recording().ReadPresentedFrame(frame.rgba, frame.width, frame.height));
        return frame;
    }
};

TEST_F(Im2DOpenGl, ATexturedQuadALineAndAFanMatchTheirImage) {
    RwTexture* texture = RwTextureRead("checker", nullptr);
    ASSERT_NE(texture, nullptr);
    const QNTest::Image first = DrawFrame(texture);
    const QNTest::Image second = DrawFrame(texture);
    // Destroyed before the first ASSERT below, which would leave the function and skip it.
    RwTextureDestroy(texture);
    ASSERT_EQ(first.width, uint32_t(Width));
    ASSERT_EQ(first.height, uint32_t(Height));
    EXPECT_TRUE(QNTest::ImagesMatch(second, first, 0, "Im2DFrameTwice"));
    // Texels of alpha 0 leave the clear colour; the others are the texel times the tint.
    const uint8_t* hidden = first.At(10, 10);
    EXPECT_EQ(hidden[0], 0x20);
    EXPECT_EQ(hidden[1], 0x30);
    EXPECT_EQ(hidden[2], 0x40);
    const uint8_t* dark = first.At(26, 26);  // texel (5, 5): dark
    // The tint keeps red and scales green and blue by 128 / 255: 120 becomes 60 and 220 becomes
    // 110.
    EXPECT_NEAR(dark[0], 40, 2);
    EXPECT_NEAR(dark[1], 120 * 128 / 255, 2);
    EXPECT_NEAR(dark[2], 220 * 128 / 255, 2);
    // The line falls from y 44 to 40 over x 2 to 60, so halfway, at x 31, it is at y 42.
    const uint8_t* red = first.At(31, 42);
    EXPECT_EQ(red[0], 255);
    EXPECT_EQ(red[1], 0);
    const std::filesystem::path golden = QNTest::TestDataDir() / "render" / "core" / "d3d9" / "im2d_frame.png";
    // When the variable is set the golden is written before it is read, so the comparison below
    // then runs against this very frame.
    if (std::getenv("QN_WRITE_GOLDEN")) {
        std::filesystem::create_directories(golden.parent_path());
        ASSERT_TRUE(QNTest::WritePng(golden, first));
    }
    QNTest::Image expected;
    ASSERT_TRUE(QNTest::ReadPng(golden, expected)) << golden;
    EXPECT_TRUE(QNTest::ImagesMatch(first, expected, 2, "Im2DFrame"));
}

}  // namespace
