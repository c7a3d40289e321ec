/*
 * Tests reading of DDS files at three depths. RtDDSTextureRead looks a name up along the image
 * path and returns a named texture; DDSRasterStreamRead, reached here through ReadBytes, turns a
 * stream into a raster; DDSDecodeLevel decodes one level into an image. The input comes from the
 * DdsWriter functions and is sometimes patched afterwards to make a header lie. Tests that need a
 * device edit its profile first and then call Start, because what the device supports decides
 * between keeping a compressed format and decoding it.
 */
#include "ImageFiles.h"

#include "platform/devices/d3d9/recording/Device.h"
#include "render/core/RwError.h"
#include "render/core/RwImage.h"
#include "render/core/RwRaster.h"
#include "render/core/RwStream.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9RasterExt.h"
#include "render/world/images/DDSDecode.h"
#include "render/world/images/DDSRasterStreamRead.h"
#include "render/world/images/RtDDSTextureRead.h"
#include "tools/qntexture/DdsWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace ImageTest {
namespace {

using namespace QNTexture;
using D3D9::D3DFMT_DXT5;

// The vector is taken by value because the stream reads straight from its memory, so it has to
// live until the stream is closed. A raster that comes back belongs to the test; a refused file
// gives null.
RwRaster* ReadBytes(std::vector<uint8_t> bytes) {
    RwMemory memory{bytes.data(), uint32_t(bytes.size())};
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
    RwRaster* raster = DDSRasterStreamRead(stream);
    RwStreamClose(stream, nullptr);
    return raster;
}

uint32_t PixelFormat(RwRaster* raster) {
    // Masks off the flags that share the format word, such as those for mip levels, so that the
    // pixel format can be compared by itself.
    return uint32_t(RwRasterGetFormat(raster)) & rwRASTERFORMATPIXELFORMATMASK;
}

// The first 4 bytes of a locked level (of the current face).
uint32_t FirstTexel(RwRaster* raster, uint8_t level) {
    // A failed lock gives 0. With a 16-bit format the four bytes hold two texels, so such a caller
    // masks with 0xFFFF to get the first.
    uint32_t texel = 0;
    if (const uint8_t* pixels = RwRasterLock(raster, level, rwRASTERLOCKREAD)) {
        std::memcpy(&texel, pixels, 4);
        RwRasterUnlock(raster);
    }
    return texel;
}

Picture Solid(uint32_t size, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    Picture p = Blank(size, size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
            Put(p, x, y, r, g, b, a);
    return p;
}

class DDSRead : public DeviceEngine {};

TEST_F(DDSRead, ThePathFindsTheFileInTheSecondFolderAndNamesTheTextureAsAsked) {
    ASSERT_TRUE(Start());
    files.Write("second\\crate.dds", WriteDds(Crate(16), DdsFormat::Dxt1, 5));
    // Folders are separated by semicolons and put in front of the name as they stand, hence the
    // trailing backslashes. Nothing lies in the first folder, so the search has to go on to the
    // second.
    RwImageSetPath("first\\;second\\");
    RwTexture* texture = RtDDSTextureRead("crate", nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->name, "crate");
    // The low byte holds the filter. This file with five levels gets 6, the single-level file in
    // the next test gets 2.
    EXPECT_EQ(texture->filterAddressing & 0xFF, 6u);
    EXPECT_EQ(RwRasterGetNumLevels(texture->raster), 5);
    EXPECT_TRUE(RwD3D9RasterIsCompressed(texture->raster));
    RwTextureDestroy(texture);
}

TEST_F(DDSRead, AnEmptyPathTriesTheBareNameAndNamesAfterItsLastElement) {
    ASSERT_TRUE(Start());
    files.Write("sub\\wall.dds", WriteDds(Checks(8, 8, 2, 0xFF0000, 0xFF), DdsFormat::A8R8G8B8));
    RwImageSetPath("");
    // The name may carry a folder when the path is empty; the texture is then named after the part
    // behind the last backslash.
    RwTexture* texture = RtDDSTextureRead("sub\\wall", nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->name, "wall");
    EXPECT_EQ(texture->filterAddressing & 0xFF, 2u);
    RwTextureDestroy(texture);
}

TEST_F(DDSRead, AbsoluteAndEscapingNamesAreNotLookedUp) {
    ASSERT_TRUE(Start());
    // The file exists under its bare name, so a null below comes from the refusal of the name and
    // not from an absent file.
    files.Write("crate.dds", WriteDds(Crate(8), DdsFormat::Dxt1));
    RwImageSetPath("");
    TakeError();
    for (const char* name : {"C:\\crate", "\\crate", "/crate", "..\\crate", "a\\..\\crate"}) {
        EXPECT_EQ(RtDDSTextureRead(name, nullptr), nullptr) << name;
        const Error error = TakeError();
        EXPECT_EQ(error.pluginID, 1u) << name;
        EXPECT_EQ(error.code, 22u) << name;
    }
    // Nothing was opened, so the names were turned down before the file layer was asked, though
    // the error is the same as for a missing file.
    EXPECT_EQ(files.opened, 0);
}

TEST_F(DDSRead, AMissingFileRecordsTheTextureError) {
    ASSERT_TRUE(Start());
    RwImageSetPath("a\\;b\\");
    TakeError();
    EXPECT_EQ(RtDDSTextureRead("nothing", nullptr), nullptr);
    const Error error = TakeError();
    EXPECT_EQ(error.pluginID, 1u);
    EXPECT_EQ(error.code, 22u);
}

TEST_F(DDSRead, Dxt1WithoutTransparentTexelsIs565WithoutAlpha) {
    ASSERT_TRUE(Start());
    RwRaster* raster = ReadBytes(WriteDds(Checks(16, 16, 4, 0xFF8000, 0x0080FF), DdsFormat::Dxt1, 3));
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(PixelFormat(raster), rwRASTERFORMAT565);
    EXPECT_EQ(RwD3D9RasterGetExt(raster)->alpha, 0);
    // The raster reports the depth of its 565 pixel format, although the texture data is
    // compressed.
    EXPECT_EQ(raster->depth, 16);
    RwRasterDestroy(raster);
}

TEST_F(DDSRead, OneTransparentTexelInALowerLevelMakesDxt1Alpha1555) {
    ASSERT_TRUE(Start());
    // Level 0 and 1 opaque; level 2 (4 x 4) gets one transparent texel.
    std::vector<uint8_t> bytes = WriteDds(Solid(16, 200, 100, 50), DdsFormat::Dxt1, 3);
    Picture small = Solid(4, 200, 100, 50);
    Put(small, 1, 1, 0, 0, 0, 0);
    std::vector<uint8_t> block;
    block = WriteDds(small, DdsFormat::Dxt1);
    // A 4 x 4 picture is one DXT1 block of 8 bytes, and the smallest of the levels 16, 8 and 4
    // comes last in the file. Replacing the last 8 bytes therefore changes level 2 alone, and the
    // alpha is found only if the reader looks past level 0.
    std::copy(block.end() - 8, block.end(), bytes.end() - 8);
    RwRaster* raster = ReadBytes(bytes);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(PixelFormat(raster), rwRASTERFORMAT1555);
    EXPECT_EQ(RwD3D9RasterGetExt(raster)->alpha, 1);
    RwRasterDestroy(raster);
}

TEST_F(DDSRead, Dxt5WithoutDeviceSupportDecodesTo4444WithGeneratedLevels) {
    // The formats must be taken out before Start, so that the device comes up without them.
    profile.textureFormats.erase(std::remove(profile.textureFormats.begin(), profile.textureFormats.end(), D3DFMT_DXT5),
                                 profile.textureFormats.end());
    ASSERT_TRUE(Start());
    RwRaster* raster = ReadBytes(WriteDds(Gradient(32, 32, 0xFF0000, 0x00FF00, true), DdsFormat::Dxt5, 6));
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(PixelFormat(raster), rwRASTERFORMAT4444);
    EXPECT_FALSE(RwD3D9RasterIsCompressed(raster));
    // 32 x 32 has the levels 32, 16, 8, 4, 2 and 1.
    EXPECT_EQ(RwRasterGetNumLevels(raster), 6);
    // A generated level holds the picture's colour, not zeros.
    EXPECT_NE(FirstTexel(raster, 2) & 0xFFFF, 0u);
    RwRasterDestroy(raster);
}

TEST_F(DDSRead, Dxt5WithoutDxt5Or4444DecodesTo1555) {
    // With DXT5 gone the test above gets 4444; with A4R4G4B4 gone as well, the choice falls to
    // 1555, which keeps one bit of alpha.
    for (D3D9::D3DFORMAT gone : {D3DFMT_DXT5, D3D9::D3DFMT_A4R4G4B4})
        profile.textureFormats.erase(std::remove(profile.textureFormats.begin(), profile.textureFormats.end(), gone),
                                     profile.textureFormats.end());
    ASSERT_TRUE(Start());
    RwRaster* raster = ReadBytes(WriteDds(Gradient(8, 8, 0xFF0000, 0x00FF00, true), DdsFormat::Dxt5));
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(PixelFormat(raster), rwRASTERFORMAT1555);
    RwRasterDestroy(raster);
}

TEST_F(DDSRead, ACubeMapLandsFaceByFace) {
    ASSERT_TRUE(Start());
    std::vector<Picture> faces;
    // The channels stay in range up to the last face: 40 * 5 = 200 and 255 - 200 = 55. As each
    // face differs in red and green, a face stored in the wrong place shows.
    for (uint8_t face = 0; face < 6; ++face)
        faces.push_back(Solid(8, uint8_t(40 * face), uint8_t(255 - 40 * face), 7));
    RwRaster* raster = ReadBytes(WriteDdsCube(faces, DdsFormat::A8R8G8B8));
    ASSERT_NE(raster, nullptr);
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
    EXPECT_EQ(ext->cube & 0x0F, 1);
    for (uint32_t face = 0; face < 6; ++face) {
        // The low four bits mark a cube map and the high four choose the face that the lock in
        // FirstTexel opens. Face 2 must then read 0xFF50AF07: red 80, green 175, blue 7.
        ext->cube = uint8_t(1 | face << 4);
        EXPECT_EQ(FirstTexel(raster, 0), 0xFF000000u | (40u * face) << 16 | (255u - 40 * face) << 8 | 7u) << face;
    }
    RwRasterDestroy(raster);
}

// An R5G6B5 file of 3 x 2 whose rows are 6 bytes, or padded to the header's pitch of 8.
std::vector<uint8_t> SmallR5G6B5(bool padded) {
    // The reds are 8, 16 up to 48, multiples of 8, so cutting them to 5 bits loses nothing and
    // leaves 1 to 6.
    Picture p = Blank(3, 2);
    for (uint32_t i = 0; i < 6; ++i)
        Put(p, i % 3, i / 3, 8 * (i + 1), 0, 0);
    std::vector<uint8_t> bytes = WriteDds(p, DdsFormat::R5G6B5);
    if (padded) {
        // The pitch field lies at byte 16 of the header, behind the 4-byte magic. Its low byte is
        // raised from 6 to 8, and two filler bytes follow each row: the first pair goes in at 128
        // header bytes plus 6. A reader that took rows as packed would read 0xEE filler as the
        // start of row two.
        bytes[4 + 16] = 8;
        bytes.insert(bytes.begin() + 128 + 6, {0xEE, 0xEE});
        bytes.insert(bytes.end(), {0xEE, 0xEE});
    }
    return bytes;
}

TEST_F(DDSRead, RowsAreReadWithTheFilesRowLength) {
    ASSERT_TRUE(Start());
    for (bool padded : {false, true}) {
        RwRaster* raster = ReadBytes(SmallR5G6B5(padded));
        ASSERT_NE(raster, nullptr) << padded;
        const uint8_t* pixels = RwRasterLock(raster, 0, rwRASTERLOCKREAD);
        ASSERT_NE(pixels, nullptr);
        for (uint32_t i = 0; i < 6; ++i) {
            uint16_t v;
            // The raster may have a longer row than the file, so texels are found through its
            // stride. Pixel 0 must be 8 >> 3 << 11, which is 0x0800.
            std::memcpy(&v, pixels + (i / 3) * uint32_t(raster->stride) + 2 * (i % 3), 2);
            EXPECT_EQ(v, uint16_t((8 * (i + 1)) >> 3 << 11)) << "padded " << padded << " pixel " << i;
        }
        RwRasterUnlock(raster);
        RwRasterDestroy(raster);
    }
}

TEST_F(DDSRead, AP8FileWithoutDevicePalettesIsDecodedThroughItsPalette) {
    ASSERT_TRUE(Start());
    RwRaster* raster = ReadBytes(WriteDds(Checks(8, 8, 2, 0x102030, 0xF0E0D0), DdsFormat::P8));
    ASSERT_NE(raster, nullptr);
    RwImage* image = MakeImage(8, 8, 32);
    ASSERT_TRUE(RwImageSetFromRaster(image, raster));
    // The raster may hold fewer bits per channel than the palette, so the high four bits of red
    // are compared. Byte 8 is the red of the third pixel, which lies in the second square because
    // the squares are 2 wide.
    EXPECT_EQ(image->pixels[0] & 0xF0, 0x10);
    EXPECT_EQ(image->pixels[8] & 0xF0, 0xF0);
    RwImageDestroy(image);
    RwRasterDestroy(raster);
}

TEST_F(DDSRead, TruncatedAndOversizedFilesFailAndLeaveNothing) {
    // The limit of 64 makes the 128 x 128 file at the end too large, while the others fit and fail
    // for being cut.
    profile.caps.MaxTextureWidth = 64;
    profile.caps.MaxTextureHeight = 64;
    ASSERT_TRUE(Start());
    const std::vector<std::vector<uint8_t>> files = {
        WriteDds(Crate(16), DdsFormat::Dxt1, 5), WriteDds(Crate(16), DdsFormat::Dxt5, 2),
        WriteDds(Crate(16), DdsFormat::A8R8G8B8, 3), WriteDds(Crate(8), DdsFormat::P8),
        WriteDds(Crate(8), DdsFormat::R5G6B5)};
    for (const std::vector<uint8_t>& whole : files)
        for (size_t cut : {size_t(3), size_t(100), size_t(128), whole.size() / 2, whole.size() - 1}) {
            EXPECT_EQ(ReadBytes(std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut))), nullptr) << cut;
        }
    EXPECT_EQ(ReadBytes(WriteDds(Crate(128), DdsFormat::Dxt1)), nullptr);
    TakeError();
}

