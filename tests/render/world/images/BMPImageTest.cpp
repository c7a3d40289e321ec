/*
 * Tests reading and writing of BMP files through the engine's file layer. For reading, a BmpSpec
 * describes a bitmap, MakeBmp turns it into bytes, and ReadBmp stores those under a fixed name and
 * hands the name to the reader. For writing, an image is built in memory, written, compared byte
 * by byte with the expected file and read back. Images that come back belong to the test, which
 * destroys them; malformed bitmaps must give null.
 */
#include "ImageFiles.h"

#include "../LargestRequest.h"

#include "render/core/RwError.h"
#include "render/core/RwImage.h"
#include "render/world/images/RtBMPImage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ImageTest {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Put16 keeps the low 16 bits of what it gets, so the value goes out low byte first: 0x11223344
// becomes 44 33 22 11.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v);
    Put16(out, v >> 16);
}

uint32_t Get32(const std::vector<uint8_t>& in, size_t at) {
    return uint32_t(in[at]) | uint32_t(in[at + 1]) << 8 | uint32_t(in[at + 2]) << 16 | uint32_t(in[at + 3]) << 24;
}

// A bitmap with a 40-byte header (or a 12-byte core header), a palette of
// `paletteEntries` and the given pixel bytes right behind it.
struct BmpSpec {
    int32_t width;
    int32_t height;
    uint32_t bitCount;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    uint32_t paletteEntries = 0;
    std::vector<uint8_t> pixels = {};
    bool core = false;
    // Ignored for a core header, whose size is fixed at 12.
    uint32_t infoSize = 40;
    // Added to the pixel offset stored in the file header while the pixels stay where they are, so
    // a nonzero value makes the header disagree with the file.
    int32_t offsetShift = 0;
};

std::vector<uint8_t> MakeBmp(const BmpSpec& spec) {
    const uint32_t infoSize = spec.core ? 12 : spec.infoSize;
    const uint32_t entryBytes = spec.core ? 3 : 4;
    // For example 14 + 40 = 54 for a 24-bit image, or 14 + 12 + 256 * 3 = 794 for a core header
    // with a full palette.
    const uint32_t offset = 14 + infoSize + spec.paletteEntries * entryBytes;
    std::vector<uint8_t> out = {'B', 'M'};
    Put32(out, offset + uint32_t(spec.pixels.size()));
    Put32(out, 0);
    // The sum is made in signed numbers so that a negative shift works: 54 with a shift of -2 is
    // stored as 52.
    Put32(out, uint32_t(int32_t(offset) + spec.offsetShift));
    Put32(out, infoSize);
    if (spec.core) {
        Put16(out, uint32_t(spec.width));
        Put16(out, uint32_t(spec.height));
        Put16(out, 1);
        Put16(out, spec.bitCount);
    } else {
        Put32(out, uint32_t(spec.width));
        Put32(out, uint32_t(spec.height));
        Put16(out, 1);
        Put16(out, spec.bitCount);
        Put32(out, spec.compression);
        Put32(out, 0);
        Put32(out, 0);
        Put32(out, 0);
        Put32(out, spec.coloursUsed);
        Put32(out, 0);
        // The fields above always fill 40 bytes. A larger infoSize is padded with zeros, a smaller
        // one cuts the header: with 20 the output shrinks to 34 bytes, which matches the offset
        // computed above.
        out.resize(14 + infoSize, 0);
    }
    for (uint32_t i = 0; i < spec.paletteEntries; ++i) {
        // Entries are stored blue, green, red. Entry 200 holds 200, 100, 55, three different
        // values, so a reader that swapped channels would be noticed.
        out.insert(out.end(), {uint8_t(i), uint8_t(i / 2), uint8_t(255 - i)});
        if (!spec.core)
            out.push_back(0);
    }
    out.insert(out.end(), spec.pixels.begin(), spec.pixels.end());
    return out;
}

class BMPImage : public ImageEngine {
protected:
    RwImage* ReadBmp(const BmpSpec& spec) {
        files.Write("picture.bmp", MakeBmp(spec));
        return RtBMPImageRead("picture.bmp");
    }
};

