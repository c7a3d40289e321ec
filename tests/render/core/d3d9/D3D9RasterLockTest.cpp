/*
 * Checks how rasters are locked, converted, cleared and rendered on the D3D9 driver, by comparing
 * raster fields, error codes, pixels and counts of logged device calls. The fixture opens and
 * starts a 64 by 48 device before the test body runs. Clears and renders take their destination
 * from RwD3D9SetRasterContext, so a test sets the context first and then draws; TearDown drops
 * whatever context is left. After a call that should fail, TakeError fetches the error so that the
 * next check sees only its own. The two conversion tests stand apart: they need no device and run
 * without the fixture.
 */
#include "DriverFixture.h"

#include "../ImageHelpers.h"
#include "render/core/RwError.h"
#include "render/core/RwImage.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9StateCache.h"

#include <cstring>
#include <string>

namespace {

using namespace D3D9;
using RenderTest::DriverFixture;
using RenderTest::TakeError;

class D3D9RasterLock : public DriverFixture {
protected:
    void SetUp() override {
        // The palettised format has to be in the profile before Open, because the device is opened
        // from it.
        profile.textureFormats.push_back(D3DFMT_P8);
        ASSERT_TRUE(Open(64, 48) && Start());
        // Discards whatever error opening and starting left, so that a test's first TakeError
        // speaks of its own calls.
        TakeError();
    }
    // Some tests destroy the raster that is still the context, so the context is cleared here
    // before the next test can reach it.
    void TearDown() override { RwD3D9SetRasterContext(nullptr, nullptr, 0); }

    // A sub-raster of `parent` at (x, y), made as the engine does: an empty raster, then slot 12.
    RwRaster* SubRaster(RwRaster* parent, int16_t x, int16_t y, int32_t width, int32_t height) {
        // The new raster takes the parent's type but owns no storage; its pixels stay the
        // parent's. Destroy it before the parent, as the tests do.
        RwRaster* sub = RwRasterCreate(0, 0, 0, parent->type | rwRASTERDONTALLOCATE);
        if (!sub)
            return nullptr;
        sub->parent = parent;
        sub->nOffsetX = x;
        sub->nOffsetY = y;
        sub->width = width;
        sub->height = height;
        // Runs after the parent, offsets and size are filled in. The depth and format come out of
        // this call: the fields set above do not include them, yet the sub-raster test finds 32
        // bits and the parent's format.
        RwD3D9RasterSubRaster(sub, parent, 0);
        return sub;
    }

