/*
 * Creates rasters on adapters with different desktops, texture limits and formats, and checks the
 * size, depth and format that the driver settles on or the way it refuses. The table-driven test
 * writes its row into the profile before opening the device, then compares the raster, its D3D9
 * extension record and the call log. Further tests run on an open device and cover shared depth
 * surfaces, rasters without storage, mip level counts, stage bindings and palette numbers. The
 * last fixture leaves opening to its test, because automatic mip levels must be in the profile by
 * then.
 */
#include "DriverFixture.h"

#include "../ImageHelpers.h"
#include "render/core/RwError.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9DriverState.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Steps.h"

#include <string>

namespace {

using namespace D3D9;
using RenderTest::DriverFixture;
using RenderTest::TakeError;

constexpr uint32_t NoError = RwErrNoError;

// COM offers no plain query for the count, but Release returns what remains. With two references
// AddRef makes three and Release returns two, leaving the object as it was.
ULONG References(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

// One raster creation on an adapter set up by the row.
struct CreateCase {
    const char* name;
    // The desktop format decides the defaults: with R5G6B5 a texture without format bits becomes a
    // 16-bit one, with X8R8G8B8 a 32-bit one.
    D3DFORMAT desktop;
    DWORD textureCaps;
    std::vector<D3DFORMAT> textureFormats;
    int32_t width;
    int32_t height;
    int32_t flags;
    // When this is false, the expected format, depth and size below are not looked at and stay 0
    // in the rows.
    bool made;
    int32_t format;  // the raster's flags after creation: format byte << 8
    int32_t depth;
    int32_t madeWidth;
    int32_t madeHeight;
    // A refusal does not have to leave an error: some rows have made false together with NoError.
    uint32_t error;
};

// These lists are built at start-up in the order they are written, and CreateCases copies them, so
// they must stay above it.
const std::vector<D3DFORMAT> Plain = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5,
                                      D3DFMT_A4R4G4B4};
const std::vector<D3DFORMAT> No4444 = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5};
const std::vector<D3DFORMAT> WithP8 = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5,
                                       D3DFMT_A4R4G4B4, D3DFMT_P8};
constexpr D3DFORMAT X8 = D3DFMT_X8R8G8B8;
constexpr D3DFORMAT R5 = D3DFMT_R5G6B5;
constexpr DWORD Pow2 = D3DPTEXTURECAPS_POW2;
// With the conditional bit a device takes sizes that are not powers of two as long as the texture
// has no mip levels.
constexpr DWORD Conditional = D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
constexpr DWORD Square = D3DPTEXTURECAPS_SQUAREONLY;
constexpr DWORD AlphaPalette = D3DPTEXTURECAPS_ALPHAPALETTE;

