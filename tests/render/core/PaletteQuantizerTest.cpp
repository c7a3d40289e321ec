/*
 * Checks how colours are reduced to a palette, first on the quantizer alone and then through the
 * calls that palettize whole images. The quantizer tests follow a fixed order: add images, make
 * the palette, then map the same images to indices. Expected indices depend on the order in which
 * the colour tree is walked, where darker cells come first. The image tests add the rules on
 * ownership: which images are replaced, which are kept and whose palette the results point to.
 */
#include "render/core/RwEngine.h"
#include "render/core/RwImage.h"
#include "render/core/RwPaletteQuantizer.h"

#include "FakeDriver.h"
#include "ImageHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

using RenderTest::MakeImage;
using RenderTest::PixelBytes;

// Owns one quantizer and the images fed to it. The images have to outlive the making of the
// palette because Map reads their pixels again.
class PaletteQuantizer : public testing::Test, public RenderTest::EngineFixture {
protected:
    // The engine comes first, since the quantizer is set up on top of it.
    void SetUp() override {
        ASSERT_TRUE(StartEngine());
        ASSERT_TRUE(RwPaletteQuantizerInit(&m_quantizer));
    }
    // Destroys what Map has not already destroyed, as in a test that stops early, and ends the
    // quantizer after its images.
    void TearDown() override {
        for (RwImage* image : m_images)
            RwImageDestroy(image);
        RwPaletteQuantizerTerm(&m_quantizer);
    }

    // Adds a one-row image of the given colours with weight 1.
    void AddColours(const std::vector<RwRGBA>& colours) {
        // Four bytes per pixel in the order red, green, blue, alpha, which is the layout MakeImage
        // is given for depth 32.
        std::vector<uint8_t> bytes;
        for (const RwRGBA& c : colours)
            bytes.insert(bytes.end(), {c.red, c.green, c.blue, c.alpha});
        RwImage* image = MakeImage(int32_t(colours.size()), 1, 32, bytes);
        RwPaletteQuantizerAddImage(&m_quantizer, image, 1.0f);
        m_images.push_back(image);
    }

    // The indices of every image added, in order.
    std::vector<uint8_t> Map() {
        // Needs a palette made beforehand, and can be used once per set of images because it
        // destroys them as it goes.
        std::vector<uint8_t> indices;
        for (RwImage* image : m_images) {
            // One byte per pixel and one row are enough, because AddColours makes images of height
            // 1; the width doubles as the stride.
            std::vector<uint8_t> row(size_t(image->width));
            RwPaletteQuantizerMapImage(row.data(), image->width, &m_quantizer, image);
            indices.insert(indices.end(), row.begin(), row.end());
            RwImageDestroy(image);
        }
        // Without this TearDown would destroy the same images a second time.
        m_images.clear();
        return indices;
    }

    RwPaletteQuantizer m_quantizer;
    std::vector<RwImage*> m_images;
};

RwRGBA Grey(uint8_t v, uint8_t alpha = 255) {
    return RwRGBA{v, v, v, alpha};
}

// What the quantizer writes into palette entries that it was asked for but had no colour to fill.
const RwRGBA Zero = {0, 0, 0, 0};

