/*
 * Draws one picture from a DDS, a PNG and a BMP file through the Direct3D 9 driver on the OpenGL
 * back end and compares the presented frames. The test writes the three files to the temporary
 * folder, reads each into a texture, and Draw renders it on a quad of the texture's own size and
 * reads the frame back. The PNG frame is compared with the source picture and then serves as the
 * reference for the other two. Start must succeed first; otherwise the test is skipped.
 */
#include "ImageFiles.h"

#include "platform/devices/d3d9/recording/Device.h"
#include "render/core/RwImage.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Im2D.h"
#include "render/core/d3d9/RwD3D9RenderState.h"
#include "render/world/images/RtBMPImage.h"
#include "render/world/images/RtDDSTextureRead.h"
#include "render/world/images/RtPNGImage.h"
#include "support/Image.h"
#include "tools/qntexture/DdsWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ImageTest {
namespace {

using namespace D3D9;

// Side of both the picture and the quad, so one texel covers one pixel. It fits the 64 x 48 window
// that Start creates.
constexpr int32_t Side = 32;
// Within DXT1 precision: 5-6-5 end points and colours interpolated in thirds.
constexpr int DxtTolerance = 16;

// Render states are passed as a void pointer; a number travels in the pointer value itself and is
// not an address.
void* Word(uint32_t value) {
    return reinterpret_cast<void*>(uintptr_t(value));
}

RwIm2DVertex Vertex(float x, float y, float u, float v) {
    return RwIm2DVertex{x, y, 0.5f, 1.0f, 0xFFFFFFFF, u, v};
}

class TextureFilesOpenGl : public DeviceEngine {
protected:
    void SetUp() override {
        // Start copies this setting for the device creation, so it has to be set before the call.
        backEnd = BackEnd::OpenGL;
        if (!Start())
            GTEST_SKIP() << "no OpenGL 4.5 through EGL (Mesa llvmpipe)";
    }

    // The texture made from an image file read by `read`.
    RwTexture* FromImage(RwImageCallBackRead read, const char* name) {
        RwImage* image = read(name);
        if (!image)
            return nullptr;
        int32_t width = 0;
        int32_t height = 0;
        int32_t depth = 0;
        int32_t format = 0;
        RwImageFindRasterFormat(image, rwRASTERTYPETEXTURE, &width, &height, &depth, &format);
        RwRaster* raster = RwRasterCreate(width, height, depth, format);
        // The image is destroyed whether or not a raster was made; without one the result is null.
        if (raster)
            RwRasterSetFromImage(raster, image);
        RwImageDestroy(image);
        return raster ? RwTextureCreate(raster) : nullptr;
    }

    // The texture drawn 1:1 into the top-left 32 x 32 pixels, sampled nearest.
    QNTest::Image Draw(RwTexture* texture) {
        EXPECT_TRUE(RwD3D9BeginScene());
        RwD3D9GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        // With depth test and culling off, neither old depth values nor the winding of the
        // triangles can hide the quad.
        RwD3D9RenderStateSet(rwRENDERSTATEZTESTENABLE, Word(0));
        RwD3D9RenderStateSet(rwRENDERSTATECULLMODE, Word(D3DCULL_NONE));
        RwD3D9RenderStateSet(rwRENDERSTATETEXTURERASTER, texture->raster);
        RwD3D9RenderStateSet(rwRENDERSTATETEXTUREFILTER, Word(1));
        RwIm2DVertex quad[4] = {Vertex(0, 0, 0, 0), Vertex(Side, 0, 1, 0), Vertex(0, Side, 0, 1),
                                Vertex(Side, Side, 1, 1)};
        // The corners are top left, top right, bottom left and bottom right; the two triangles
        // share the diagonal between corners 1 and 2.
        uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        EXPECT_TRUE(RwD3D9Im2DRenderIndexedPrimitive(3, quad, 4, indices, 6));
        // Unbinds the raster, as the test destroys the texture later.
        RwD3D9RenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
        // The frame has to be presented first, because the read below fetches the presented one.
        EXPECT_TRUE(RwD3D9RasterShowRaster(nullptr, nullptr, 0));
        QNTest::Image frame;
        EXPECT_TRUE(RecordingDevice(RwD3D9GetDevice())->ReadPresentedFrame(frame.rgba, frame.width, frame.height));
        return Crop(frame);
    }

    static QNTest::Image Crop(const QNTest::Image& frame) {
        QNTest::Image quad;
        quad.width = quad.height = Side;
        // Copies the first 32 pixels of each row, 128 bytes, so the frame must be at least that
        // wide.
        for (uint32_t y = 0; y < Side && y < frame.height; ++y)
            quad.rgba.insert(quad.rgba.end(), frame.At(0, y), frame.At(0, y) + 4 * Side);
        return quad;
    }
};

TEST_F(TextureFilesOpenGl, TheCrateAsDxt1PngAndBmpDrawsTheSamePixels) {
    const QNTexture::Picture crate = QNTexture::Crate(Side);
    files.Write("crate.dds", QNTexture::WriteDds(crate, QNTexture::DdsFormat::Dxt1));
    RwImage* image = MakeImage(Side, Side, 32);
    // Copied row by row, since the image's stride need not equal the picture's 128 bytes per row.
    for (int32_t y = 0; y < Side; ++y)
        std::memcpy(image->pixels + y * image->stride, crate.At(0, uint32_t(y)), 4 * Side);
    ASSERT_TRUE(RtPNGImageWrite(image, "crate.png"));
    ASSERT_TRUE(RtBMPImageWrite(image, "crate.bmp"));
    RwImageDestroy(image);
    RwImageSetPath("");
    // The DDS reader gets the name without its extension, while the image readers take the full
    // file name.
    RwTexture* dds = RtDDSTextureRead("crate", nullptr);
    RwTexture* png = FromImage(RtPNGImageRead, "crate.png");
    RwTexture* bmp = FromImage(RtBMPImageRead, "crate.bmp");
    ASSERT_TRUE(dds && png && bmp);
    const QNTest::Image fromPng = Draw(png);
    QNTest::Image expected;
    expected.width = expected.height = Side;
    expected.rgba = crate.rgba;
    // PNG and BMP keep the pixels exactly, so their tolerance is 0; DXT1 is lossy and gets
    // DxtTolerance.
    EXPECT_TRUE(QNTest::ImagesMatch(fromPng, expected, 0, "CratePng"));
    EXPECT_TRUE(QNTest::ImagesMatch(Draw(bmp), fromPng, 0, "CrateBmp"));
    EXPECT_TRUE(QNTest::ImagesMatch(Draw(dds), fromPng, DxtTolerance, "CrateDds"));
    RwTextureDestroy(dds);
    RwTextureDestroy(png);
    RwTextureDestroy(bmp);
}

}  // namespace
}  // namespace ImageTest
