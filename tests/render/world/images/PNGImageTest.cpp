/*
 * Checks the PNG reader and writer against libpng itself. MakePng builds a file in memory from
 * known rows, the fixture stores it in the temporary folder, and the reader under test opens it
 * from there; in the other direction FactsOf lets libpng report what the writer put in a file. The
 * first tests compare pixels and palettes for several colour types and for round trips. The later
 * ones cut, damage or forge files and expect null, and two of them also limit the largest memory
 * request made during the read.
 */
#include "ImageFiles.h"

#include "../LargestRequest.h"

#include "render/core/RwError.h"
#include "render/core/RwImage.h"
#include "render/world/images/RtPNGImage.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>

namespace ImageTest {
namespace {

// A PNG file made by libpng itself from packed rows.
struct PngSpec {
    uint32_t width;
    uint32_t height;
    int bitDepth;
    int colourType;
    std::vector<uint8_t> rows;  // packed, rowBytes each
    // An empty palette or alpha list leaves its chunk out of the file.
    std::vector<png_color> palette = {};
    std::vector<uint8_t> alphas = {};
};

std::vector<uint8_t> MakePng(const PngSpec& spec) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point. Both structures are freed and the
    // caller gets an empty file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    // libpng takes a plain function pointer, so the lambda captures nothing and gets the output
    // vector back through the io pointer.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t length) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette and alphas have to be set before png_write_info, which writes their chunks.
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
    if (!spec.alphas.empty())
        png_set_tRNS(png, info, spec.alphas.data(), int(spec.alphas.size()), nullptr);
    png_write_info(png, info);
    // The row size comes from the data, so height must not be zero and rows must hold full packed
    // rows. A width of 8193 at one bit needs 1025 bytes, the last one holding a single pixel.
    const size_t rowBytes = spec.rows.size() / spec.height;
    for (uint32_t y = 0; y < spec.height; ++y)
        png_write_row(png, spec.rows.data() + y * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// What libpng reads of a file's header and palette chunks.
struct PngFacts {
    int bitDepth = 0;
    int colourType = 0;
    int paletteEntries = 0;
    int alphaEntries = 0;
};

PngFacts FactsOf(const std::vector<uint8_t>& bytes) {
    PngFacts facts;
    FILE* file = fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // An error in the calls below lands here, where the structures and the stream are released.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return facts;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    facts.bitDepth = png_get_bit_depth(png, info);
    facts.colourType = png_get_color_type(png, info);
    // libpng leaves the count alone when a chunk is absent, so a missing palette or alpha list
    // shows as 0 entries. The arrays belong to libpng and go with the info structure; the counts
    // are what is kept.
    png_colorp palette = nullptr;
    png_get_PLTE(png, info, &palette, &facts.paletteEntries);
    png_bytep alphas = nullptr;
    png_get_tRNS(png, info, &alphas, &facts.alphaEntries, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return facts;
}

class PNGImage : public ImageEngine {
protected:
    // The caller destroys the image; it is null when the reader refuses the file.
    RwImage* ReadPng(const PngSpec& spec) {
        files.Write("picture.png", MakePng(spec));
        return RtPNGImageRead("picture.png");
    }
};

TEST_F(PNGImage, SixteenBitRgbReadsAsThirtyTwoBitsWithOpaqueAlpha) {
    // Samples are two bytes, high byte first, and the high byte is what the image keeps: 0x1234
    // becomes 0x12 and 0x8001 becomes 0x80. The file has no alpha, so 255 is filled in.
    PngSpec spec{2, 1, 16, PNG_COLOR_TYPE_RGB, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF, 0, 0, 0x80, 0x01}};
    RwImage* image = ReadPng(spec);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->depth, 32);
    const uint8_t expected[8] = {0x12, 0x56, 0x9A, 255, 0xFF, 0x00, 0x80, 255};
    EXPECT_EQ(std::memcmp(image->pixels, expected, 8), 0);
    RwImageDestroy(image);
}

TEST_F(PNGImage, ATwoBitPaletteReadsAsDepthFourWithAGreyRampBeyondTheFilesEntriesAndItsAlphas) {
    // Pixels 0, 1, 2, 3 in one byte; three palette entries, three alphas.
    PngSpec spec{4, 1, 2, PNG_COLOR_TYPE_PALETTE, {0x1B}, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {10, 20, 30}};
    RwImage* image = ReadPng(spec);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->depth, 4);
    // The image holds one index per byte even at depth 4: 0x1B is 00 01 10 11 in binary and
    // unpacks to these four bytes.
    const uint8_t indices[4] = {0, 1, 2, 3};
    EXPECT_EQ(std::memcmp(image->pixels, indices, 4), 0);
    EXPECT_EQ(image->palette[0].red, 255);
    EXPECT_EQ(image->palette[0].alpha, 10);
    EXPECT_EQ(image->palette[2].blue, 255);
    EXPECT_EQ(image->palette[2].alpha, 30);
    // The file defines entries 0 to 2. The rest of the sixteen are filled with their own index as
    // an opaque level, so entry 5 has red and blue 5.
    for (int i = 3; i < 16; ++i) {
        EXPECT_EQ(image->palette[i].red, i);
        EXPECT_EQ(image->palette[i].blue, i);
        EXPECT_EQ(image->palette[i].alpha, 255);
    }
    RwImageDestroy(image);
}

TEST_F(PNGImage, GreyReadsAsDepthEightWithAGreyRamp) {
    // One byte holds two four-bit pixels, 15 and 1. They are widened to the full range by a factor
    // of 17: 15 * 17 = 255 and 1 * 17 = 0x11.
    PngSpec spec{2, 1, 4, PNG_COLOR_TYPE_GRAY, {0xF1}};
    RwImage* image = ReadPng(spec);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->depth, 8);
    EXPECT_EQ(image->pixels[0], 0xFF);
    EXPECT_EQ(image->pixels[1], 0x11);
    // The widened level is itself the palette index, so the palette has to map each tested index
    // to the same grey.
    EXPECT_EQ(image->palette[0x11].green, 0x11);
    EXPECT_EQ(image->palette[200].red, 200);
    EXPECT_EQ(image->palette[200].alpha, 255);
    RwImageDestroy(image);
}