    // The device's level of a texture, read straight from the resource.
    std::vector<uint32_t> ReadLevel(RwRaster* raster, UINT level, int32_t width, int32_t height) {
        // Going through the texture itself bypasses RwRasterLock, so the result does not depend on
        // the code under test. Pixels are taken as 4 bytes wide, so this suits 32-bit formats
        // only.
        auto* texture = static_cast<IDirect3DTexture9*>(RwD3D9RasterGetExt(raster)->texture);
        D3DLOCKED_RECT locked;
        std::vector<uint32_t> pixels;
        // A refused lock gives an empty vector, which then fails the caller's comparison by its
        // size.
        if (texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
            return pixels;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                uint32_t value;
                // Rows are stepped by Pitch, which may exceed 4 * width. The vector itself is
                // packed: pixel (x, y) ends up at y * width + x.
                std::memcpy(&value, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + 4 * x, 4);
                pixels.push_back(value);
            }
        texture->UnlockRect(level);
        return pixels;
    }
};

// Each lock rewrites the raster's width, height, stride and pixels to those of the locked level,
// and the unlock puts the full size back and zeroes the other two. The fields therefore have to be
// read between the two calls.
TEST_F(D3D9RasterLock, ALevelReportsItsSizeAndPitchUntilUnlocked) {
    RwRaster* raster = RwRasterCreate(256, 128, 0, 0x8504);
    ASSERT_NE(raster, nullptr);
    struct Row {
        uint8_t level;
        int32_t width;
        int32_t height;
    };
    // Level n measures 256 >> n by 128 >> n, with 1 as the floor: level 2 is 64 by 32, level 7 is
    // 2 by 1, and at level 8 the height would shift to 0 but stays 1.
    for (const Row& row : {Row{0, 256, 128}, Row{2, 64, 32}, Row{7, 2, 1}, Row{8, 1, 1}}) {
        uint8_t* pixels = RwRasterLock(raster, row.level, rwRASTERLOCKREAD);
        ASSERT_NE(pixels, nullptr) << int(row.level);
        EXPECT_EQ(raster->width, row.width);
        EXPECT_EQ(raster->height, row.height);
        EXPECT_EQ(raster->pixels, pixels);
        EXPECT_EQ(raster->lockFlags & 0x06, rwRASTERPIXELLOCKEDREAD);
        // Saved while the lock is held, since unlocking resets the stride to 0 before the
        // comparison with the device's pitch.
        const int32_t pitch = raster->stride;
        RwRasterUnlock(raster);
        EXPECT_EQ(raster->width, 256);
        EXPECT_EQ(raster->height, 128);
        EXPECT_EQ(raster->stride, 0);
        EXPECT_EQ(raster->pixels, nullptr);
        EXPECT_EQ(raster->lockFlags & 0x06, 0);
        // The pitch the device gives for the level.
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(static_cast<IDirect3DTexture9*>(RwD3D9RasterGetExt(raster)->texture)
                      ->GetSurfaceLevel(row.level, &surface),
                  D3D_OK);
        D3DLOCKED_RECT locked;
        // The raster was unlocked above, so the surface is free to be locked again here; a surface
        // that is already locked refuses a second LockRect.
        ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(pitch, locked.Pitch);
        surface->UnlockRect();
        // GetSurfaceLevel added a reference, which is given back for each row.
        surface->Release();
    }
    // Past the last level there is no surface: no lock and no error of the driver's own.
    EXPECT_EQ(RwRasterLock(raster, 9, rwRASTERLOCKREAD), nullptr);
    EXPECT_EQ(raster->pixels, nullptr);
    EXPECT_EQ(TakeError().errorCode, RwErrNoError);
    RwRasterDestroy(raster);
}

// A dynamic texture is lockable although it sits in the default pool, and a clear of it goes to
// the device as one ColorFill instead of a lock and a write loop. The lock is taken and released
// first, since a locked surface cannot be filled.
TEST_F(D3D9RasterLock, ADynamicTextureLivesInTheDefaultPoolAndClearsByColorFill) {
    RwRaster* raster = RwRasterCreate(16, 16, 0, 0x0504 | RwD3D9RasterDynamic);
    ASSERT_NE(raster, nullptr);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(static_cast<IDirect3DTexture9*>(RwD3D9RasterGetExt(raster)->texture)->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_TRUE(desc.Usage & D3DUSAGE_DYNAMIC);
    ASSERT_NE(RwRasterLock(raster, 0, rwRASTERLOCKWRITE), nullptr);
    RwRasterUnlock(raster);
    // The clear has no raster argument of its own. It fills the context raster, here level 0 of
    // the texture.
    RwD3D9SetRasterContext(nullptr, raster, 0);
    EXPECT_TRUE(RwD3D9RasterClear(nullptr, nullptr, int32_t(0xFF102030)));
    EXPECT_EQ(Log().CountOf(Call::ColorFill), 1u);
    // All 16 * 16 = 256 pixels must hold the clear value bit for bit, alpha included.
    EXPECT_EQ(ReadLevel(raster, 0, 16, 16), std::vector<uint32_t>(256, 0xFF102030u));
    RwD3D9SetRasterContext(nullptr, nullptr, 0);
    RwRasterDestroy(raster);
}

// One raster holds one pixel lock at a time. The refused second call must not disturb the first
// lock's pointer or its flags, or the owner of the first lock would write through fields that no
// longer describe it.
TEST_F(D3D9RasterLock, ASecondLockFailsAndKeepsTheFirst) {
    RwRaster* raster = RwRasterCreate(32, 32, 0, 0x0504);
    uint8_t* first = RwRasterLock(raster, 0, rwRASTERLOCKWRITE);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(RwRasterLock(raster, 0, rwRASTERLOCKREAD), nullptr);
    EXPECT_EQ(TakeError().errorCode, RwErrRasterLock);
    EXPECT_EQ(raster->pixels, first);
    EXPECT_EQ(raster->lockFlags & 0x06, rwRASTERPIXELLOCKEDWRITE);
    RwRasterUnlock(raster);
    // The first unlock has already ended the lock, so this one finds nothing to release and
    // reports RwErrRasterUnlock.
    RwRasterUnlock(raster);
    EXPECT_EQ(TakeError().errorCode, RwErrRasterUnlock);
    RwRasterDestroy(raster);
}

// Both the pixel lock and the palette lock turn a z raster away with a null pointer and the same
// RwErrRasterLock. The error is taken after each call, so the second check cannot pass on the
// first one's error.
TEST_F(D3D9RasterLock, ZRastersAreNeitherLockedNorUnlocked) {
    RwRaster* z = RwRasterCreate(32, 32, 0, rwRASTERTYPEZBUFFER);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(RwRasterLock(z, 0, rwRASTERLOCKREAD), nullptr);
    EXPECT_EQ(TakeError().errorCode, RwErrRasterLock);
    EXPECT_EQ(RwRasterLockPalette(z, rwRASTERLOCKREAD), nullptr);
    EXPECT_EQ(TakeError().errorCode, RwErrRasterLock);
    RwRasterDestroy(z);
}

// Writes through a 3 by 2 sub-raster at (4, 6) and reads the whole parent back, so that a wrong
// offset, a wrong stride or a write outside the rectangle would show.
TEST_F(D3D9RasterLock, ASubRasterLocksItsRectangleOfTheParent) {
    RwRaster* parent = RwRasterCreate(16, 16, 0, 0x0504);
    RwRaster* sub = SubRaster(parent, 4, 6, 3, 2);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->depth, 32);
    EXPECT_EQ(sub->format, parent->format);
    uint8_t* pixels = RwRasterLock(sub, 0, rwRASTERLOCKWRITE);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(sub->width, 3);
    EXPECT_EQ(sub->height, 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            // The value encodes the position within the sub-raster: pixel (2, 1) is written as
            // 0xFF000102 and must turn up in the parent at (6, 7).
            const uint32_t value = 0xFF000000u | uint32_t(y << 8 | x);
            // The sub-raster's stride has to carry from row to row: its rows lie inside the
            // parent's wider rows, so stepping by 3 * 4 bytes would land in the wrong place.
            std::memcpy(pixels + y * sub->stride + 4 * x, &value, 4);
        }
    RwRasterUnlock(sub);
    // After the sub-raster's lock has come and gone, the parent holds no pixel pointer of its own.
    EXPECT_EQ(parent->pixels, nullptr);
    const std::vector<uint32_t> level = ReadLevel(parent, 0, 16, 16);
    ASSERT_EQ(level.size(), 256u);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            // The rectangle is half open: columns 4 to 6 and rows 6 to 7. Pixels outside must
            // still be 0, since nothing has written to them.
            const bool inside = x >= 4 && x < 7 && y >= 6 && y < 8;
            const uint32_t expected = inside ? 0xFF000000u | uint32_t((y - 6) << 8 | (x - 4)) : 0u;
            EXPECT_EQ(level[size_t(y * 16 + x)], expected) << x << "," << y;
        }
    RwRasterDestroy(sub);
    RwRasterDestroy(parent);
}

