/*
 * Runs clears, locks and renders of camera rasters on the OpenGL back end and checks the resulting
 * pixels. The fixture opens the device and makes one camera raster of its size; without a usable
 * OpenGL the test is skipped. A test puts pixels in by a clear or by Write, and gets them back
 * through Read, which takes a fresh lock. The expected values come from Pattern, so writing and
 * checking share one formula and a seed.
 */
#include "DriverFixture.h"

#include "../ImageHelpers.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9Raster.h"

#include <cstring>
#include <memory>

namespace {

using namespace D3D9;
using RenderTest::DriverFixture;

constexpr int32_t Width = 32;
constexpr int32_t Height = 24;

class D3D9RasterOpenGl : public DriverFixture {
protected:
    void SetUp() override {
        // Has to be chosen before Open and Start, which bring up the device for it.
        backEnd = BackEnd::OpenGL;
        ASSERT_TRUE(Open(Width, Height));
        if (!Start())
            GTEST_SKIP() << "no OpenGL 4.5 through EGL (Mesa llvmpipe)";
        camera = RwRasterCreate(Width, Height, 0, rwRASTERTYPECAMERA);
        ASSERT_NE(camera, nullptr);
        ASSERT_EQ(camera->depth, 32);
    }
    void TearDown() override {
        RwD3D9SetRasterContext(nullptr, nullptr, 0);
        // TearDown also runs after a skip or a failed SetUp, when the camera has not been created
        // and is still null.
        if (camera)
            RwRasterDestroy(camera);
    }

    // The colour bits of every pixel of a read lock.
    std::vector<uint32_t> Read(RwRaster* raster) {
        std::vector<uint32_t> pixels;
        uint8_t* bits = RwRasterLock(raster, 0, rwRASTERLOCKREAD);
        // An empty result marks a refused lock; the callers compare the size first, so it cannot
        // pass as a match.
        if (!bits)
            return pixels;
        for (int32_t y = 0; y < raster->height; ++y)
            for (int32_t x = 0; x < raster->width; ++x) {
                uint32_t value;
                std::memcpy(&value, bits + y * raster->stride + 4 * x, 4);
                // The top byte is masked off, so the comparisons cover red, green and blue and
                // leave alpha out.
                pixels.push_back(value & 0x00FFFFFF);
            }
        RwRasterUnlock(raster);
        return pixels;
    }

    // Writes a pattern through a lock of `mode`.
    bool Write(RwRaster* raster, int32_t mode, uint32_t seed) {
        uint8_t* bits = RwRasterLock(raster, 0, mode);
        if (!bits)
            return false;
        for (int32_t y = 0; y < raster->height; ++y)
            for (int32_t x = 0; x < raster->width; ++x) {
                const uint32_t value = Pattern(x, y, seed);
                std::memcpy(bits + y * raster->stride + 4 * x, &value, 4);
            }
        RwRasterUnlock(raster);
        return true;
    }

    // Columns and rows differ in their own channel, so a shifted or flipped image does not match.
    // For x = 1, y = 2 and seed 0x21, red is 7 + 0x21 = 0x28 and green is 18 = 0x12, giving
    // 0xFF281221. The seed goes unmasked into the low byte and so must stay below 256.
    static uint32_t Pattern(int32_t x, int32_t y, uint32_t seed) {
        return 0xFF000000u | ((uint32_t(x) * 7 + seed) & 0xFF) << 16 | ((uint32_t(y) * 9) & 0xFF) << 8 | seed;
    }

    // Suits rasters of Width by Height only. A failed ASSERT leaves just this helper; the calling
    // test carries on.
    void ExpectPattern(const std::vector<uint32_t>& pixels, uint32_t seed) {
        ASSERT_EQ(pixels.size(), size_t(Width * Height));
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x)
                ASSERT_EQ(pixels[size_t(y * Width + x)], Pattern(x, y, seed) & 0x00FFFFFF) << x << "," << y;
    }

    RwRaster* camera = nullptr;
};

TEST_F(D3D9RasterOpenGl, AReadLockAfterAClearHoldsTheClearColour) {
    RwD3D9SetRasterContext(nullptr, camera, 0);
    ASSERT_TRUE(RwD3D9RasterClear(nullptr, nullptr, int32_t(0xFF3366CC)));
    const std::vector<uint32_t> pixels = Read(camera);
    ASSERT_EQ(pixels.size(), size_t(Width * Height));
    for (uint32_t pixel : pixels)
        ASSERT_EQ(pixel, 0x3366CCu);
}

// The two seeds differ in red and blue, so if the second write reached the device, the very first
// pixel would no longer match 0x21.
TEST_F(D3D9RasterOpenGl, WriteLocksReachTheDeviceAndReadLocksNever) {
    ASSERT_TRUE(Write(camera, rwRASTERLOCKWRITE, 0x21));
    ExpectPattern(Read(camera), 0x21);
    // Changes through a read-only lock stay in the copy.
    ASSERT_TRUE(Write(camera, rwRASTERLOCKREAD, 0x42));
    ExpectPattern(Read(camera), 0x21);
}

TEST_F(D3D9RasterOpenGl, RenderCopiesACameraRasterIntoACameraTexture) {
    // In the back buffer's format: the device's StretchRect converts none.
    RwRaster* texture = RwRasterCreate(Width, Height, 0, rwRASTERTYPECAMERATEXTURE | rwRASTERFORMAT8888);
    ASSERT_NE(texture, nullptr);
    // Destroys the texture on each way out, including an ASSERT that returns early.
    std::unique_ptr<RwRaster, RwBool (*)(RwRaster*)> owner(texture, RwRasterDestroy);
    ASSERT_TRUE(Write(camera, rwRASTERLOCKWRITE, 0x35));
    RwD3D9SetRasterContext(nullptr, texture, 0);
    const int32_t rect[4] = {0, 0, Width, Height};
    const uint64_t before = Log().CountOf(Call::StretchRect);
    ASSERT_TRUE(RwD3D9RasterRender(camera, const_cast<int32_t*>(rect), 0));
    EXPECT_EQ(Log().CountOf(Call::StretchRect), before + 1);
    RwD3D9SetRasterContext(nullptr, nullptr, 0);
    // Reading the texture, not the camera, shows that the pixels arrived as well as that the call
    // was made.
    ExpectPattern(Read(texture), 0x35);
}

}  // namespace