// The low three bits of flags are the raster type, the format byte sits above them and 0x8000 asks
// for mip levels, so 0x8504 is a mipmapped texture of format 0x0500. On a device limited to powers
// of two, 300 by 200 rounds down to 256 by 128; on a square-only device 256 by 128 becomes 128 by
// 128. Palettised formats need P8 among the texture formats, and alpha palettes decide between
// 0x2500 and 0x2600.
const CreateCase CreateCases[] = {
    {"MipsOnPow2RoundDown", X8, Pow2, Plain, 300, 200, 0x8504, true, 0x8500, 32, 256, 128, NoError},
    {"NoMipsOnConditionalKeepSize", X8, Conditional, Plain, 300, 200, 0x0504, true, 0x0500, 32, 300, 200,
     NoError},
    {"SquareOnlyTakesTheSmallerSide", X8, Square, Plain, 256, 128, 0x0504, true, 0x0500, 32, 128, 128, NoError},
    {"DefaultOn16BitWith4444", R5, 0, Plain, 16, 16, 4, true, 0x0300, 16, 16, 16, NoError},
    {"DefaultOn16BitWithout4444", R5, 0, No4444, 16, 16, 4, true, 0x0100, 16, 16, 16, NoError},
    {"DefaultOn32Bit", X8, 0, Plain, 16, 16, 4, true, 0x0500, 32, 16, 16, NoError},
    {"Palette8WithAlphaPalettes", X8, AlphaPalette, WithP8, 16, 16, 0x2004, true, 0x2500, 8, 16, 16, NoError},
    {"Palette8WithoutAlphaPalettes", X8, 0, WithP8, 16, 16, 0x2004, true, 0x2600, 8, 16, 16, NoError},
    {"Palette8WithoutP8IsRefused", X8, AlphaPalette, Plain, 16, 16, 0x2004, false, 0, 0, 0, 0, NoError},
    {"Palette8565IsRefusedSilently", X8, AlphaPalette, WithP8, 16, 16, 0x2204, false, 0, 0, 0, 0, NoError},
    {"Palette4With8888IsAnError", X8, AlphaPalette, WithP8, 16, 16, 0x4504, false, 0, 0, 0, 0, RwErrRasterType},
    {"Palette4DefaultFailsWithThePaletteText", R5, 0, Plain, 16, 16, 0x4004, false, 0, 0, 0, 0, RwErrRaster},
    {"UnsupportedFormatIsRefusedSilently", X8, 0, No4444, 16, 16, 0x0304, false, 0, 0, 0, 0, NoError},
    {"ZDefaultOn16Bit", R5, 0, Plain, 16, 16, 1, true, 0x0700, 16, 16, 16, NoError},
    {"ZDefaultOn32Bit", X8, 0, Plain, 16, 16, 1, true, 0x0900, 32, 16, 16, NoError},
    {"Z24IsAnError", X8, 0, Plain, 16, 16, 0x0801, false, 0, 0, 0, 0, RwErrRasterType},
    {"TypeThreeIsAnError", X8, 0, Plain, 16, 16, 3, false, 0, 0, 0, 0, RwErrRasterType},
    // The windowed back buffer on an X8R8G8B8 desktop is A8R8G8B8.
    {"CameraTakesTheBackBufferFormat", X8, 0, Plain, 16, 16, 2, true, 0x0500, 32, 16, 16, NoError},
    {"CameraOfTheBackBufferFormat", X8, 0, Plain, 16, 16, 0x0502, true, 0x0500, 32, 16, 16, NoError},
    {"CameraOfAnotherFormatIsAnError", X8, 0, Plain, 16, 16, 0x0602, false, 0, 0, 0, 0, RwErrRasterType},
    {"CameraWithFlagBitsIsAnError", X8, 0, Plain, 16, 16, 0x8502, false, 0, 0, 0, 0, RwErrRasterType},
    {"CameraTextureDefault", X8, 0, Plain, 32, 32, 5, true, 0x0600, 32, 32, 32, NoError},
};

class D3D9RasterCreate : public DriverFixture, public testing::WithParamInterface<CreateCase> {};

TEST_P(D3D9RasterCreate, CompletesFormatAndSizeOrRefuses) {
    const CreateCase& row = GetParam();
    // The row replaces these profile settings instead of adding to them, and has to do so before
    // Open for the device to be opened with them.
    profile.desktop.Format = row.desktop;
    profile.caps.TextureCaps = row.textureCaps;
    profile.textureFormats = row.textureFormats;
    ASSERT_TRUE(Open(64, 48) && Start());
    TakeError();
    RwRaster* raster = RwRasterCreate(row.width, row.height, 0, row.flags);
    const RwError error = TakeError();
    EXPECT_EQ(error.errorCode, row.error);
    if (!row.made) {
        EXPECT_EQ(raster, nullptr);
        // A refusal comes before the device is asked for a texture, so the log holds no such call.
        EXPECT_EQ(Log().CountOf(Call::CreateTexture), 0u);
        return;
    }
    ASSERT_NE(raster, nullptr);
    // The reported format has no type bits: a raster made with 0x8504 gives 0x8500.
    EXPECT_EQ(RwRasterGetFormat(raster), row.format);
    EXPECT_EQ(raster->depth, row.depth);
    EXPECT_EQ(raster->width, row.madeWidth);
    EXPECT_EQ(raster->height, row.madeHeight);
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
    if (row.flags & rwRASTERFORMATPAL8) {
        EXPECT_EQ(ext->d3dFormat, D3DFMT_P8);
        ASSERT_NE(ext->palette, nullptr);
        EXPECT_EQ(RwD3D9RasterPaletteNumber(raster), int32_t(ext->palette->number));
    }
    // Only for the texture type is the device object a 2D texture, so the cast must stay inside
    // this check.
    if ((row.flags & 7) == rwRASTERTYPETEXTURE) {
        auto* texture = static_cast<IDirect3DTexture9*>(ext->texture);
        ASSERT_NE(texture, nullptr);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(int32_t(desc.Width), row.madeWidth);
        EXPECT_EQ(int32_t(desc.Height), row.madeHeight);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    }
    EXPECT_TRUE(RwRasterDestroy(raster));
}