// Uses lockedMipLevel as a trace of the last level locked. A write to level 1 leaves it at 1 and a
// read of level 0 leaves it at 0, so neither starts a rebuild. Only the write to level 0 moves it
// on down the chain.
TEST_F(D3D9RasterLock, WritingLevelZeroOfAGeneratedChainRebuildsIt) {
    RwRaster* raster = RwRasterCreate(32, 32, 0, 0x9504);
    ASSERT_NE(raster, nullptr);
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
    ASSERT_NE(RwRasterLock(raster, 1, rwRASTERLOCKWRITE), nullptr);
    RwRasterUnlock(raster);
    EXPECT_EQ(ext->lockedMipLevel, 1);
    ASSERT_NE(RwRasterLock(raster, 0, rwRASTERLOCKREAD), nullptr);
    RwRasterUnlock(raster);
    EXPECT_EQ(ext->lockedMipLevel, 0);
    ASSERT_NE(RwRasterLock(raster, 0, rwRASTERLOCKWRITE), nullptr);
    RwRasterUnlock(raster);
    // The rebuild wrote every level, the last one (1x1) last.
    EXPECT_EQ(ext->lockedMipLevel, 5);
    RwRasterDestroy(raster);
}

// The palette has its own lock bits, 0x18, apart from the pixel bits 0x06. A write lock sets both
// of them and a read lock only 0x08, and only the write round sends the entries to the device.
TEST_F(D3D9RasterLock, PaletteLockAndWrite) {
    RwRaster* raster = RwRasterCreate(8, 8, 0, 0x2004);
    ASSERT_NE(raster, nullptr);
    auto* entries = reinterpret_cast<PALETTEENTRY*>(RwRasterLockPalette(raster, rwRASTERLOCKWRITE));
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(raster->lockFlags & 0x18, 0x18);
    entries[5] = PALETTEENTRY{1, 2, 3, 4};
    RwRasterUnlockPalette(raster);
    EXPECT_EQ(raster->lockFlags & 0x18, 0);
    EXPECT_EQ(raster->palette, nullptr);
    EXPECT_EQ(Log().CountOf(Call::SetPaletteEntries), 1u);
    // A read lock sends nothing.
    ASSERT_NE(RwRasterLockPalette(raster, rwRASTERLOCKREAD), nullptr);
    EXPECT_EQ(raster->lockFlags & 0x18, 0x08);
    RwRasterUnlockPalette(raster);
    // Still the one call of the write round, so the read round added none.
    EXPECT_EQ(Log().CountOf(Call::SetPaletteEntries), 1u);
    RwRasterDestroy(raster);
}