TEST_F(PaletteQuantizer, FewerCellsThanEntriesGetOneEntryEachInTreeOrder) {
    std::vector<RwRGBA> colours;
    // Adds the brightest first: pixel 0 is 9 * 24 = 216 and must end up at entry 9. The order of
    // the palette thus comes from the tree and not from the order of adding.
    for (int i = 9; i >= 0; --i)
        colours.push_back(Grey(uint8_t(i * 24)));
    AddColours(colours);
    RwRGBA palette[16];
    EXPECT_EQ(RwPaletteQuantizerMakePalette(palette, 16, &m_quantizer), 10);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(palette[k], Grey(uint8_t(k * 24))) << k;  // darker cells come first in the tree
    for (int k = 10; k < 16; ++k)
        EXPECT_EQ(palette[k], Zero) << k;
    EXPECT_EQ(Map(), (std::vector<uint8_t>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
}

TEST_F(PaletteQuantizer, ColoursOfOneCellShareTheirWeightedMean) {
    // 100 and 103 differ only in their two lowest bits, too little to put them in separate cells,
    // so four pixels give a single entry although 16 are free.
    AddColours({RwRGBA{100, 100, 100, 255}, RwRGBA{103, 100, 100, 255}, RwRGBA{103, 100, 100, 255},
                RwRGBA{103, 100, 100, 255}});
    RwRGBA palette[16];
    EXPECT_EQ(RwPaletteQuantizerMakePalette(palette, 16, &m_quantizer), 1);
    EXPECT_EQ(palette[0], (RwRGBA{102, 100, 100, 255}));  // (100 + 3 × 103) / 4 = 102.25
    EXPECT_EQ(Map(), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(PaletteQuantizer, TransparentAndOpaqueWhiteStayApart) {
    // The two colours differ in alpha alone, so this fails if alpha is left out of the tree or the
    // colours are merged by red, green and blue.
    AddColours({Grey(255, 0), Grey(255, 255)});
    RwRGBA palette[16];
    EXPECT_EQ(RwPaletteQuantizerMakePalette(palette, 16, &m_quantizer), 2);
    EXPECT_EQ(palette[0], Grey(255, 0));
    EXPECT_EQ(palette[1], Grey(255, 255));  // a mean of 1.0 is 255
    EXPECT_EQ(Map(), (std::vector<uint8_t>{0, 1}));
}

TEST_F(PaletteQuantizer, MoreCellsThanEntriesMakeExactlyThatManyBoxes) {
    std::vector<RwRGBA> colours;
    // Ten reds, ten greens and three blues give 300 distinct colours; the last one, i = 299, is
    // (216, 216, 120). That is 44 more than the palette can hold, so some cells must share a box.
    for (int i = 0; i < 300; ++i)
        colours.push_back(RwRGBA{uint8_t((i % 10) * 24), uint8_t((i / 10 % 10) * 24), uint8_t((i / 100) * 60), 255});
    AddColours(colours);
    RwRGBA palette[300];
    // The array is longer than the 256 entries asked for, and the marker in the tail shows that
    // nothing is written past them.
    std::fill(std::begin(palette), std::end(palette), RwRGBA{1, 2, 3, 4});
    EXPECT_EQ(RwPaletteQuantizerMakePalette(palette, 256, &m_quantizer), 256);
    for (int k = 256; k < 300; ++k)
        EXPECT_EQ(palette[k], (RwRGBA{1, 2, 3, 4})) << k;
    const std::vector<uint8_t> indices = Map();
    // Each of the 256 entries is used by at least one pixel, so no box was left empty.
    EXPECT_EQ(std::set<uint8_t>(indices.begin(), indices.end()).size(), 256u);
}

// With a single entry both cells fall into one box: (0 + 8) / 2 = 4. The second array element lies
// outside the requested size and must keep its sevens.
TEST_F(PaletteQuantizer, OneEntryHoldsTheMeanOfEveryCell) {
    AddColours({Grey(0), Grey(8)});
    RwRGBA palette[2] = {RwRGBA{9, 9, 9, 9}, RwRGBA{7, 7, 7, 7}};
    EXPECT_EQ(RwPaletteQuantizerMakePalette(palette, 1, &m_quantizer), 1);
    EXPECT_EQ(palette[0], Grey(4));
    EXPECT_EQ(palette[1], (RwRGBA{7, 7, 7, 7}));
}

TEST_F(PaletteQuantizer, ColoursNeverAddedMapToZero) {
    AddColours({Grey(200), Grey(100)});
    RwRGBA palette[16];
    RwPaletteQuantizerMakePalette(palette, 16, &m_quantizer);
    RwImage* other = MakeImage(1, 1, 32, {1, 2, 3, 4});
    // Starts at 9 so that the expected 0 must have been written by the call.
    uint8_t index = 9;
    RwPaletteQuantizerMapImage(&index, 1, &m_quantizer, other);
    EXPECT_EQ(index, 0);
    RwImageDestroy(other);
    // The indices are dropped; the call maps the added images once more after the miss and
    // destroys them.
    Map();
}

// These tests make their images and palettes themselves, so the fixture provides the engine and
// nothing else.
class Palettize : public testing::Test, public RenderTest::EngineFixture {
protected:
    void SetUp() override { ASSERT_TRUE(StartEngine()); }
};

// A 64 × 64 image of many colours from a fixed sequence.
RwImage* Noise() {
    std::vector<uint8_t> bytes;
    uint32_t state = 12345;
    for (int i = 0; i < 64 * 64 * 4; ++i) {
        // Unsigned 32-bit arithmetic wraps the same way on all platforms, so the 64 * 64 * 4 =
        // 16384 bytes are repeatable. The checksums below depend on this sequence: a change to the
        // seed, the factors or the shift changes them too.
        state = state * 1103515245u + 12345u;
        bytes.push_back(uint8_t(state >> 16));
    }
    return MakeImage(64, 64, 32, bytes);
}

// The size follows from the depth: 4 * 2^8 = 1024 bytes for an 8-bit image and 4 * 2^4 = 64 for a
// 4-bit one. Not meant for images without a palette.
std::vector<uint8_t> PaletteBytes(const RwImage* image) {
    const auto* first = reinterpret_cast<const uint8_t*>(image->palette);
    return std::vector<uint8_t>(first, first + 4 * (1 << image->depth));
}

// Each byte is mixed in before the multiplication, so swapping two different bytes changes the
// result in general, and the product wraps at 32 bits.
uint32_t Checksum(const std::vector<uint8_t>& bytes) {
    uint32_t hash = 2166136261u;
    for (uint8_t b : bytes)
        hash = (hash ^ b) * 16777619u;
    return hash;
}

TEST_F(Palettize, TheSameImageGivesTheSamePaletteAndIndicesEveryRun) {
    std::vector<uint8_t> firstPalette;
    std::vector<uint8_t> firstIndices;
    // The second run repeats the whole path in the same process, which would reveal a result that
    // depends on memory addresses or on state left by the first.
    for (int run = 0; run < 2; ++run) {
        RwImage* image = Noise();
        // Takes the address of the pointer because the image is replaced; from here on the
        // variable refers to the indexed image.
        ASSERT_TRUE(RwImagePalettize(&image, 8));
        EXPECT_EQ(image->depth, 8);
        EXPECT_EQ(image->flags & RwImageOwnsPixels, RwImageOwnsPixels);
        if (run == 0) {
            firstPalette = PaletteBytes(image);
            firstIndices = PixelBytes(image);
        } else {
            EXPECT_EQ(PaletteBytes(image), firstPalette);
            EXPECT_EQ(PixelBytes(image), firstIndices);
        }
        RwImageDestroy(image);
    }
    // Fixed across builds and machines: single-precision arithmetic in a fixed order.
    EXPECT_EQ(Checksum(firstPalette), 804688561u);
    // The indices have a checksum of their own, so a failure tells whether the palette or the
    // mapping has changed.
    EXPECT_EQ(Checksum(firstIndices), 3892323913u);
}

TEST_F(Palettize, AFewColoursSurviveExactly) {
    // Three colours fit easily into 16 entries, so each has a cell to itself and its mean is the
    // colour itself. The last one has alpha 0 and must still keep its red, green and blue.
    RwImage* image = MakeImage(3, 1, 32, {0, 0, 0, 255, 128, 64, 32, 255, 252, 252, 252, 0});
    ASSERT_TRUE(RwImagePalettize(&image, 4));
    EXPECT_EQ(image->depth, 4);
    // Copying into a 32-bit image looks the indices up in the palette, which checks both together.
    RwImage* expanded = MakeImage(3, 1, 32);
    RwImageCopy(expanded, image);
    EXPECT_EQ(PixelBytes(expanded), (std::vector<uint8_t>{0, 0, 0, 255, 128, 64, 32, 255, 252, 252, 252, 0}));
    RwImageDestroy(expanded);
    RwImageDestroy(image);
}

TEST_F(Palettize, AnIndexedSourceAddsItsPaletteColours) {
    RwImage* image = MakeImage(2, 1, 8, {200, 3});
    image->palette[200] = RwRGBA{40, 80, 120, 255};
    image->palette[3] = RwRGBA{4, 8, 12, 16};
    ASSERT_TRUE(RwImagePalettize(&image, 4));
    // Pixels 200 and 3 are resolved through the old palette first. The darker colour, from entry
    // 3, becomes entry 0, so the first pixel gets index 1 and the second index 0.
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(image->palette[0], (RwRGBA{4, 8, 12, 16}));
    EXPECT_EQ(image->palette[1], (RwRGBA{40, 80, 120, 255}));
    RwImageDestroy(image);
}

TEST_F(Palettize, MipLevelsSharingAPaletteAreLeftAlone) {
    RwImage* big = MakeImage(2, 2, 8, {1, 2, 3, 4});
    RwImage* small = MakeImage(1, 1, 8, {5});
    // Both palettes get equal contents, but each image still has its own array, so the call must
    // compare the colours and not the pointers.
    for (int i = 0; i < 256; ++i)
        big->palette[i] = small->palette[i] = RwRGBA{uint8_t(i), 1, 2, 3};
    RwImage* images[2] = {big, small};
    RwRGBA palette[256] = {};
    ASSERT_TRUE(RwImagesPalettizeShared(images, 2, palette, nullptr, 8));
    // The same image pointers come back with their pixels as they were; the only thing produced is
    // a copy of the common palette in the caller's array.
    EXPECT_EQ(images[0], big);
    EXPECT_EQ(images[1], small);
    EXPECT_EQ(PixelBytes(big), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(std::memcmp(palette, big->palette, sizeof(palette)), 0);
    RwImageDestroy(big);
    RwImageDestroy(small);
}

// The images are 4 bits deep while 8 are wanted. Copying a common palette at the wanted size would
// read 256 entries from an array of 16, so the images have to be converted instead.
TEST_F(Palettize, ASixteenEntryPaletteIsNeverReadAsTwoHundredFiftySix) {
    RwImage* first = MakeImage(1, 1, 4, {0});
    RwImage* second = MakeImage(1, 1, 4, {0});
    RwImage* images[2] = {first, second};
    RwRGBA palette[256];
    ASSERT_TRUE(RwImagesPalettizeShared(images, 2, palette, nullptr, 8));
    EXPECT_EQ(images[0]->depth, 8);
    // The results point to the caller's array, which must therefore outlive them.
    EXPECT_EQ(images[0]->palette, palette);
    RwImageDestroy(images[0]);
    RwImageDestroy(images[1]);
}

TEST_F(Palettize, ADeeperSharedPaletteIsReducedToTheWantedDepth) {
    // Index 200 does not fit into 4 bits, so equal palettes are no reason to leave these images
    // alone. The pixels are renumbered: 0 stays 0 and 200 becomes 1 in both images.
    RwImage* first = MakeImage(2, 1, 8, {0, 200});
    RwImage* second = MakeImage(1, 1, 8, {200});
    first->palette[200] = second->palette[200] = RwRGBA{100, 100, 100, 255};
    RwImage* images[2] = {first, second};
    RwRGBA palette[16];
    ASSERT_TRUE(RwImagesPalettizeShared(images, 2, palette, nullptr, 4));
    EXPECT_EQ(images[0]->depth, 4);
    EXPECT_EQ(PixelBytes(images[0]), (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(PixelBytes(images[1]), (std::vector<uint8_t>{1}));
    EXPECT_EQ(palette[1], Grey(100));
    RwImageDestroy(images[0]);
    RwImageDestroy(images[1]);
}

TEST_F(Palettize, AnImageWithoutColoursGetsIndicesZero) {
    // A 16-bit image of 3 × 2 pixels takes 12 bytes. It adds no colours, yet the call succeeds and
    // gives six indices of 0.
    RwImage* image = MakeImage(3, 2, 16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    ASSERT_TRUE(RwImagePalettize(&image, 8));
    EXPECT_EQ(PixelBytes(image), std::vector<uint8_t>(6, 0));
    RwImageDestroy(image);
}

TEST_F(Palettize, SharedPaletteReplacesEveryImageButKeepsTheGivenOne) {
    RwImage* level0 = MakeImage(2, 2, 32, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    RwImage* level1 = MakeImage(1, 1, 32, {0, 0, 0, 255});
    RwImage* images[2] = {level0, level1};
    RwRGBA palette[16];
    // Passing level0 as the image to keep leaves it with the caller, who destroys it below. level1
    // is not kept, so the test has no destroy call for it.
    ASSERT_TRUE(RwImagesPalettizeShared(images, 2, palette, level0, 4));
    ASSERT_NE(images[0], level0);
    for (RwImage* image : images) {
        EXPECT_EQ(image->depth, 4);
        EXPECT_EQ(image->palette, palette);
    }
    std::set<uint8_t> used;
    for (uint8_t index : PixelBytes(images[0]))
        used.insert(index);
    // The four pixels of level0 differ, so none of them may share an entry.
    EXPECT_EQ(used.size(), 4u);
    EXPECT_EQ(palette[PixelBytes(images[1])[0]], (RwRGBA{0, 0, 0, 255}));
    EXPECT_EQ(level0->pixels[0], 255);  // the kept image is still alive
    RwImageDestroy(level0);
    RwImageDestroy(images[0]);
    RwImageDestroy(images[1]);
}

TEST_F(Palettize, WorksWithoutFreeLists) {
    // SetUp has already started an engine with the default flags, so it must be shut down before
    // one with other flags can be started.
    RenderTest::ShutDownEngine();
    ASSERT_TRUE(StartEngine(0, RwEngineNoFreeLists));
    RwImage* image = Noise();
    ASSERT_TRUE(RwImagePalettize(&image, 4));
    RwImageDestroy(image);  // every node was its own allocation; the leak check sees none left
}

}  // namespace
