/*
 * Makes rasters straight from D3D9 device formats, asks which raster format the driver selects
 * when a device lacks the wanted one, and turns rasters into plain textures. A test first edits
 * the device profile, then calls OpenWith, which adds further formats and starts the driver;
 * changes to the driver state come after that. The results are read from the raster, from its D3D9
 * extension record and from the description of the texture's top level.
 */
#include "DriverFixture.h"

#include "../ImageHelpers.h"
#include "render/core/RwError.h"
#include "render/core/RwImage.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9DriverState.h"
#include "render/core/d3d9/RwD3D9ImageConvert.h"
#include "render/core/d3d9/RwD3D9NativeRaster.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9RasterExt.h"
#include "render/core/d3d9/RwD3D9Steps.h"

#include <algorithm>

namespace {

using namespace D3D9;
using RenderTest::DriverFixture;
using RenderTest::MakeImage;
using RenderTest::TakeError;

class D3D9NativeRaster : public DriverFixture {
protected:
    // The extra formats are added to those the profile already lists, not put in their place.
    // There is no SetUp, so a test can still change the profile before this call opens the device.
    void OpenWith(std::vector<D3DFORMAT> extraTextures, std::vector<D3DFORMAT> extraTargets = {}) {
        profile.textureFormats.insert(profile.textureFormats.end(), extraTextures.begin(), extraTextures.end());
        profile.renderTargetFormats.insert(profile.renderTargetFormats.end(), extraTargets.begin(),
                                           extraTargets.end());
        ASSERT_TRUE(Open(64, 48) && Start());
        TakeError();
    }