TEST_F(DDSRead, AHeaderClaimingMoreTexelsThanTheFileHoldsMakesNoTexture) {
    // The device must allow the claimed size, otherwise the files would be refused for that and
    // the check against the file's length would go untested.
    profile.caps.MaxTextureWidth = 4096;
    profile.caps.MaxTextureHeight = 4096;
    ASSERT_TRUE(Start());
    auto* device = dynamic_cast<D3D9::CDevice*>(RwD3D9GetDevice());
    ASSERT_NE(device, nullptr);
    for (DdsFormat format : {DdsFormat::A8R8G8B8, DdsFormat::Dxt1, DdsFormat::P8}) {
        std::vector<uint8_t> bytes = WriteDds(Crate(4), format);
        // 4096 x 4096 claimed by a file of a few hundred bytes: height, then width.
        for (size_t at : {size_t(12), size_t(16)}) {
            const uint32_t side = 4096;
            std::memcpy(bytes.data() + at, &side, 4);
        }
        // The count is taken anew for each format and compared after the read, so the test sees a
        // texture that was made and thrown away again, not just the null result.
        const uint64_t before = device->Log().CountOf(D3D9::Call::CreateTexture);
        EXPECT_EQ(ReadBytes(bytes), nullptr);
        EXPECT_EQ(device->Log().CountOf(D3D9::Call::CreateTexture), before) << int(format);
    }
    TakeError();
}