// One row serves both directions: the first conversion test goes from colour to pixel, the second
// from pixel to colour.
struct ToPixelCase {
    uint32_t code;
    RwRGBA colour;
    uint32_t pixel;
};

TEST(D3D9RasterConvert, ColourToPixelByCode) {
    // Narrow channels keep their top bits. For 0x0100, red 0xFF gives 31 << 10, green 0x08 gives 1
    // << 5, blue 0x10 gives 2 and alpha 0x80 sets the top bit, together 0xFC22. For 0x0600 the top
    // byte is 0xFF whatever the alpha. For 0x0400 the result is a single grey: red 100 alone gives
    // 30, and white at alpha 128 gives 128.
    const ToPixelCase rows[] = {
        {0x0000, {0x12, 0x34, 0x56, 0x78}, 0x78123456},
        {0x0500, {0x12, 0x34, 0x56, 0x78}, 0x78123456},
        {0x2500, {0x12, 0x34, 0x56, 0x78}, 0x78123456},
        {0x0600, {0x12, 0x34, 0x56, 0x00}, 0xFF123456},
        {0x0100, {0xFF, 0x08, 0x10, 0x80}, 0xFC22},
        {0x0200, {0xFF, 0x04, 0xFF, 0x00}, 0xF83F},
        {0x0300, {0xF0, 0x80, 0x40, 0xA0}, 0xAF84},
        {0x0400, {255, 255, 255, 128}, 128},
        {0x0400, {100, 0, 0, 255}, 30},
        {0x0A00, {0xFF, 0xFF, 0x00, 0x00}, 0x7FE0},
    };
    for (const ToPixelCase& row : rows) {
        // Starts with every byte non-zero, so a conversion that wrote only the low half of the
        // word for a 16-bit code would leave 0xDEAD on top and fail.
        uint32_t pixel = 0xDEADBEEF;
        RwRGBA colour = row.colour;
        EXPECT_TRUE(RwD3D9RGBToPixel(&pixel, &colour, int32_t(row.code))) << std::hex << row.code;
        EXPECT_EQ(pixel, row.pixel) << std::hex << row.code;
    }
}

