/*
 * Moves pixels between RwImage objects and rasters on a test D3D9 device, and checks which raster
 * format an image leads to. The fixture describes a device with palettised textures before opening
 * it; a test then builds an image, passes it through RwRasterSetFromImage or RwImageSetFromRaster,
 * and compares bytes, format bits and the error left behind. Tests that depend on the display
 * depth write it into the shared driver state first. Images are held by ImagePtr, while rasters
 * are plain pointers destroyed by hand.
 */
#include "DriverFixture.h"

#include "../ImageHelpers.h"
#include "render/core/RwError.h"
#include "render/core/RwImage.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/RwWorldServices.h"
#include "render/core/d3d9/RwD3D9DriverState.h"
#include "render/core/d3d9/RwD3D9ImageConvert.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9RasterExt.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace D3D9;
using RenderTest::DriverFixture;
using RenderTest::MakeImage;
using RenderTest::PixelBytes;
using RenderTest::TakeError;

using ImagePtr = std::unique_ptr<RwImage, RwBool (*)(RwImage*)>;

// The deleter is RwImageDestroy, so an image is freed even when a failed ASSERT leaves the test
// early.
ImagePtr Owned(RwImage* image) {
    return ImagePtr(image, RwImageDestroy);
}

// A 32-bit image of one colour with one pixel of `alpha`.
ImagePtr OneAlpha(int32_t size, uint8_t alpha) {
    // Only pixel 3 takes `alpha`, so size must be at least 2 for it to appear. Red changes from
    // pixel to pixel and wraps at 256: pixel 40 gets 280, stored as 24.
    std::vector<uint8_t> pixels;
    for (int32_t i = 0; i < size * size; ++i)
        pixels.insert(pixels.end(), {uint8_t(i * 7), 90, 200, uint8_t(i == 3 ? alpha : 255)});
    return Owned(MakeImage(size, size, 32, pixels));
}

class D3D9ImageConvert : public DriverFixture {
protected:
    // The profile is filled in before Open, since the device is opened from it. TakeError then
    // drops what start-up may have left, so that a later TakeError reports an error of the test
    // itself.
    void SetUp() override {
        profile.textureFormats.push_back(D3DFMT_P8);
        profile.caps.TextureCaps |= D3DPTEXTURECAPS_ALPHAPALETTE;
        ASSERT_TRUE(Open(64, 48) && Start());
        TakeError();
    }
};

TEST_F(D3D9ImageConvert, FormatsForThirtyTwoBitImages) {
    // At depth 32 an image with alpha gives 0x0500 and an opaque one 0x0600. At depth 16 an alpha
    // of 128 leads to 0x0300, which has several alpha bits, while 10 makes do with the single bit
    // of 0x0100.
    const struct {
        uint8_t alpha;
        uint32_t modeDepth;
        uint32_t expected;
    } rows[] = {
        {10, 16, 0x0100}, {10, 32, 0x0500}, {128, 32, 0x0500}, {128, 16, 0x0300},
        {255, 32, 0x0600}, {255, 16, 0x0200}, {0, 32, 0x0500},
    };
    for (const auto& row : rows) {
        RwD3D9State().mode.depth = row.modeDepth;
        EXPECT_EQ(RwD3D9SelectRasterFormatForImage(OneAlpha(4, row.alpha).get()), row.expected)
            << int(row.alpha) << " at " << row.modeDepth;
    }
}

TEST_F(D3D9ImageConvert, FormatsForIndexedImages) {
    ImagePtr image = Owned(MakeImage(4, 4, 8, std::vector<uint8_t>(16, 1)));
    for (int32_t i = 0; i < 256; ++i)
        image->palette[i] = {uint8_t(i), 0, 0, 255};
    EXPECT_EQ(RwD3D9SelectRasterFormatForImage(image.get()), 0x2600u);
    // No pixel refers to entry 9 yet, so its alpha changes nothing. Once pixel 5 holds index 9 the
    // answer becomes 0x2500: only palette entries in use count.
    image->palette[9].alpha = 40;
    EXPECT_EQ(RwD3D9SelectRasterFormatForImage(image.get()), 0x2600u);
    image->pixels[5] = 9;
    EXPECT_EQ(RwD3D9SelectRasterFormatForImage(image.get()), 0x2500u);
    ImagePtr small = Owned(MakeImage(4, 4, 4, std::vector<uint8_t>(16, 2)));
    for (int32_t i = 0; i < 16; ++i)
        small->palette[i] = {0, uint8_t(i), 0, 255};
    EXPECT_EQ(RwD3D9SelectRasterFormatForImage(small.get()), 0x4600u);
    // An index past the 4-bit palette (from a damaged file) reads nothing beyond it.
    small->palette[15].alpha = 0;
    // Entry 15 has just been made transparent, so clamping index 200 to 15 would find alpha and no
    // longer give 0x4600.
    small->pixels[0] = 200;
    EXPECT_EQ(RwD3D9SelectRasterFormatForImage(small.get()), 0x4600u);
}