TEST_F(DDSRead, AMipCountBeyondTheSizeIsCapped) {
    ASSERT_TRUE(Start());
    std::vector<uint8_t> bytes = WriteDds(Crate(4), DdsFormat::A8R8G8B8, 3);
    // Byte 28 is the low byte of the mip count. A 4 x 4 picture has no more than the levels 4, 2
    // and 1, and the file holds all three, so a count of 200 must be cut to 3 and the read
    // succeed.
    bytes[4 + 24] = 200;
    RwRaster* raster = ReadBytes(bytes);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(RwRasterGetNumLevels(raster), 3);
    RwRasterDestroy(raster);
}

// Decoding alone, on an image of the engine without a device.
class DDSDecode : public ImageEngine {};

TEST_F(DDSDecode, R5G6B5WhiteKeepsItsLowBitsClear) {
    RwImage* image = MakeImage(1, 1, 32);
    const uint8_t white[2] = {0xFF, 0xFF};
    // The 2 is the length of a row in bytes. White is 31 in red and blue and 63 in green; shifted
    // up they give 31 << 3 = 248 and 63 << 2 = 252, with no filling of the low bits.
    DDSDecodeLevel(D3D9::D3DFMT_R5G6B5, white, 2, nullptr, image);
    EXPECT_EQ(image->pixels[0], 248);
    EXPECT_EQ(image->pixels[1], 252);
    EXPECT_EQ(image->pixels[2], 248);
    EXPECT_EQ(image->pixels[3], 255);
    RwImageDestroy(image);
}