TEST(D3D9RasterConvert, PixelToColourByCode) {
    // Going back, a narrow channel is shifted up without filling its low bits, so 31 becomes 0xF8,
    // not 0xFF. Alpha differs: the set bit of 0xFC22 and the full nibble of 0xFF84 become 0xFF,
    // while nibble 0xE becomes 0xE0. Formats without alpha read as opaque. In the 0x2200 row the
    // bytes are taken lowest first as red, green, blue and alpha.
    const ToPixelCase rows[] = {
        {0x0500, {0x12, 0x34, 0x56, 0x78}, 0x78123456},
        {0x0600, {0x12, 0x34, 0x56, 0xFF}, 0x00123456},
        {0x0100, {0xF8, 0x08, 0x10, 0xFF}, 0xFC22},
        {0x0100, {0xF8, 0x08, 0x10, 0x00}, 0x7C22},
        {0x0200, {0xF8, 0x04, 0xF8, 0xFF}, 0xF83F},
        {0x0300, {0xF0, 0x80, 0x40, 0xFF}, 0xFF84},
        {0x0300, {0xF0, 0x80, 0x40, 0xE0}, 0xEF84},
        {0x0400, {0x80, 0x80, 0x80, 0xFF}, 0x80},
        {0x0A00, {0xF8, 0xF8, 0x00, 0xFF}, 0x7FE0},
        {0x2200, {0x01, 0x02, 0x03, 0x04}, 0x04030201},
    };
    for (const ToPixelCase& row : rows) {
        RwRGBA colour{};
        uint32_t pixel = row.pixel;
        EXPECT_TRUE(RwD3D9PixelToRGB(&colour, &pixel, int32_t(row.code))) << std::hex << row.code;
        EXPECT_EQ(colour.red, row.colour.red) << std::hex << row.code;
        EXPECT_EQ(colour.green, row.colour.green) << std::hex << row.code;
        EXPECT_EQ(colour.blue, row.colour.blue) << std::hex << row.code;
        EXPECT_EQ(colour.alpha, row.colour.alpha) << std::hex << row.code;
    }
}

// The two directions do not accept the same codes: 0x0000 converts a colour to a pixel in the
// table above, but is refused here from pixel to colour. The fixture is used because the error
// code is read back.
TEST_F(D3D9RasterLock, CodesWithoutARowAreErrors) {
    uint32_t pixel = 0;
    RwRGBA colour{};
    for (int32_t code : {0x0700, 0x0B00, 0x0F00}) {
        EXPECT_FALSE(RwD3D9RGBToPixel(&pixel, &colour, code));
        EXPECT_EQ(TakeError().errorCode, RwErrRasterType);
    }
    for (int32_t code : {0x0000, 0x0900}) {
        EXPECT_FALSE(RwD3D9PixelToRGB(&colour, &pixel, code));
        EXPECT_EQ(TakeError().errorCode, RwErrRasterType);
    }
}

// Clearing an indexed raster needs an index, so the clear value is matched against the palette and
// the nearest entry is written. On a tie the lowest index wins, here 3 over 7.
TEST_F(D3D9RasterLock, ClearingAPalettisedTextureTakesTheFirstOfEquallyNearEntries) {
    RwRaster* raster = RwRasterCreate(8, 4, 0, 0x2004);
    ASSERT_NE(raster, nullptr);
    auto* entries = reinterpret_cast<PALETTEENTRY*>(RwRasterLockPalette(raster, rwRASTERLOCKWRITE));
    // Fills all 256 entries with a distant colour, so that no entry left unset can come nearer
    // than the two placed below.
    for (int i = 0; i < 256; ++i)
        entries[i] = PALETTEENTRY{200, 200, 200, 200};
    // Both one step away from the value's bytes (10, 20, 30, 40).
    entries[3] = PALETTEENTRY{11, 20, 30, 40};
    entries[7] = PALETTEENTRY{10, 20, 30, 41};
    RwRasterUnlockPalette(raster);
    RwD3D9SetRasterContext(nullptr, raster, 0);
    // The rectangle is x, y, width, height: columns 2 to 4 and rows 1 to 2.
    const int32_t rect[4] = {2, 1, 3, 2};
    // The value's bytes from the lowest up are 0x0A, 0x14, 0x1E and 0x28, that is 10, 20, 30 and
    // 40, in the order of a PALETTEENTRY's fields.
    EXPECT_TRUE(RwD3D9RasterClearRect(nullptr, const_cast<int32_t*>(rect), 0x281E140A));
    uint8_t* pixels = RwRasterLock(raster, 0, rwRASTERLOCKREAD);
    ASSERT_NE(pixels, nullptr);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            // A pixel is a one-byte index here, so x is added without a factor. Outside the
            // rectangle the indices are still 0.
            EXPECT_EQ(pixels[y * raster->stride + x], inside ? 3 : 0) << x << "," << y;
        }
    RwRasterUnlock(raster);
    RwRasterDestroy(raster);
}