TEST_F(D3D9ImageConvert, TheRasterFormatOfATextureImage) {
    RwD3D9State().mode.depth = 32;
    int32_t width = 0, height = 0, depth = 0, format = 0;
    ImagePtr image = OneAlpha(16, 128);
    // In 0x8004 the type is 4 and the format bits are empty, so the image decides them. Its alpha
    // of 128 at depth 32 selects 0x0500, and the pieces join as 0x8000 | 0x0500 | 4 = 0x8504.
    ASSERT_NE(RwImageFindRasterFormat(image.get(), 0x8004, &width, &height, &depth, &format), nullptr);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 16);
    EXPECT_EQ(depth, 32);
    EXPECT_EQ(format, 0x8504);
    EXPECT_EQ(RwImageFindRasterFormat(image.get(), 3, &width, &height, &depth, &format), nullptr);
    EXPECT_EQ(TakeError().errorCode, RwErrRasterType);
}

TEST_F(D3D9ImageConvert, AnOpaqueImageTurnsAPalettised8888RasterInto888) {
    RwRaster* raster = RwRasterCreate(8, 8, 0, 0x2504);
    ASSERT_NE(raster, nullptr);
    // The mask keeps the 8-bit palette bit and the format. The raster has to begin as 0x2500, or
    // the change to 0x2600 below would prove nothing.
    ASSERT_EQ(RwRasterGetFormat(raster) & 0x2F00, 0x2500);
    ImagePtr image = OneAlpha(8, 255);
    ASSERT_NE(RwRasterSetFromImage(raster, image.get()), nullptr);
    EXPECT_EQ(RwRasterGetFormat(raster) & 0x2F00, 0x2600);
    EXPECT_EQ(RwD3D9RasterGetExt(raster)->alpha, 0);
    EXPECT_EQ(raster->lockFlags & 0x1E, 0);
    RwRasterDestroy(raster);
}

TEST_F(D3D9ImageConvert, ALuminanceRasterReadsAsAGreyRamp) {
    RwRaster* raster = RwRasterCreate(4, 4, 0, 0x0404);
    ASSERT_NE(raster, nullptr);
    ImagePtr image = Owned(MakeImage(4, 4, 8));
    // The raster's pixels are never filled, so only the palette is checked: entry 77, for example,
    // must be (77, 77, 77, 255).
    ASSERT_NE(RwImageSetFromRaster(image.get(), raster), nullptr);
    for (int32_t i = 0; i < 256; ++i)
        EXPECT_EQ(image->palette[i], (RwRGBA{uint8_t(i), uint8_t(i), uint8_t(i), 255}));
    RwRasterDestroy(raster);
}

TEST_F(D3D9ImageConvert, TenBitChannelsGiveAlphaInSteps) {
    RwRaster* raster = RwRasterCreate(1, 1, 0, 0x0504);
    ASSERT_NE(raster, nullptr);
    // Only the recorded format changes, not the texture. Both layouts use four bytes a pixel, so
    // the same memory is simply read as 2-10-10-10.
    RwD3D9RasterGetExt(raster)->d3dFormat = D3DFMT_A2R10G10B10;
    uint8_t* pixels = RwRasterLock(raster, 0, rwRASTERLOCKREADWRITE);
    ASSERT_NE(pixels, nullptr);
    // Each 10-bit channel drops its low two bits: 0x3FC becomes 0xFF, 0x100 becomes 0x40 and 0x0C
    // becomes 0x03. Two bits of alpha give steps of 255 / 3, so 1 reads as 85.
    const uint32_t value = 1u << 30 | 0x3FCu << 20 | 0x100u << 10 | 0x0Cu;
    std::memcpy(pixels, &value, 4);
    ImagePtr image = Owned(MakeImage(1, 1, 32));
    ASSERT_NE(RwImageSetFromRaster(image.get(), raster), nullptr);
    EXPECT_EQ(PixelBytes(image.get()), (std::vector<uint8_t>{0xFF, 0x40, 0x03, 85}));
    RwRasterUnlock(raster);
    RwRasterDestroy(raster);
}

