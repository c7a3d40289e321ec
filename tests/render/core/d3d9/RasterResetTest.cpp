#include "DriverFixture.h"

#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9DriverState.h"
#include "render/core/d3d9/RwD3D9NativeRaster.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9RasterExt.h"
#include "render/core/d3d9/RwD3D9Steps.h"

namespace {

using namespace D3D9;
using RenderTest::DriverFixture;

class RasterReset : public DriverFixture {
protected:
    void SetUp() override {
        profile.textureFormats.push_back(D3DFMT_P8);
        ASSERT_TRUE(OpenAndStart());
        Log().Clear();
    }

    bool ResetDevice() {
        Recording().LoseDevice(0);
        return RwD3D9BeginScene() && Log().CountOf(Call::Reset) == 1;
    }
};

TEST_F(RasterReset, DynamicAndCameraTexturesAreMadeAgainAfterAReset) {
    RwRaster* dynamic = RwRasterCreate(16, 16, 0, 0x0504 | RwD3D9RasterDynamic);
    RwRaster* target = RwRasterCreate(32, 32, 0, rwRASTERTYPECAMERATEXTURE | rwRASTERFORMAT8888);
    ASSERT_NE(dynamic, nullptr);
    ASSERT_NE(target, nullptr);
    IDirect3DResource9* before = RwD3D9RasterGetExt(dynamic)->texture;
    ASSERT_NE(before, nullptr);
    ASSERT_TRUE(ResetDevice());
    EXPECT_NE(RwD3D9RasterGetExt(dynamic)->texture, nullptr);
    EXPECT_NE(RwD3D9RasterGetExt(target)->texture, nullptr);
    EXPECT_EQ(dynamic->width, 16);
    uint8_t* pixels = RwRasterLock(dynamic, 0, rwRASTERLOCKWRITE);
    EXPECT_NE(pixels, nullptr);
    RwRasterUnlock(dynamic);
    // The next frame presents.
    const uint64_t presents = Log().CountOf(Call::Present);
    EXPECT_TRUE(RwD3D9RasterShowRaster(nullptr, nullptr, 0));
    EXPECT_EQ(Log().CountOf(Call::Present), presents + 1);
    RwRasterDestroy(dynamic);
    RwRasterDestroy(target);
}

TEST_F(RasterReset, APalettisedTextureKeepsItsTextureAndUploadsItsPaletteAgain) {
    RwRaster* raster = RwRasterCreate(16, 16, 8, rwRASTERTYPETEXTURE | rwRASTERFORMAT888 | rwRASTERFORMATPAL8);
    ASSERT_NE(raster, nullptr);
    IDirect3DResource9* texture = RwD3D9RasterGetExt(raster)->texture;
    ASSERT_TRUE(ResetDevice());
    EXPECT_EQ(RwD3D9RasterGetExt(raster)->texture, texture);
    EXPECT_EQ(Log().CountOf(Call::SetPaletteEntries), 1u);
    RwRasterDestroy(raster);
}

TEST_F(RasterReset, PalettisedTexturesOfADeviceFormatGetTheirPalettesBack) {
    // Managed (texture kept) and dynamic (texture made again): both palettes are uploaded again.
    for (const uint32_t flags : {uint32_t(rwRASTERTYPETEXTURE), uint32_t(rwRASTERTYPETEXTURE | RwD3D9RasterDynamic)}) {
        const uint32_t before = RwD3D9VideoRasterCount();
        RwRaster* raster = RwD3D9RasterCreateWithFormat(16, 16, D3DFMT_P8, flags);
        ASSERT_NE(raster, nullptr);
        ASSERT_NE(RwD3D9RasterGetExt(raster)->palette, nullptr);
        EXPECT_EQ(RwD3D9VideoRasterCount(), before + 1) << flags;
        Log().Clear();
        ASSERT_TRUE(ResetDevice()) << flags;
        EXPECT_EQ(Log().CountOf(Call::SetPaletteEntries), 1u) << flags;
        EXPECT_NE(RwD3D9RasterGetExt(raster)->texture, nullptr) << flags;
        RwRasterDestroy(raster);
        EXPECT_EQ(RwD3D9VideoRasterCount(), before) << flags;
    }
}

TEST_F(RasterReset, ABackBufferCameraRasterScalesWithTheBackBuffer) {
    RwD3D9DriverState& driver = RwD3D9State();
    RwRaster* raster = RwRasterCreate(32, 24, 0, rwRASTERTYPECAMERA);
    ASSERT_NE(raster, nullptr);
    const uint32_t backWidth = driver.present.BackBufferWidth;
    const uint32_t backHeight = driver.present.BackBufferHeight;
    // The back buffer grew to twice the display mode.
    driver.mode.width = backWidth / 2;
    driver.mode.height = backHeight / 2;
    raster->width = int32_t(backWidth / 2);
    raster->height = int32_t(backHeight / 2);
    RwD3D9VideoRastersRelease();
    EXPECT_TRUE(RwD3D9VideoRastersRestore());
    EXPECT_EQ(raster->width, int32_t(backWidth));
    EXPECT_EQ(raster->height, int32_t(backHeight));
    EXPECT_EQ(RwD3D9RasterGetExt(raster)->d3dFormat, driver.present.BackBufferFormat);
    RwRasterDestroy(raster);
}

TEST_F(RasterReset, DestroyedRastersLeaveTheList) {
    const uint32_t before = RwD3D9VideoRasterCount();
    RwRaster* raster = RwRasterCreate(16, 16, 0, 0x0504 | RwD3D9RasterDynamic);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(RwD3D9VideoRasterCount(), before + 1);
    RwRasterDestroy(raster);
    EXPECT_EQ(RwD3D9VideoRasterCount(), before);
    EXPECT_TRUE(ResetDevice());
}

}  // namespace