TEST_F(PNGImage, GreyWithAlphaIsCopiedToTheColours) {
    PngSpec spec{1, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, {0x40, 0x80}};
    RwImage* image = ReadPng(spec);
    ASSERT_NE(image, nullptr);
    const uint8_t expected[4] = {0x40, 0x40, 0x40, 0x80};
    EXPECT_EQ(std::memcmp(image->pixels, expected, 4), 0);
    RwImageDestroy(image);
}

TEST_F(PNGImage, AThirtyTwoBitImageRoundTrips) {
    RwImage* image = MakeImage(5, 3, 32);
    // The bytes wrap at 256, and as 37 is odd no value repeats within 256 bytes, so a misplaced
    // byte shows up in the comparison.
    for (int32_t i = 0; i < image->stride * 3; ++i)
        image->pixels[i] = uint8_t(i * 37);
    ASSERT_EQ(RtPNGImageWrite(image, "out.png"), image);
    RwImage* back = RtPNGImageRead("out.png");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->depth, 32);
    // Rows are compared one by one because the two strides may differ; 20 is 5 pixels of 4 bytes.
    for (int32_t y = 0; y < 3; ++y)
        EXPECT_EQ(std::memcmp(back->pixels + y * back->stride, image->pixels + y * image->stride, 20), 0) << y;
    RwImageDestroy(back);
    RwImageDestroy(image);
}

TEST_F(PNGImage, DepthFourIsWrittenWithSixteenPaletteAndAlphaEntries) {
    RwImage* image = MakeImage(3, 2, 4);
    // Red and alpha differ from entry to entry, so a shifted or lost entry is noticed: entry 9 has
    // alpha 255 - 9 = 246, which is checked after the round trip.
    for (int32_t i = 0; i < 16; ++i)
        image->palette[i] = RwRGBA{uint8_t(i * 16), 0, 0, uint8_t(255 - i)};
    const uint8_t rows[2][3] = {{1, 2, 15}, {0, 7, 9}};
    for (int32_t y = 0; y < 2; ++y)
        std::memcpy(image->pixels + y * image->stride, rows[y], 3);
    ASSERT_EQ(RtPNGImageWrite(image, "four.png"), image);
    // libpng examines the header here, so a mistake that the writer and the reader share cannot
    // hide behind a matching round trip.
    const PngFacts facts = FactsOf(files.Read("four.png"));
    EXPECT_EQ(facts.bitDepth, 4);
    EXPECT_EQ(facts.colourType, PNG_COLOR_TYPE_PALETTE);
    // The pixels use six of the indices, yet the whole palette of sixteen has to be written.
    EXPECT_EQ(facts.paletteEntries, 16);
    EXPECT_EQ(facts.alphaEntries, 16);
    RwImage* back = RtPNGImageRead("four.png");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->depth, 4);
    EXPECT_EQ(std::memcmp(back->pixels + back->stride, rows[1], 3), 0);
    EXPECT_EQ(back->palette[9].alpha, 246);
    RwImageDestroy(back);
    RwImageDestroy(image);
}