TEST_F(DDSDecode, ATwoByTwoDxt1StaysBlank) {
    RwImage* image = MakeImage(2, 2, 32);
    // Cleared beforehand, so that zeros afterwards mean that the decoder wrote no white. The loop
    // below covers the top row, 2 pixels of 4 bytes.
    std::memset(image->pixels, 0, size_t(image->stride) * 2);
    const std::vector<uint8_t> file = WriteDds(Solid(2, 255, 255, 255), DdsFormat::Dxt1);
    DDSDecodeLevel(D3D9::D3DFMT_DXT1, file.data() + 128, 8, nullptr, image);
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(image->pixels[i], 0);
    RwImageDestroy(image);
}

TEST_F(DDSDecode, Dxt1ThreeColourBlocksMarkTransparency) {
    RwImage* image = MakeImage(4, 4, 32);
    Picture p = Solid(4, 10, 200, 30);
    Put(p, 3, 3, 0, 0, 0, 0);
    const std::vector<uint8_t> file = WriteDds(p, DdsFormat::Dxt1);
    // The return value tells whether a transparent texel was met. Byte 15 of the fourth row is the
    // alpha of pixel (3, 3), the one made transparent above.
    EXPECT_TRUE(DDSDecodeLevel(D3D9::D3DFMT_DXT1, file.data() + 128, 8, nullptr, image));
    EXPECT_EQ(image->pixels[image->stride * 3 + 15], 0);
    EXPECT_EQ(image->pixels[3], 255);
    RwImageDestroy(image);
}

TEST_F(DDSDecode, Dxt5AlphaFollowsItsEndPoints) {
    RwImage* image = MakeImage(4, 4, 32);
    Picture p = Solid(4, 255, 0, 0, 255);
    Put(p, 0, 0, 255, 0, 0, 0);
    const std::vector<uint8_t> file = WriteDds(p, DdsFormat::Dxt5);
    // A DXT5 block takes 16 bytes, so that is the length of its one block row. Bytes 3 and 7 are
    // the alphas of the first two pixels, 0 and 255. The second pixel's red comes out as 248 since
    // its 5 bits are shifted up without filling, as with R5G6B5.
    DDSDecodeLevel(D3D9::D3DFMT_DXT5, file.data() + 128, 16, nullptr, image);
    EXPECT_EQ(image->pixels[3], 0);
    EXPECT_EQ(image->pixels[7], 255);
    EXPECT_EQ(image->pixels[4], 248);
    RwImageDestroy(image);
}

}  // namespace
}  // namespace ImageTest