TEST_F(BMPImage, TwentyFourBitRowsArePaddedToEightBytesAndStoredBottomFirst) {
    BmpSpec spec{2, 2, 24};
    // Two pixels take 6 bytes and two more pad the row to 8. The file's first row is the image's
    // bottom row, and 10, 20, 30 in blue, green, red order becomes 30, 20, 10 with alpha 255.
    spec.pixels = {1, 2, 3, 4, 5, 6, 0, 0, 10, 20, 30, 40, 50, 60, 0, 0};
    RwImage* image = ReadBmp(spec);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->depth, 32);
    const uint8_t top[8] = {30, 20, 10, 255, 60, 50, 40, 255};
    const uint8_t bottom[8] = {3, 2, 1, 255, 6, 5, 4, 255};
    EXPECT_EQ(std::memcmp(image->pixels, top, 8), 0);
    EXPECT_EQ(std::memcmp(image->pixels + image->stride, bottom, 8), 0);
    RwImageDestroy(image);
}

TEST_F(BMPImage, ACoreHeaderReadsA768BytePalette) {
    BmpSpec spec{1, 1, 8};
    spec.core = true;
    spec.paletteEntries = 256;
    spec.pixels = {200, 0, 0, 0};
    RwImage* image = ReadBmp(spec);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->depth, 8);
    EXPECT_EQ(image->pixels[0], 200);
    EXPECT_EQ(image->palette[200].red, 55);
    EXPECT_EQ(image->palette[200].green, 100);
    EXPECT_EQ(image->palette[200].blue, 200);
    EXPECT_EQ(image->palette[255].alpha, 255);
    RwImageDestroy(image);
}

class ColoursUsed : public BMPImage, public testing::WithParamInterface<uint32_t> {};

// The file holds 256 entries whatever the count field says. Checking the last entry, blue 255 and
// red 0, shows that the palette was read to its end.
TEST_P(ColoursUsed, OutsideOneTo256ReadsAllEntries) {
    BmpSpec spec{1, 1, 8};
    spec.coloursUsed = GetParam();
    spec.paletteEntries = 256;
    spec.pixels = {255, 0, 0, 0};
    RwImage* image = ReadBmp(spec);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->palette[255].blue, 255);
    EXPECT_EQ(image->palette[255].red, 0);
    RwImageDestroy(image);
}

INSTANTIATE_TEST_SUITE_P(Counts, ColoursUsed, testing::Values(0u, 257u, 0xFFFFFFFFu));

TEST_F(BMPImage, AFourBitImageOfWidthThreeUsesNibblesHighFirst) {
    BmpSpec spec{3, 1, 4};
    spec.paletteEntries = 16;
    // 0x5A holds the indices 5 and 10, and the high half of 0xC0 holds 12. Its low half and the
    // two zero bytes are padding, and each index gets a byte of its own in the image.
    spec.pixels = {0x5A, 0xC0, 0, 0};
    RwImage* image = ReadBmp(spec);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->depth, 4);
    const uint8_t indices[3] = {5, 10, 12};
    EXPECT_EQ(std::memcmp(image->pixels, indices, 3), 0);
    RwImageDestroy(image);
}

TEST_F(BMPImage, EndOfBitmapAfterTheSecondRowLeavesTheOthersBlank) {
    BmpSpec spec{4, 4, 8, 1};
    spec.paletteEntries = 256;
    // 4 7 fills the bottom row with 7s and 0 0 ends it. 2 9 puts two 9s into the next row, then 0
    // 3 announces the literal bytes 1 2 3 and a pad byte; a row of four has room for the 1 and the
    // 2. 0 1 ends the bitmap with two rows still unread.
    spec.pixels = {4, 7, 0, 0, 2, 9, 0, 3, 1, 2, 3, 0, 0, 1};
    RwImage* image = ReadBmp(spec);
    ASSERT_NE(image, nullptr);
    const uint8_t bottom[4] = {7, 7, 7, 7};
    const uint8_t next[4] = {9, 9, 1, 2};
    EXPECT_EQ(std::memcmp(image->pixels + 3 * image->stride, bottom, 4), 0);
    EXPECT_EQ(std::memcmp(image->pixels + 2 * image->stride, next, 4), 0);
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(image->pixels[x], 0);
    RwImageDestroy(image);
}