TEST_F(PNGImage, NullArgumentsAnswerAsTheyShould) {
    // Drops an error left pending, so that the code checked below comes from the null read.
    TakeError();
    EXPECT_EQ(RtPNGImageRead(nullptr), nullptr);
    const Error error = TakeError();
    EXPECT_EQ(error.code, 0x80000016u);
    RwImage* image = MakeImage(1, 1, 32);
    // With a null name the writer still returns the image it was given, so this result does not
    // tell that nothing was written. The count of opened files does.
    EXPECT_EQ(RtPNGImageWrite(image, nullptr), image);
    EXPECT_EQ(RtPNGImageWrite(nullptr, "x.png"), nullptr);
    EXPECT_EQ(files.opened, 0);
    RwImageDestroy(image);
}

TEST_F(PNGImage, TruncatedDamagedAndHugeFilesFail) {
    RwImage* image = MakeImage(16, 16, 32);
    for (int32_t i = 0; i < image->stride * 16; ++i)
        image->pixels[i] = uint8_t(i * 7 + i / 5);
    ASSERT_TRUE(RtPNGImageWrite(image, "whole.png"));
    RwImageDestroy(image);
    const std::vector<uint8_t> whole = files.Read("whole.png");
    // An empty file, the signature alone, a cut inside the header chunk (which ends at byte 33),
    // half the file, and a cut of 13 bytes, which takes the 12-byte end chunk and the last byte of
    // the chunk before it.
    for (size_t cut : {size_t(0), size_t(8), size_t(30), whole.size() / 2, whole.size() - 13}) {
        files.Write("cut.png", std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)));
        EXPECT_EQ(RtPNGImageRead("cut.png"), nullptr) << cut;
    }
    std::vector<uint8_t> damaged = whole;
    // Changes four bits of one byte, so the chunk around it no longer agrees with its checksum.
    damaged[damaged.size() / 2] ^= 0x5A;
    files.Write("damaged.png", damaged);
    EXPECT_EQ(RtPNGImageRead("damaged.png"), nullptr);
    // A valid file, but one pixel wider than the 8192 that the next test reads successfully.
    files.Write("huge.png", MakePng({8193, 1, 1, PNG_COLOR_TYPE_GRAY, std::vector<uint8_t>(1025, 0)}));
    EXPECT_EQ(RtPNGImageRead("huge.png"), nullptr);
    EXPECT_EQ(RtPNGImageRead("missing.png"), nullptr);
    TakeError();
}

TEST_F(PNGImage, AHeaderClaimingMoreRowsThanTheFileCanInflateToIsRefusedBeforeThePixelsAreMade) {
    // 8192 x 8192 grey: the whole file is valid; its first 100 bytes cannot hold 8 MB of rows.
    const std::vector<uint8_t> whole =
        MakePng({8192, 8192, 1, PNG_COLOR_TYPE_GRAY, std::vector<uint8_t>(size_t(1024) * 8192, 0)});
    ASSERT_GT(whole.size(), 100u);
    files.Write("claims.png", std::vector<uint8_t>(whole.begin(), whole.begin() + 100));
    // Made after the 8 MB of rows above have been built, just before the read it is meant to
    // measure.
    WorldTest::LargestRequest largest;
    EXPECT_EQ(RtPNGImageRead("claims.png"), nullptr);
    // Deflate expands at most about 1032 to 1, so 100 bytes give roughly 100 KB at best. The limit
    // of 1 MB is far below the 8 MB of packed rows, so a reader that made the pixels first would
    // exceed it.
    EXPECT_LT(largest.Largest(), size_t(1) << 20);
    TakeError();
    // Packed as tightly as deflate can, the whole file still reads.
    files.Write("whole.png", whole);
    // Rows of zeros compress close to deflate's limit, so a size check that assumed a lower ratio
    // would wrongly refuse this file.
    RwImage* image = RtPNGImageRead("whole.png");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 8192);
    RwImageDestroy(image);
}

TEST_F(PNGImage, AChunkClaimingGigabytesIsRefusedBeforeItIsAllocated) {
    std::vector<uint8_t> bytes = MakePng({2, 2, 8, PNG_COLOR_TYPE_GRAY, std::vector<uint8_t>(4, 0x80)});
    ASSERT_GT(bytes.size(), 33u);
    // After the signature and the header chunk: a suggested-palette chunk claiming 0x76767676 bytes.
    const uint8_t claim[] = {0x76, 0x76, 0x76, 0x76, 's', 'P', 'L', 'T', 'p', 'a', 'l', 0, 8};
    bytes.insert(bytes.begin() + 33, std::begin(claim), std::end(claim));
    files.Write("claims.png", bytes);
    WorldTest::LargestRequest largest;
    EXPECT_EQ(RtPNGImageRead("claims.png"), nullptr);
    // 16 MB leaves room for ordinary working buffers while staying far below the claimed size.
    EXPECT_LT(largest.Largest(), size_t(1) << 24);
    TakeError();
}

}  // namespace
}  // namespace ImageTest