INSTANTIATE_TEST_SUITE_P(Rows, D3D9RasterCreate, testing::ValuesIn(CreateCases),
                         [](const testing::TestParamInfo<CreateCase>& info) { return std::string(info.param.name); });

class D3D9Rasters : public DriverFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(Open(64, 48) && Start());
        TakeError();
    }
};

TEST_F(D3D9Rasters, AClientSizedZRasterSharesTheDefaultSurfaceAndReleasesNothing) {
    // The count is taken before the raster exists and again after it is destroyed. If destroying
    // released a reference that the raster did not own, the second count would be lower.
    IDirect3DSurface9* shared = RwD3D9GetDefaultDepthStencil();
    const ULONG before = References(shared);
    RwRaster* raster = RwRasterCreate(64, 48, 0, rwRASTERTYPEZBUFFER);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(RwD3D9RasterGetExt(raster)->texture, shared);
    EXPECT_EQ(Log().CountOf(Call::CreateDepthStencilSurface), 0u);
    RwRasterDestroy(raster);
    EXPECT_EQ(References(shared), before);

    // A z raster that is not the size of the 64 by 48 client area gets a depth surface of its own,
    // the first such call in the log.
    RwRaster* own = RwRasterCreate(32, 32, 0, rwRASTERTYPEZBUFFER);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(Log().CountOf(Call::CreateDepthStencilSurface), 1u);
    EXPECT_NE(RwD3D9RasterGetExt(own)->texture, shared);
    RwRasterDestroy(own);
}

TEST_F(D3D9Rasters, ACameraRasterLargerThanTheClientAreaIsTooBig) {
    EXPECT_EQ(RwRasterCreate(65, 48, 0, rwRASTERTYPECAMERA), nullptr);
    const RwError error = TakeError();
    EXPECT_EQ(error.errorCode, RwErrRaster);
    EXPECT_EQ(error.pluginID, RwPluginIdEngineCore);
    // The same oversize request succeeds when no storage is asked for, so the size limit applies
    // only to rasters that are to be backed by the window.
    RwRaster* unstored = RwRasterCreate(65, 48, 0, rwRASTERTYPECAMERA | rwRASTERDONTALLOCATE);
    ASSERT_NE(unstored, nullptr);
    RwRaster* fitting = RwRasterCreate(64, 48, 0, rwRASTERTYPECAMERA);
    ASSERT_NE(fitting, nullptr);
    // The driver sets this flag itself, as a camera raster has no texture of its own. It still
    // records the back buffer's format.
    EXPECT_EQ(fitting->privateFlags, rwRASTERDONTALLOCATE);
    EXPECT_EQ(RwD3D9RasterGetExt(fitting)->texture, nullptr);
    EXPECT_EQ(RwD3D9RasterGetExt(fitting)->d3dFormat, RwD3D9GetBackBufferFormat());
    RwRasterDestroy(fitting);
    RwRasterDestroy(unstored);
}