    // The cast holds only for rasters whose device object is a 2D texture; a z-buffer raster keeps
    // a surface in the same field.
    static D3DSURFACE_DESC LevelDesc(RwRaster* raster) {
        D3DSURFACE_DESC desc{};
        static_cast<IDirect3DTexture9*>(RwD3D9RasterGetExt(raster)->texture)->GetLevelDesc(0, &desc);
        return desc;
    }
};

TEST_F(D3D9NativeRaster, DeviceFormatsGiveTheirDepthAlphaAndCode) {
    OpenWith({D3DFMT_A8B8G8R8, D3DFMT_P8});
    // code is the raster format that stands for the device format, or 0 where there is none:
    // A8B8G8R8 still has depth 32 and alpha. The compressed formats report depth 16 and borrow a
    // 16-bit code, 0x0200 without alpha and 0x0300 with it, so only the high half of automipmap
    // tells DXT1 from R5G6B5.
    const struct {
        D3DFORMAT format;
        int32_t depth;
        uint8_t alpha;
        int32_t code;
        bool compressed;
    } rows[] = {
        {D3DFMT_DXT1, 16, 0, 0x0200, true},     {D3DFMT_DXT5, 16, 1, 0x0300, true},
        {D3DFMT_A8B8G8R8, 32, 1, 0x0000, false}, {D3DFMT_R5G6B5, 16, 0, 0x0200, false},
        {D3DFMT_A8R8G8B8, 32, 1, 0x0500, false},
    };
    for (const auto& row : rows) {
        RwRaster* raster = RwD3D9RasterCreateWithFormat(16, 16, row.format, rwRASTERTYPETEXTURE);
        ASSERT_NE(raster, nullptr) << row.format;
        RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
        EXPECT_EQ(raster->depth, row.depth) << row.format;
        EXPECT_EQ(ext->alpha, row.alpha) << row.format;
        EXPECT_EQ(RwRasterGetFormat(raster) & 0x0F00, row.code) << row.format;
        EXPECT_EQ((ext->automipmap & 0xF0) != 0, row.compressed) << row.format;
        EXPECT_EQ(ext->d3dFormat, row.format);
        EXPECT_EQ(raster->privateFlags & rwRASTERDONTALLOCATE, 0);
        RwRasterDestroy(raster);
    }
    EXPECT_EQ(RwD3D9RasterCreateWithFormat(16, 16, D3DFMT_G16R16, rwRASTERTYPETEXTURE), nullptr);
}

TEST_F(D3D9NativeRaster, APalettisedFormatTakesAPaletteRecord) {
    OpenWith({D3DFMT_P8});
    RwRaster* raster = RwD3D9RasterCreateWithFormat(16, 16, D3DFMT_P8, rwRASTERTYPETEXTURE);
    ASSERT_NE(raster, nullptr);
    ASSERT_NE(RwD3D9RasterGetExt(raster)->palette, nullptr);
    EXPECT_GE(RwD3D9RasterPaletteNumber(raster), 0);
    RwRasterDestroy(raster);
}

TEST_F(D3D9NativeRaster, ADynamicTextureHasOneLevelAndDepthFormatsLiveInTheDefaultPool) {
    OpenWith({});
    // The request includes 0x8000 for mip levels, which would be five for 16 by 16, yet a dynamic
    // texture gets one. Direct3D 9 does not allow dynamic or depth-stencil textures in the managed
    // pool, hence the default pool for both.
    RwRaster* dynamic =
        RwD3D9RasterCreateWithFormat(16, 16, D3DFMT_A8R8G8B8, rwRASTERTYPETEXTURE | RwD3D9RasterDynamic | 0x8000);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(static_cast<IDirect3DTexture9*>(RwD3D9RasterGetExt(dynamic)->texture)->GetLevelCount(), 1u);
    EXPECT_EQ(LevelDesc(dynamic).Pool, D3DPOOL_DEFAULT);
    EXPECT_TRUE(LevelDesc(dynamic).Usage & D3DUSAGE_DYNAMIC);
    RwRasterDestroy(dynamic);
    RwRaster* depth = RwD3D9RasterCreateWithFormat(16, 16, D3DFMT_D24S8, rwRASTERTYPETEXTURE);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(LevelDesc(depth).Pool, D3DPOOL_DEFAULT);
    EXPECT_TRUE(LevelDesc(depth).Usage & D3DUSAGE_DEPTHSTENCIL);
    RwRasterDestroy(depth);
}

TEST_F(D3D9NativeRaster, LuminanceFallsBackToEightEightEight) {
    profile.textureFormats.erase(std::remove(profile.textureFormats.begin(), profile.textureFormats.end(), D3DFMT_L8),
                                 profile.textureFormats.end());
    OpenWith({});
    // The answer leaves out the type bits but keeps the mip flag, so 0x8504 gives 0x8500. For a
    // z-buffer the unsuitable colour format comes back as it was asked, and the error is the sign
    // of refusal.
    EXPECT_EQ(RwD3D9SelectRasterFormat(rwRASTERTYPETEXTURE, 0x0404), 0x0600u);
    EXPECT_EQ(RwD3D9SelectRasterFormat(rwRASTERTYPETEXTURE, 0x8504), 0x8500u);
    EXPECT_EQ(RwD3D9SelectRasterFormat(rwRASTERTYPEZBUFFER, 0x0501), 0x0500u);
    EXPECT_EQ(TakeError().errorCode, RwErrRasterType);
}

struct CameraTextureCase {
    const char* name;
    std::vector<D3DFORMAT> targets;
    uint32_t expected;
};

// Deriving from D3D9NativeRaster brings in OpenWith, which each case needs for its own render
// targets.
class D3D9CameraTextureFormat : public D3D9NativeRaster, public testing::WithParamInterface<CameraTextureCase> {};

TEST_P(D3D9CameraTextureFormat, FollowsTheZBufferDepth) {
    OpenWith({}, GetParam().targets);
    // The request is for 32-bit 0x0500, but with a 16-bit z-buffer a 16-bit format is chosen:
    // 0x0300 if 4444 can be a render target, else 0x0100 if 1555 can, else 0x0200.
    RwD3D9State().zBufferDepth = 16;
    EXPECT_EQ(RwD3D9SelectRasterFormat(rwRASTERTYPECAMERATEXTURE, 0x0505), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rasters, D3D9CameraTextureFormat,
    testing::Values(CameraTextureCase{"Both", {D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5}, 0x0300},
                    CameraTextureCase{"Only1555", {D3DFMT_A1R5G5B5}, 0x0100},
                    CameraTextureCase{"Neither", {}, 0x0200}),
    [](const testing::TestParamInfo<CameraTextureCase>& info) { return std::string(info.param.name); });

TEST_F(D3D9NativeRaster, ACompressedRasterIsNotMadePlain) {
    OpenWith({});
    RwRaster* raster = RwD3D9RasterCreateWithFormat(16, 16, D3DFMT_DXT1, rwRASTERTYPETEXTURE);
    ASSERT_NE(raster, nullptr);
    // The pointer is kept to show that a refused conversion leaves the raster with the same
    // texture and format.
    IDirect3DResource9* texture = RwD3D9RasterGetExt(raster)->texture;
    EXPECT_FALSE(RwD3D9RasterConvertToPlainFormat(raster));
    EXPECT_EQ(RwD3D9RasterGetExt(raster)->texture, texture);
    EXPECT_EQ(RwD3D9RasterGetExt(raster)->d3dFormat, D3DFMT_DXT1);
    EXPECT_EQ(TakeError().errorCode, RwErrRaster);
    RwRasterDestroy(raster);
}

TEST_F(D3D9NativeRaster, APalettisedRasterBecomesAPlainTextureWithItsPixels) {
    OpenWith({D3DFMT_P8});
    RwD3D9State().mode.depth = 32;
    RwRaster* raster = RwRasterCreate(8, 8, 0, 0x2604);
    ASSERT_NE(raster, nullptr);
    std::vector<uint8_t> pixels;
    // Two colours fit in a palette without loss, so the pixels can be compared exactly after going
    // through the palettised raster and the plain texture.
    for (int32_t i = 0; i < 64; ++i)
        pixels.insert(pixels.end(), {uint8_t(i < 32 ? 200 : 10), 50, 90, 255});
    std::unique_ptr<RwImage, RwBool (*)(RwImage*)> image(MakeImage(8, 8, 32, pixels), RwImageDestroy);
    ASSERT_NE(RwRasterSetFromImage(raster, image.get()), nullptr);
    ASSERT_TRUE(RwD3D9RasterConvertToPlainFormat(raster));
    EXPECT_EQ(RwD3D9RasterGetExt(raster)->d3dFormat, D3DFMT_X8R8G8B8);
    // The palette bit 0x2000 is gone and the format is still 0x0600; 0x9600 also carries 0x8000
    // and 0x1000.
    EXPECT_EQ(RwRasterGetFormat(raster) & 0xFF00, 0x9600);
    std::unique_ptr<RwImage, RwBool (*)(RwImage*)> back(MakeImage(8, 8, 32), RwImageDestroy);
    ASSERT_NE(RwImageSetFromRaster(back.get(), raster), nullptr);
    EXPECT_EQ(RenderTest::PixelBytes(back.get()), pixels);
    RwRasterDestroy(raster);
}

}  // namespace