TEST_F(D3D9ImageConvert, ALargerImageIsResampledToTheRaster) {
    RwRaster* raster = RwRasterCreate(64, 64, 0, 0x0504);
    ASSERT_NE(raster, nullptr);
    std::vector<uint8_t> pixels;
    // A flat colour stays the same however neighbouring pixels are averaged, so the halved image
    // can be compared exactly.
    for (int32_t i = 0; i < 128 * 128; ++i)
        pixels.insert(pixels.end(), {10, 20, 30, 255});
    ImagePtr image = Owned(MakeImage(128, 128, 32, pixels));
    ASSERT_NE(RwRasterSetFromImage(raster, image.get()), nullptr);
    ImagePtr back = Owned(MakeImage(64, 64, 32));
    ASSERT_NE(RwImageSetFromRaster(back.get(), raster), nullptr);
    const std::vector<uint8_t> bytes = PixelBytes(back.get());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{10, 20, 30, 255}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{10, 20, 30, 255}));
    RwRasterDestroy(raster);
}

TEST_F(D3D9ImageConvert, ACompressedRasterIsNeitherReadNorWritten) {
    RwRaster* raster = RwRasterCreate(4, 4, 0, 0x0304);
    ASSERT_NE(raster, nullptr);
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
    // A bit in the high half of automipmap marks a raster as compressed, which is enough to have
    // both directions refused. It is cleared before the raster is destroyed, because the texture
    // underneath is a plain one.
    ext->automipmap |= 0x10;
    ImagePtr image = Owned(MakeImage(4, 4, 32));
    EXPECT_EQ(RwImageSetFromRaster(image.get(), raster), nullptr);
    EXPECT_EQ(TakeError().errorCode, RwErrRaster);
    EXPECT_EQ(raster->lockFlags & 0x06, 0);
    EXPECT_EQ(raster->pixels, nullptr);
    EXPECT_EQ(RwRasterSetFromImage(raster, image.get()), nullptr);
    EXPECT_EQ(TakeError().errorCode, RwErrRaster);
    ext->automipmap &= 0x0F;
    RwRasterDestroy(raster);
}

TEST_F(D3D9ImageConvert, FourBitImagesAreNotReadFromRasters) {
    RwRaster* raster = RwRasterCreate(4, 4, 0, 0x0504);
    ImagePtr image = Owned(MakeImage(4, 4, 4));
    EXPECT_EQ(RwImageSetFromRaster(image.get(), raster), nullptr);
    EXPECT_EQ(TakeError().errorCode, RwErrRaster);
    EXPECT_EQ(raster->pixels, nullptr);
    RwRasterDestroy(raster);
}

// The image a texture file gives: translucent or opaque by the file's name.
RwImage* ReadTextureFile(const char* path) {
    // No file is opened: only the text `opaque` in the path matters, so a bare name and a full
    // path give the same pixels. With 256 pixels, the translucent image has each alpha from 0 to
    // 255 once.
    const bool opaque = std::string(path).find("opaque") != std::string::npos;
    std::vector<uint8_t> pixels;
    for (int32_t i = 0; i < 16 * 16; ++i)
        pixels.insert(pixels.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 5), uint8_t(opaque ? 255 : i)});
    return MakeImage(16, 16, 32, pixels);
}

TEST_F(D3D9ImageConvert, ATextureReadByNameHoldsTheFilesPixels) {
    RwD3D9State().mode.depth = 32;
    ASSERT_TRUE(RwImageRegisterImageFormat("png", ReadTextureFile, nullptr));
    RwFileSystemService service{};
    // Any path is reported as present, so the lookup reaches the registered reader without a file
    // on disk. The service is a local passed by address, which is why it is taken out again at the
    // end of the test.
    service.fileExists = [](const char*) -> RwBool { return 1; };
    RwSetFileSystemService(&service);
    for (const char* name : {"glass", "opaque"}) {
        RwTexture* texture = RwTextureRead(name, nullptr);
        ASSERT_NE(texture, nullptr) << name;
        EXPECT_EQ(RwRasterGetFormat(texture->raster) & 0x0F00, std::string(name) == "glass" ? 0x0500 : 0x0600);
        ImagePtr source = Owned(ReadTextureFile(name));
        ImagePtr back = Owned(MakeImage(16, 16, 32));
        ASSERT_NE(RwImageSetFromRaster(back.get(), texture->raster), nullptr);
        EXPECT_EQ(PixelBytes(back.get()), PixelBytes(source.get())) << name;
        RwTextureDestroy(texture);
    }
    RwSetFileSystemService(nullptr);
}