TEST_F(D3D9Rasters, AnEmptyRasterMakesNoDeviceObject) {
    // One side of 0 is enough: the raster is made, but it is marked as having no storage and its
    // stride stays 0.
    RwRaster* raster = RwRasterCreate(0, 16, 0, rwRASTERTYPETEXTURE);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(Log().CountOf(Call::CreateTexture), 0u);
    EXPECT_EQ(RwD3D9RasterGetExt(raster)->texture, nullptr);
    EXPECT_EQ(raster->privateFlags, rwRASTERDONTALLOCATE);
    EXPECT_EQ(raster->stride, 0);
    RwRasterDestroy(raster);
    // A z raster whose format leaves the depth at 0 gets depth 16.
    RwD3D9State().zBufferDepth = 0;
    RwRaster* z = RwRasterCreate(0, 0, 0, rwRASTERTYPEZBUFFER);
    // The depth is put back before the ASSERT, so the zero lasts for this one creation even if the
    // test stops here.
    RwD3D9State().zBufferDepth = 32;
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->depth, 16);
    EXPECT_EQ(Log().CountOf(Call::CreateDepthStencilSurface), 0u);
    RwRasterDestroy(z);
}

TEST_F(D3D9Rasters, LevelCounts) {
    // The larger side sets the count: 256, 128, 64, 32, 16, 8, 4, 2, 1 makes nine levels. A raster
    // without storage has no texture to ask, yet must give the same answer.
    RwRaster* unstored = RwRasterCreate(256, 64, 0, 0x8504 | rwRASTERDONTALLOCATE);
    ASSERT_NE(unstored, nullptr);
    EXPECT_EQ(RwRasterGetNumLevels(unstored), 9);
    RwRaster* stored = RwRasterCreate(256, 64, 0, 0x8504);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(RwRasterGetNumLevels(stored), 9);
    RwRaster* single = RwRasterCreate(256, 64, 0, 0x0504);
    EXPECT_EQ(RwRasterGetNumLevels(single), 1);
    RwRaster* z = RwRasterCreate(16, 16, 0, rwRASTERTYPEZBUFFER);
    int32_t count = 0;
    // This calls the driver's own step, which returns the count through its first argument.
    EXPECT_TRUE(RwD3D9RasterGetNumLevels(&count, z, 0));
    EXPECT_EQ(count, 1);
    for (RwRaster* raster : {unstored, stored, single, z})
        RwRasterDestroy(raster);
}

TEST_F(D3D9Rasters, DestroyingABoundRasterUnbindsItsStages) {
    RwRaster* raster = RwRasterCreate(16, 16, 0, 0x0504);
    ASSERT_NE(raster, nullptr);
    RwD3D9SetRaster(raster, 0);
    RwD3D9SetRaster(raster, 3);
    // The raster is still bound to stages 0 and 3. Both must be emptied, or the driver would keep
    // pointers to a raster that is gone.
    RwRasterDestroy(raster);
    EXPECT_EQ(RwD3D9GetRaster(0), nullptr);
    EXPECT_EQ(RwD3D9GetRaster(3), nullptr);
}

TEST_F(D3D9Rasters, PaletteNumbersComeBackFromTheStackFirst) {
    EXPECT_EQ(RwD3D9PaletteNumberAlloc(), 0u);
    EXPECT_EQ(RwD3D9PaletteNumberAlloc(), 1u);
    EXPECT_EQ(RwD3D9PaletteNumberAlloc(), 2u);
    // The number returned last is handed out first: after 1 and then 0 come back, the next
    // requests give 0 and 1. With the stack empty, counting goes on at 3. The exact values rely on
    // no palette number having been taken before this test.
    RwD3D9PaletteNumberFree(1);
    RwD3D9PaletteNumberFree(0);
    EXPECT_EQ(RwD3D9PaletteNumberAlloc(), 0u);
    EXPECT_EQ(RwD3D9PaletteNumberAlloc(), 1u);
    EXPECT_EQ(RwD3D9PaletteNumberAlloc(), 3u);
    // More returned numbers than one step of the stack.
    for (uint32_t number = 0; number < 600; ++number)
        RwD3D9PaletteNumberFree(number);
    // The numbers went back in rising order, so 599 is on top. Getting it shows that the stack
    // kept its contents while it grew.
    EXPECT_EQ(RwD3D9PaletteNumberAlloc(), 599u);
}