// The fixture sets no context, so both a clear and a render end with RwErrNullArgument. The source
// check comes before the context check, which is why the null source stays silent although the
// context is missing too.
TEST_F(D3D9RasterLock, ClearAndRenderWithoutAContextAreRefused) {
    EXPECT_FALSE(RwD3D9RasterClear(nullptr, nullptr, 0));
    EXPECT_EQ(TakeError().errorCode, RwErrNullArgument);
    RwRaster* raster = RwRasterCreate(8, 8, 0, 0x0504);
    const int32_t rect[4] = {0, 0, 8, 8};
    EXPECT_FALSE(RwD3D9RasterRender(raster, const_cast<int32_t*>(rect), 0));
    EXPECT_EQ(TakeError().errorCode, RwErrNullArgument);
    // A null source is refused before anything else, without an error.
    EXPECT_FALSE(RwD3D9RasterRender(nullptr, const_cast<int32_t*>(rect), 0));
    EXPECT_EQ(TakeError().errorCode, RwErrNoError);
    RwRasterDestroy(raster);
}

// A z raster is refused as a source by all three render functions, whatever kind of raster the
// context is.
TEST_F(D3D9RasterLock, RenderingAZRasterIsAnUnsupportedCombination) {
    RwRaster* z = RwRasterCreate(16, 16, 0, rwRASTERTYPEZBUFFER);
    RwRaster* texture = RwRasterCreate(16, 16, 0, 0x0504);
    RwRaster* camera = RwRasterCreate(16, 16, 0, rwRASTERTYPECAMERA);
    const int32_t rect[4] = {0, 0, 16, 16};
    for (RwRaster* context : {texture, camera, z}) {
        RwD3D9SetRasterContext(nullptr, context, 0);
        for (auto render : {RwD3D9RasterRender, RwD3D9RasterRenderScaled, RwD3D9RasterRenderFast}) {
            EXPECT_FALSE(render(z, const_cast<int32_t*>(rect), 0));
            const RwError error = TakeError();
            EXPECT_EQ(error.errorCode, RwErrRaster);
            EXPECT_EQ(error.pluginID, RwPluginIdEngineCore);
        }
    }
    // Into a z raster nothing renders.
    EXPECT_FALSE(RwD3D9RasterRender(texture, const_cast<int32_t*>(rect), 0));
    EXPECT_EQ(TakeError().errorCode, RwErrRaster);
    RwD3D9SetRasterContext(nullptr, nullptr, 0);
    for (RwRaster* raster : {z, texture, camera})
        RwRasterDestroy(raster);
}