// Every uncompressed colour format keeps an image within its precision.
TEST_F(D3D9ImageConvert, ImagesComeBackWithinTheFormatsPrecision) {
    // colourTolerance is the largest difference allowed in a colour channel. Dropping the low
    // three bits for a 5-bit channel costs at most 7, within 8; dropping four costs at most 15,
    // within 16.
    const struct {
        int32_t flags;
        int colourTolerance;
        bool keepsAlpha;
        bool grey;
    } rows[] = {
        {0x0504, 0, true, false},  {0x0604, 0, false, false}, {0x0104, 8, true, false},
        {0x0204, 8, false, false}, {0x0304, 16, true, false}, {0x0A04, 8, false, false},
        {0x0404, 1, false, true},  {0x2504, 24, true, false},
    };
    for (const auto& row : rows) {
        RwRaster* raster = RwRasterCreate(8, 8, 0, row.flags);
        ASSERT_NE(raster, nullptr) << std::hex << row.flags;
        std::vector<uint8_t> pixels;
        for (int32_t i = 0; i < 64; ++i) {
            // Pixel 10 is (40, 215, 30) in a coloured row and (40, 40, 40) in the grey one. Alpha
            // is either 255 or 0, so that even a one-bit alpha can return it exactly.
            const uint8_t v = uint8_t(i * 4);
            pixels.insert(pixels.end(), {v, row.grey ? v : uint8_t(255 - v), row.grey ? v : uint8_t(i * 3 % 256),
                                         uint8_t(i < 32 ? 255 : 0)});
        }
        if (row.grey)
            for (size_t i = 3; i < pixels.size(); i += 4)
                pixels[i] = 255;
        ImagePtr image = Owned(MakeImage(8, 8, 32, pixels));
        ASSERT_NE(RwRasterSetFromImage(raster, image.get()), nullptr) << std::hex << row.flags;
        ImagePtr back = Owned(MakeImage(8, 8, 32));
        ASSERT_NE(RwImageSetFromRaster(back.get(), raster), nullptr) << std::hex << row.flags;
        const std::vector<uint8_t> got = PixelBytes(back.get());
        for (size_t i = 0; i < got.size(); ++i) {
            if (i % 4 == 3) {
                EXPECT_EQ(got[i], row.keepsAlpha ? pixels[i] : 255) << std::hex << row.flags << " at " << i;
                continue;
            }
            // Where the format keeps alpha, the colour of a transparent pixel is not compared. The
            // index finds the alpha byte of the same pixel: byte 133 is in pixel 33, whose alpha
            // is byte 135.
            if (!row.keepsAlpha || pixels[i - i % 4 + 3] == 255) {
                EXPECT_LE(std::abs(int(got[i]) - int(pixels[i])), row.colourTolerance)
                    << std::hex << row.flags << " at " << std::dec << i;
            }
        }
        RwRasterDestroy(raster);
    }
}

TEST_F(D3D9ImageConvert, ReadersAndWritersAgreeOnEveryFormatWithBoth) {
    const D3DFORMAT formats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,  D3DFMT_X1R5G5B5,
                                 D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8R3G3B2, D3DFMT_X4R4G4B4,
                                 D3DFMT_A8B8G8R8, D3DFMT_X8B8G8R8, D3DFMT_A8L8,    D3DFMT_L16};
    const RwRGBA colour{0xF0, 0xF0, 0xF0, 0xFF};
    for (D3DFORMAT format : formats) {
        RwD3D9PixelReader read = RwD3D9PixelReaderOf(format);
        RwD3D9PixelWriter write = RwD3D9PixelWriterOf(format);
        ASSERT_TRUE(read && write) << format;
        // Equal channels let formats that store only luminance return the colour too, and alpha
        // must read as 0xFF even from formats without alpha bits.
        const RwRGBA back = read(write(colour));
        EXPECT_EQ(back.alpha, 0xFF) << format;
        EXPECT_GE(back.red, 0xC0) << format;
    }
    EXPECT_EQ(RwD3D9PixelWriterOf(D3DFMT_A8), nullptr);
    EXPECT_EQ(RwD3D9PixelReaderOf(D3DFMT_G16R16), nullptr);
    // Weights of 0.299, 0.587 and 0.114 give 29.9 + 117.4 + 5.7 = 153; the alpha of 0 has no
    // effect.
    EXPECT_EQ(RwD3D9Luminance(RwRGBA{100, 200, 50, 0}), 153u);
}

}  // namespace