TEST_F(BMPImage, AShortRunLengthRowShowsNoBytesOfTheRowBefore) {
    BmpSpec spec{4, 2, 8, 1};
    spec.paletteEntries = 256;
    // The bottom row is four 7s; the top row gets one 9 and ends. A row buffer carried over
    // without clearing would show 9 7 7 7 instead of 9 0 0 0.
    spec.pixels = {4, 7, 0, 0, 1, 9, 0, 0};
    RwImage* image = ReadBmp(spec);
    ASSERT_NE(image, nullptr);
    const uint8_t top[4] = {9, 0, 0, 0};
    EXPECT_EQ(std::memcmp(image->pixels, top, 4), 0);
    RwImageDestroy(image);
}

TEST_F(BMPImage, ABitCountWithoutConversionKeepsItsImageAndRecordsTheDepthError) {
    BmpSpec spec{4, 1, 2};
    spec.paletteEntries = 4;
    spec.pixels = {0x1B, 0, 0, 0};
    // Drops an error left from earlier, so the one taken after the read comes from that read.
    TakeError();
    RwImage* image = ReadBmp(spec);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->depth, 32);
    EXPECT_EQ(image->pixels[3], 0);
    const Error error = TakeError();
    EXPECT_EQ(error.code, 0x80000008u);
    RwImageDestroy(image);
}

struct RefusedCase {
    const char* name;
    BmpSpec spec;
};

class RefusedBitmap : public BMPImage, public testing::WithParamInterface<RefusedCase> {};

// The cases share one expectation, a null image; which error was recorded is not checked.
TEST_P(RefusedBitmap, ReadsNothing) {
    EXPECT_EQ(ReadBmp(GetParam().spec), nullptr);
    TakeError();
}

BmpSpec Spec(int32_t width, int32_t height, uint32_t bitCount, uint32_t compression, std::vector<uint8_t> pixels) {
    BmpSpec spec{width, height, bitCount, compression};
    // Up to 8 bits the palette is full, so 4 bits give 16 entries; a 24-bit image gets none.
    spec.paletteEntries = bitCount <= 8 ? 1u << bitCount : 0;
    spec.pixels = std::move(pixels);
    return spec;
}

// MakeBmp computes the pixel offset from the same size, so the header length is the one thing out
// of order in these files.
BmpSpec WithInfoSize(uint32_t size) {
    BmpSpec spec = Spec(1, 1, 24, 0, {1, 2, 3, 0});
    spec.infoSize = size;
    return spec;
}

BmpSpec WithOffsetShift(int32_t shift) {
    BmpSpec spec = Spec(1, 1, 24, 0, {1, 2, 3, 0});
    spec.offsetShift = shift;
    return spec;
}

// The run-length cases are 4 pixels wide: a run of 200 and a literal run of 9 both overshoot the
// row, and 0 2 is the escape that moves the position. A shift of -2 points the pixels at byte 52,
// inside headers that end at 54. CutShortRows needs two rows of 8 bytes and has one.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedBitmap,
    testing::Values(RefusedCase{"InfoLongerThan1028", WithInfoSize(1032)},
                    RefusedCase{"InfoBetweenCoreAndStandard", WithInfoSize(20)},
                    RefusedCase{"NegativeHeight", Spec(1, -1, 24, 0, {1, 2, 3, 0})},
                    RefusedCase{"ZeroWidth", Spec(0, 1, 24, 0, {})},
                    RefusedCase{"HugeWidth", Spec(100000, 1, 24, 0, {})},
                    RefusedCase{"RunPastTheRow", Spec(4, 1, 8, 1, {200, 7, 0, 1})},
                    RefusedCase{"AbsoluteRunPastTheRow", Spec(4, 1, 8, 1, {0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0})},
                    RefusedCase{"RunLengthDelta", Spec(4, 1, 8, 1, {0, 2, 1, 1})},
                    RefusedCase{"RunLengthFourBit", Spec(4, 1, 4, 2, {4, 0x11, 0, 1})},
                    RefusedCase{"DataOffsetBehindTheHeaders", WithOffsetShift(-2)},
                    RefusedCase{"CutShortRows", Spec(2, 2, 24, 0, {1, 2, 3, 4, 5, 6, 0, 0})}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(BMPImage, AThirtyTwoBitImageOfWidthThreeIsWrittenWithTwelveByteRows) {
    // A row is 3 * 4 = 12 bytes in the image, and 3 * 3 = 9 padded to 12 in the file. The bottom
    // row starts at byte 12, so its pixels 12 13 14 15, 16 17 18 19 and 20 21 22 23 lose their
    // fourth byte and come out as 14 13 12, 18 17 16, 22 21 20.
    RwImage* image = MakeImage(3, 2, 32);
    for (int32_t i = 0; i < image->stride * 2; ++i)
        image->pixels[i] = uint8_t(i);
    ASSERT_EQ(RtBMPImageWrite(image, "out.bmp"), image);
    const std::vector<uint8_t> bytes = files.Read("out.bmp");
    ASSERT_EQ(bytes.size(), 12u * 2 + 54);
    EXPECT_EQ(Get32(bytes, 2), 12u * 2 + 54);
    EXPECT_EQ(Get32(bytes, 10), 54u);
    // The file's first row is the image's bottom row, blue first, padded with zeros.
    const uint8_t row[12] = {14, 13, 12, 18, 17, 16, 22, 21, 20, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data() + 54, row, 12), 0);
    RwImage* back = RtBMPImageRead("out.bmp");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pixels[back->stride], 12);
    // The image had 3 here. Alpha is not stored in the file, so the reader fills in 255.
    EXPECT_EQ(back->pixels[3], 255);
    RwImageDestroy(back);
    RwImageDestroy(image);
}