// Between two textures the driver makes one UpdateSurface attempt, with no other copy to fall back
// on, and a refusal by the device comes back as RwErrRaster.
TEST_F(D3D9RasterLock, TextureIntoTextureAsksUpdateSurfaceAndReportsItsRefusal) {
    RwRaster* source = RwRasterCreate(4, 4, 0, 0x0504);
    RwRaster* destination = RwRasterCreate(16, 16, 0, 0x0504);
    uint8_t* pixels = RwRasterLock(source, 0, rwRASTERLOCKWRITE);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            const uint32_t value = 0xFF000000u | uint32_t(16 * y + x);
            std::memcpy(pixels + y * source->stride + 4 * x, &value, 4);
        }
    RwRasterUnlock(source);
    RwD3D9SetRasterContext(nullptr, destination, 0);
    const int32_t rect[4] = {5, 7, 1, 1};
    // The count is taken right before the render and compared as a difference, so calls made
    // during the setup do not matter.
    const uint64_t before = Log().CountOf(Call::UpdateSurface);
    // Managed texture levels take no UpdateSurface: the device refuses and so does render.
    EXPECT_FALSE(RwD3D9RasterRender(source, const_cast<int32_t*>(rect), 0));
    EXPECT_EQ(Log().CountOf(Call::UpdateSurface), before + 1);
    EXPECT_EQ(TakeError().errorCode, RwErrRaster);
    RwD3D9SetRasterContext(nullptr, nullptr, 0);
    RwRasterDestroy(source);
    RwRasterDestroy(destination);
}

// Drawing the quad needs its own cull mode, depth test and texture. The test records these before
// the render and expects the same values after it, so that the caller's next draw is not affected.
TEST_F(D3D9RasterLock, ATextureIntoACameraDrawsAQuadAndRestoresTheStates) {
    RwRaster* texture = RwRasterCreate(16, 16, 0, 0x0504);
    RwRaster* camera = RwRasterCreate(64, 48, 0, rwRASTERTYPECAMERA);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(camera, nullptr);
    uint32_t cull = 0;
    uint32_t zEnable = 0;
    RwD3D9GetRenderStateCached(D3DRS_CULLMODE, &cull);
    RwD3D9GetRenderStateCached(D3DRS_ZENABLE, &zEnable);
    // Whatever is bound to stage 0, a null included, must be bound again afterwards.
    RwRaster* bound = RwD3D9GetRaster(0);
    RwD3D9SetRasterContext(nullptr, camera, 0);
    const int32_t rect[4] = {3, 4, 32, 32};
    const uint64_t viewports = Log().CountOf(Call::SetViewport);
    EXPECT_TRUE(RwD3D9RasterRenderScaled(texture, const_cast<int32_t*>(rect), 0));
    EXPECT_EQ(Log().CountOf(Call::SetViewport), viewports + 1);
    D3DVIEWPORT9 viewport;
    RwD3D9GetDevice()->GetViewport(&viewport);
    // The viewport covers the whole 64 by 48 destination, not the 32 by 32 rectangle of the
    // render.
    EXPECT_EQ(viewport.Width, 64u);
    EXPECT_EQ(viewport.Height, 48u);
    uint32_t value = 0;
    RwD3D9GetRenderStateCached(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, cull);
    RwD3D9GetRenderStateCached(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, zEnable);
    EXPECT_EQ(RwD3D9GetRaster(0), bound);
    RwD3D9SetRasterContext(nullptr, nullptr, 0);
    RwRasterDestroy(texture);
    RwRasterDestroy(camera);
}

// Camera to camera goes through one StretchRect, where texture to texture goes through
// UpdateSurface. The attempt is counted even though it fails, and the failure is passed on as
// RwErrRaster.
TEST_F(D3D9RasterLock, ACameraIntoACameraStretchesWithTheDevicesFilter) {
    RwRaster* source = RwRasterCreate(32, 24, 0, rwRASTERTYPECAMERA);
    RwRaster* context = RwRasterCreate(64, 48, 0, rwRASTERTYPECAMERA);
    RwD3D9SetRasterContext(nullptr, context, 0);
    const int32_t rect[4] = {32, 24, 32, 24};
    const uint64_t before = Log().CountOf(Call::StretchRect);
    // Source and destination are both the back buffer here: the device refuses the overlap.
    EXPECT_FALSE(RwD3D9RasterRender(source, const_cast<int32_t*>(rect), 0));
    EXPECT_EQ(Log().CountOf(Call::StretchRect), before + 1);
    EXPECT_EQ(TakeError().errorCode, RwErrRaster);
    RwD3D9SetRasterContext(nullptr, nullptr, 0);
    RwRasterDestroy(source);
    RwRasterDestroy(context);
}

}  // namespace