TEST_F(D3D9Rasters, TheDeviceFormatTableHasItsRows) {
    struct Row {
        D3DFORMAT format;
        uint8_t alpha;
        uint8_t depth;
        uint16_t code;
    };
    // A code of 0 means that no raster format matches, even where the depth is known, as with
    // R8G8B8 at 24. The last two rows expect 0 in all three fields.
    for (const Row& row : {Row{D3DFMT_A8R8G8B8, 1, 32, 0x0500}, Row{D3DFMT_R8G8B8, 0, 24, 0},
                           Row{D3DFMT_P8, 0, 8, 0x2000}, Row{D3DFMT_D24X8, 0, 32, 0x0900},
                           Row{D3DFMT_D15S1, 0, 16, 0x0700}, Row{D3DFORMAT(116), 1, 128, 0},
                           Row{D3DFORMAT(42), 0, 0, 0}, Row{D3DFORMAT(0x31545844), 0, 0, 0}}) {
        const RwD3D9FormatInfo info = RwD3D9FormatInfoOf(row.format);
        EXPECT_EQ(info.alpha, row.alpha) << row.format;
        EXPECT_EQ(info.depth, row.depth) << row.format;
        EXPECT_EQ(info.code, row.code) << row.format;
    }
    // The two directions do not mirror each other: code 0x0800 leads to D24X8, while D24X8 itself
    // reports 0x0900. A code without a device format gives D3DFMT_UNKNOWN.
    EXPECT_EQ(RwD3D9DeviceFormatOfCode(0x0800), D3DFMT_D24X8);
    EXPECT_EQ(RwD3D9DeviceFormatOfCode(0x0B00), D3DFMT_UNKNOWN);
}

// D3DOK_NOAUTOGEN counts as success in Direct3D, so a SUCCEEDED test would take it for support;
// only a comparison with D3D_OK tells them apart.
TEST_F(D3D9Rasters, AutomaticMipChecksNeedExactlyD3DOk) {
    // The starting profile makes no mip levels: the answer is D3DOK_NOAUTOGEN or the caps bit is missing.
    EXPECT_FALSE(RwD3D9CheckAutoMipFormat(D3DFMT_A8R8G8B8));
    // Use as an ordinary texture is a separate question: A8R8G8B8 passes here although it has no
    // automatic mip levels.
    EXPECT_TRUE(RwD3D9CheckTextureFormat(D3DFMT_A8R8G8B8));
    EXPECT_FALSE(RwD3D9CheckTextureFormat(D3DFMT_P8));
}

class D3D9AutoMip : public DriverFixture {};

TEST_F(D3D9AutoMip, ADeviceThatMakesMipLevelsGetsTheAutomaticUsage) {
    // Both the caps bit and the format list matter: with the bit set, X8R8G8B8 still fails because
    // it is not in the list.
    profile.caps.Caps2 |= D3DCAPS2_CANAUTOGENMIPMAP;
    profile.autoGenMipFormats = {D3DFMT_A8R8G8B8};
    ASSERT_TRUE(Open() && Start());
    EXPECT_TRUE(RwD3D9CheckAutoMipFormat(D3DFMT_A8R8G8B8));
    EXPECT_FALSE(RwD3D9CheckAutoMipFormat(D3DFMT_X8R8G8B8));
    // 0x9504 is type 4 with format 0x0500, 0x8000 for mip levels and 0x1000 for having them made
    // automatically. The low half of automipmap then holds 1, and the texture carries the matching
    // usage flag.
    RwRaster* raster = RwRasterCreate(64, 64, 0, 0x9504);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(RwD3D9RasterGetExt(raster)->automipmap & 0x0F, 1);
    D3DSURFACE_DESC desc;
    static_cast<IDirect3DTexture9*>(RwD3D9RasterGetExt(raster)->texture)->GetLevelDesc(0, &desc);
    EXPECT_TRUE(desc.Usage & D3DUSAGE_AUTOGENMIPMAP);
    RwRasterDestroy(raster);
}

}  // namespace