TEST_F(BMPImage, AFourBitImageOfWidthThreeIsWrittenWithFourByteRows) {
    RwImage* image = MakeImage(3, 1, 4);
    for (int32_t i = 0; i < 16; ++i)
        image->palette[i] = RwRGBA{uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), 0};
    const uint8_t indices[3] = {1, 2, 15};
    std::memcpy(image->pixels, indices, 3);
    ASSERT_EQ(RtBMPImageWrite(image, "four.bmp"), image);
    const std::vector<uint8_t> bytes = files.Read("four.bmp");
    // Headers of 54 bytes, 16 palette entries of 4 bytes, and one row: three indices need 2 bytes,
    // padded to 4.
    ASSERT_EQ(bytes.size(), 54u + 64 + 4);
    EXPECT_EQ(Get32(bytes, 46), 16u);
    // Entry 5 was red 5, green 10, blue 15, alpha 0. It is written blue first, and the fourth byte
    // is 0xFF whatever the alpha was.
    const uint8_t entry[4] = {15, 10, 5, 0xFF};
    EXPECT_EQ(std::memcmp(bytes.data() + 54 + 4 * 5, entry, 4), 0);
    const uint8_t row[4] = {0x12, 0xF0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data() + 54 + 64, row, 4), 0);
    RwImage* back = RtBMPImageRead("four.bmp");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::memcmp(back->pixels, indices, 3), 0);
    RwImageDestroy(back);
    RwImageDestroy(image);
}

TEST_F(BMPImage, AHeaderClaimingMoreRowsThanTheFileHoldsIsRefusedBeforeThePixelsAreMade) {
    RwImage* image = MakeImage(4, 4, 8);
    ASSERT_EQ(RtBMPImageWrite(image, "small.bmp"), image);
    RwImageDestroy(image);
    std::vector<uint8_t> bytes = files.Read("small.bmp");
    // 8192 x 8192 claimed by a file of a kilobyte: width, then height; stored plain, then in an unknown way.
    for (size_t at : {size_t(18), size_t(22)}) {
        const uint32_t side = 8192;
        std::memcpy(bytes.data() + at, &side, 4);
    }
    for (uint8_t compression : {0, 9}) {
        // Byte 30 is the low byte of the compression field; the three above it are zero already.
        bytes[30] = compression;
        files.Write("claims.bmp", bytes);
        // Made after the file is written, so the test's own work does not count. 8192 * 8192
        // pixels at one byte would need 64 MiB, while the limit checked below is 1 MiB.
        WorldTest::LargestRequest largest;
        EXPECT_EQ(RtBMPImageRead("claims.bmp"), nullptr);
        EXPECT_LT(largest.Largest(), size_t(1) << 20) << int(compression);
        TakeError();
    }
}

}  // namespace
}  // namespace ImageTest
