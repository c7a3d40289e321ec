/*
 * Checks the image calls on real pixel memory: allocation and ownership, plugin blocks, gamma,
 * resampling, copying, masks and the stored search path. Most tests start the engine through the
 * Images fixture, build their input with MakeImage and compare the flattened bytes of the result.
 * Refusals are checked by a null answer followed by TakeError, which also resets the error so that
 * the next check sees its own. Tests that need a different start shut the engine down and bring it
 * up again themselves.
 */
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwImage.h"

#include "FakeDriver.h"
#include "ImageHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using RenderTest::MakeImage;
using RenderTest::PixelBytes;
using RenderTest::TakeError;

const RwEngineOpenParams Params = {nullptr};

class Images : public testing::Test, public RenderTest::EngineFixture {
protected:
    void SetUp() override { ASSERT_TRUE(StartEngine()); }
};

// One row of 32-bit pixels whose red, green and blue run 0 to 255.
RwImage* Ramp() {
    // Column v holds the grey value v, so byte 4 * v of the result is the gamma table's answer for
    // v. The constant alpha of 7 shows whether alpha was touched.
    std::vector<uint8_t> pixels;
    for (int v = 0; v < 256; ++v)
        pixels.insert(pixels.end(), {uint8_t(v), uint8_t(v), uint8_t(v), 7});
    return MakeImage(256, 1, 32, pixels);
}

struct StrideCase {
    int32_t width;
    int32_t depth;
    // A 4-bit pixel takes a whole byte, so a width of 5 needs 5 bytes and rounds up to 8. Three
    // 16-bit pixels need 6 and round up to 8 as well. A width of 0 gives a stride of 0, and the
    // allocation still succeeds.
    int32_t stride;
    bool palette;
};

class ImageStrides : public testing::TestWithParam<StrideCase>, public RenderTest::EngineFixture {};

TEST_P(ImageStrides, RowsRoundUpToFourBytesAndThePaletteFollowsThePixels) {
    ASSERT_TRUE(StartEngine());
    const StrideCase& row = GetParam();
    RwImage* image = RwImageCreate(row.width, 3, row.depth);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->flags, 0u);
    EXPECT_EQ(image->pixels, nullptr);
    ASSERT_EQ(RwImageAllocatePixels(image), image);
    EXPECT_EQ(image->stride, row.stride);
    EXPECT_EQ(image->flags, RwImageOwnsPixels);
    if (row.palette) {
        // Pixels and palette share one piece of memory, the palette starting right behind the
        // third and last row. It therefore must not be freed by itself.
        EXPECT_EQ(reinterpret_cast<uint8_t*>(image->palette), image->pixels + 3 * row.stride);
    } else {
        EXPECT_EQ(image->palette, nullptr);
    }
    EXPECT_TRUE(RwImageDestroy(image));
}

INSTANTIATE_TEST_SUITE_P(Images, ImageStrides,
                         testing::Values(StrideCase{3, 4, 4, true}, StrideCase{5, 4, 8, true},
                                         StrideCase{3, 8, 4, true}, StrideCase{3, 16, 8, false},
                                         StrideCase{3, 32, 12, false}, StrideCase{0, 32, 0, false}));

TEST_F(Images, BorrowedPixelsAreNeverFreed) {
    uint8_t pixels[16] = {};
    RwRGBA palette[16] = {};
    RwImage* image = RwImageCreate(4, 4, 4);
    ASSERT_NE(image, nullptr);
    // Set by hand rather than by RwImageAllocatePixels, so RwImageOwnsPixels stays clear and the
    // destroy leaves both local arrays alone.
    image->pixels = pixels;
    image->palette = palette;
    image->stride = 4;
    EXPECT_TRUE(RwImageDestroy(image));  // a free of the array would stop the sanitizer
}

TEST_F(Images, AnImpossibleSizeIsOutOfMemoryAndLeavesNoPixels) {
    // The pixels would take 2^20 * 2^20 * 4 = 2^42 bytes. In 32 bits that product wraps to 0, and
    // a tiny allocation would pass for success. Creating the record works, since it reserves no
    // pixels.
    RwImage* image = RwImageCreate(1 << 20, 1 << 20, 32);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(RwImageAllocatePixels(image), nullptr);
    EXPECT_EQ(TakeError().errorCode, RwErrNoMemory);
    // A failed allocation leaves the image as it was created, so it can still be destroyed as
    // usual.
    EXPECT_EQ(image->pixels, nullptr);
    EXPECT_EQ(image->flags, 0u);
    RwImageDestroy(image);
}

// Plugin blocks on images: constructed at creation, destroyed last first.
std::vector<int> g_pluginCalls;

// A construct logs a positive number and the matching destroy the same number negated, so the log
// shows both pairing and order.
void* ConstructA(void* object, int32_t, int32_t) {
    g_pluginCalls.push_back(1);
    return object;
}
void* DestroyA(void* object, int32_t, int32_t) {
    g_pluginCalls.push_back(-1);
    return object;
}
void* ConstructB(void* object, int32_t, int32_t) {
    g_pluginCalls.push_back(2);
    return object;
}
void* DestroyB(void* object, int32_t, int32_t) {
    g_pluginCalls.push_back(-2);
    return object;
}

class ImagePlugins : public testing::Test, public RenderTest::EngineFixture {};

TEST_F(ImagePlugins, RunOnEveryImageAndGrowTheRecord) {
    g_pluginCalls.clear();
    ASSERT_TRUE(RwEngineInit(nullptr, 0, 0));
    // The fixture does not start the engine, so the test can register its plugins between init and
    // open, before any image exists.
    const int32_t a = RwImageRegisterPlugin(8, 0x7101, ConstructA, DestroyA, nullptr);
    const int32_t b = RwImageRegisterPlugin(8, 0x7102, ConstructB, DestroyB, nullptr);
    // Blocks are laid out behind the record in order of registration: the first starts at
    // sizeof(RwImage), the second 8 bytes later.
    EXPECT_EQ(a, int32_t(sizeof(RwImage)));
    EXPECT_EQ(b, a + 8);
    EXPECT_EQ(RwImageGetPluginOffset(0x7102), b);
    ASSERT_TRUE(RwEngineOpen(&Params));
    ASSERT_TRUE(RwEngineStart());
    RwImage* image = RwImageCreate(1, 1, 32);
    ASSERT_NE(image, nullptr);
    *reinterpret_cast<uint64_t*>(reinterpret_cast<char*>(image) + b) = 42;  // the block is the image's own
    RwImageDestroy(image);
    EXPECT_EQ(g_pluginCalls, (std::vector<int>{1, 2, -2, -1}));
}

TEST_F(Images, GammaOneIsTheIdentity) {
    RwImage* image = Ramp();
    // No table was built by the test, so this also checks the one in force after a start with the
    // default device gamma.
    ASSERT_EQ(RwImageApplyGamma(image), image);
    const std::vector<uint8_t> bytes = PixelBytes(image);
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(bytes[4 * v], v);
        EXPECT_EQ(bytes[4 * v + 3], 7);  // alpha passes untouched
    }
    EXPECT_EQ(image->flags & RwImageGammaCorrected, RwImageGammaCorrected);
    RwImageDestroy(image);
}

TEST_F(Images, GammaTwoPointTwoBrightensTheMiddle) {
    RwImageBuildGammaTable(2.2f);
    RwImage* image = Ramp();
    RwImageApplyGamma(image);
    const std::vector<uint8_t> bytes = PixelBytes(image);
    // The table holds 255 * (v / 255) ^ (1 / 2.2), rounded to the nearest: 1 gives 20.5 and
    // becomes 21, 128 gives 186.4 and becomes 186. The ends 0 and 255 map to themselves.
    EXPECT_EQ(bytes[4 * 0], 0);
    EXPECT_EQ(bytes[4 * 1], 21);
    EXPECT_EQ(bytes[4 * 64], 136);
    EXPECT_EQ(bytes[4 * 128], 186);
    EXPECT_EQ(bytes[4 * 255], 255);
    // The flag is not consulted: a second pass applies the table again.
    RwImageApplyGamma(image);
    // The first pass turned 64 into 136, and the second turns 136 into 192.
    EXPECT_EQ(PixelBytes(image)[4 * 64], 192);
    RwImageDestroy(image);
}

TEST_F(Images, GammaOfAnIndexedImageChangesItsPaletteOnly) {
    RwImageBuildGammaTable(2.2f);
    RwImage* image = MakeImage(2, 1, 8, {64, 64});
    // Both the index and the alpha are 64, which the table would turn into 136, so a pass over the
    // wrong bytes would be seen at once.
    image->palette[64] = RwRGBA{128, 64, 1, 64};
    RwImageApplyGamma(image);
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{64, 64}));
    EXPECT_EQ(image->palette[64].red, 186);
    EXPECT_EQ(image->palette[64].green, 136);
    EXPECT_EQ(image->palette[64].blue, 21);
    EXPECT_EQ(image->palette[64].alpha, 64);
    RwImageDestroy(image);
}

TEST_F(Images, TheEngineStartTakesTheDeviceGamma) {
    // The engine from SetUp is already started, which is too late for the device's gamma: the
    // value has to be in place between open and start.
    RenderTest::ShutDownEngine();
    ASSERT_TRUE(RwEngineInit(nullptr, 0, 0));
    ASSERT_TRUE(RwEngineOpen(&Params));
    g_rwEngineInstance->device.gammaCorrection = 2.2f;
    ASSERT_TRUE(RwEngineStart());
    RwImage* image = Ramp();
    RwImageApplyGamma(image);
    EXPECT_EQ(PixelBytes(image)[4 * 128], 186);
    RwImageDestroy(image);
}

TEST_F(Images, GammaRefusesImagesWithoutColoursOrOfOtherDepths) {
    // Created but not allocated, so there is neither palette nor pixels. At 8 bits the missing
    // palette is refused, at 32 bits the missing pixels.
    RwImage* noPalette = RwImageCreate(2, 2, 8);
    EXPECT_EQ(RwImageApplyGamma(noPalette), nullptr);
    EXPECT_EQ(TakeError().errorCode, RwErrNullArgument);
    RwImage* noPixels = RwImageCreate(2, 2, 32);
    EXPECT_EQ(RwImageApplyGamma(noPixels), nullptr);
    EXPECT_EQ(TakeError().errorCode, RwErrNullArgument);
    // This image does have its pixels, so the depth is the only thing left to refuse. The flag
    // checked below must stay clear, since no colour was changed.
    RwImage* sixteen = MakeImage(2, 2, 16);
    EXPECT_EQ(RwImageApplyGamma(sixteen), nullptr);
    EXPECT_EQ(TakeError().errorCode, RwErrImageDepth);
    EXPECT_EQ(sixteen->flags & RwImageGammaCorrected, 0u);
    for (RwImage* image : {noPalette, noPixels, sixteen})
        RwImageDestroy(image);
}

TEST_F(Images, ResamplingCountsTheLastPixelOfASpanWithItsFraction) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c)
                pixels.push_back(x % 2 ? 255 : 0);
    RwImage* source = MakeImage(4, 4, 32, pixels);
    RwImage* half = MakeImage(2, 2, 32);
    ASSERT_EQ(RwImageResample(half, source), half);
    // Columns alternate between 0 and 255 in all four channels. A target pixel covers two columns
    // and two rows, whose mean of 127.5 comes out as 127.
    EXPECT_EQ(PixelBytes(half), std::vector<uint8_t>(16, 127));
    RwImageDestroy(source);
    RwImageDestroy(half);
}

TEST_F(Images, ResamplingUpRepeatsPixelsAndKeepsTheGammaFlag) {
    RwImage* source = MakeImage(2, 1, 32, {10, 20, 30, 40, 200, 210, 220, 230});
    // Set by hand without changing any colour: the point is that the result carries the flag over,
    // since its pixels come from corrected ones.
    source->flags |= RwImageGammaCorrected;
    RwImage* doubled = RwImageCreateResample(source, 4, 2);
    ASSERT_NE(doubled, nullptr);
    // Doubling the width repeats each pixel without blending it with its neighbour, and doubling
    // the height repeats the whole row.
    const std::vector<uint8_t> row = {10, 20, 30, 40, 10, 20, 30, 40, 200, 210, 220, 230, 200, 210, 220, 230};
    std::vector<uint8_t> both = row;
    both.insert(both.end(), row.begin(), row.end());
    EXPECT_EQ(PixelBytes(doubled), both);
    EXPECT_EQ(doubled->flags & RwImageGammaCorrected, RwImageGammaCorrected);
    RwImageDestroy(source);
    RwImageDestroy(doubled);
}

TEST_F(Images, ResamplingAnIndexedImageGoesThroughItsPalette) {
    // Indices cannot be averaged in a useful way, so the colours are looked up first and the
    // result has 32 bits. With index 1 everywhere, the mean is exactly that palette entry.
    RwImage* source = MakeImage(2, 2, 4, {1, 1, 1, 1});
    source->palette[1] = RwRGBA{90, 80, 70, 60};
    RwImage* one = RwImageCreateResample(source, 1, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->depth, 32);
    EXPECT_EQ(PixelBytes(one), (std::vector<uint8_t>{90, 80, 70, 60}));
    RwImageDestroy(source);
    RwImageDestroy(one);
}

TEST_F(Images, ResamplingAtAnUnevenRatioStaysInsideTheSource) {
    // The ratios are 1000 / 999 across and 3 / 2 down, so spans begin and end within pixels. As
    // the source is 255 throughout, weights that do not add up would darken the result, and the
    // last spans must not run past the row or the image.
    RwImage* source = MakeImage(1000, 3, 32, std::vector<uint8_t>(12000, 255));
    RwImage* result = RwImageCreateResample(source, 999, 2);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(PixelBytes(result), std::vector<uint8_t>(999 * 2 * 4, 255));
    RwImageDestroy(source);
    RwImageDestroy(result);
}

TEST_F(Images, MaskFromBrightnessByDepth) {
    // A 16-bit image is left as it is.
    RwImage* sixteen = MakeImage(2, 1, 16, {1, 2, 3, 4});
    RwImageMaskFromBrightness(sixteen);
    EXPECT_EQ(PixelBytes(sixteen), (std::vector<uint8_t>{1, 2, 3, 4}));

    // Alpha becomes the largest of red, green and blue, whatever it was before: 50 for the first
    // pixel, 70 for the second.
    RwImage* full = MakeImage(2, 1, 32, {10, 50, 20, 0, 9, 3, 70, 255});
    RwImageMaskFromBrightness(full);
    EXPECT_EQ(PixelBytes(full), (std::vector<uint8_t>{10, 50, 20, 50, 9, 3, 70, 70}));

    RwImage* indexed = MakeImage(1, 1, 4, {0});
    // The only pixel has index 0, yet entry 3 changes too: the call works on the palette and does
    // not ask which entries are used.
    indexed->palette[3] = RwRGBA{33, 11, 22, 0};
    RwImageMaskFromBrightness(indexed);
    EXPECT_EQ(indexed->palette[3].alpha, 33);
    for (RwImage* image : {sixteen, full, indexed})
        RwImageDestroy(image);
}

TEST_F(Images, AFourBitImageCopiesToEightAndExpandsToThirtyTwo) {
    RwImage* source = MakeImage(3, 2, 4, {0, 1, 2, 2, 1, 0});
    source->palette[0] = RwRGBA{1, 2, 3, 4};
    source->palette[1] = RwRGBA{5, 6, 7, 8};
    source->palette[2] = RwRGBA{9, 10, 11, 12};
    source->flags |= RwImageGammaCorrected;

    RwImage* eight = MakeImage(3, 2, 8);
    eight->palette[0] = RwRGBA{99, 99, 99, 99};
    // An index means the same in 4 and 8 bits, so the rows go over unchanged. The target keeps its
    // own palette, and the caller has to fill it if the colours are to match.
    ASSERT_EQ(RwImageCopy(eight, source), eight);
    EXPECT_EQ(PixelBytes(eight), (std::vector<uint8_t>{0, 1, 2, 2, 1, 0}));
    EXPECT_EQ(eight->palette[0].red, 99);  // indices only
    EXPECT_EQ(eight->flags & RwImageGammaCorrected, RwImageGammaCorrected);

    RwImage* full = MakeImage(3, 2, 32);
    // With 32 bits in the target, each index is replaced by the four bytes of its palette entry:
    // index 1 becomes 5, 6, 7, 8.
    ASSERT_EQ(RwImageCopy(full, source), full);
    EXPECT_EQ(PixelBytes(full), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 9, 10, 11, 12, 5, 6,
                                                      7, 8, 1, 2, 3, 4}));
    for (RwImage* image : {source, eight, full})
        RwImageDestroy(image);
}

TEST_F(Images, ACopyOfTheSameDepthTakesThePalette) {
    RwImage* source = MakeImage(2, 1, 8, {7, 9});
    // No pixel uses this last entry, so finding it in the copy shows that the palette is taken
    // whole.
    source->palette[255] = RwRGBA{1, 2, 3, 4};
    RwImage* copy = MakeImage(2, 1, 8);
    ASSERT_EQ(RwImageCopy(copy, source), copy);
    EXPECT_EQ(PixelBytes(copy), (std::vector<uint8_t>{7, 9}));
    EXPECT_EQ(copy->palette[255].alpha, 4);
    RwImageDestroy(source);
    RwImageDestroy(copy);
}

TEST_F(Images, CopyAndMaskRefusals) {
    RwImage* full = MakeImage(2, 2, 32);
    RwImage* eight = MakeImage(2, 2, 8);
    // Going from 32 to 8 bits would mean choosing a palette, which the copy does not do; it
    // reports a conversion error.
    EXPECT_EQ(RwImageCopy(eight, full), nullptr);
    EXPECT_EQ(TakeError().errorCode, RwErrConversion);

    RwImage* larger = MakeImage(3, 2, 32);
    // The sizes must be equal. A target with room to spare is refused as well, and the same rule
    // holds between an image and its mask.
    EXPECT_EQ(RwImageCopy(larger, full), nullptr);
    EXPECT_EQ(TakeError().errorCode, RwErrImageSize);

    EXPECT_EQ(RwImageApplyMask(full, larger), nullptr);
    EXPECT_EQ(TakeError().errorCode, RwErrImageSize);

    RwImage* sixteen = MakeImage(2, 2, 16);
    EXPECT_EQ(RwImageApplyMask(sixteen, full), nullptr);
    EXPECT_EQ(TakeError().errorCode, RwErrConversion);
    for (RwImage* image : {full, eight, larger, sixteen})
        RwImageDestroy(image);
}

TEST_F(Images, AMaskMakesAnIndexedImageThirtyTwoBit) {
    RwImage* image = MakeImage(2, 1, 8, {0, 1});
    image->palette[0] = RwRGBA{10, 20, 30, 255};
    image->palette[1] = RwRGBA{40, 50, 60, 255};
    RwImage* mask = MakeImage(2, 1, 32, {0, 0, 0, 77, 0, 0, 0, 88});
    // Pixels that share a palette entry could not have different alphas, so the image itself is
    // turned into a 32-bit one. The record stays the same while its depth, pixels and palette
    // change, so read those fields again after the call.
    ASSERT_EQ(RwImageApplyMask(image, mask), image);
    EXPECT_EQ(image->depth, 32);
    EXPECT_EQ(image->palette, nullptr);
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{10, 20, 30, 77, 40, 50, 60, 88}));

    // An indexed mask gives the alpha of the palette entries its pixels point to: indices 1 and 0
    // give 6 and 5.
    RwImage* indexedMask = MakeImage(2, 1, 4, {1, 0});
    indexedMask->palette[0].alpha = 5;
    indexedMask->palette[1].alpha = 6;
    RwImageApplyMask(image, indexedMask);
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{10, 20, 30, 6, 40, 50, 60, 5}));

    RwImage* noPalette = RwImageCreate(2, 1, 8);
    EXPECT_EQ(RwImageApplyMask(image, noPalette), image);  // a mask without colours changes nothing
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{10, 20, 30, 6, 40, 50, 60, 5}));
    for (RwImage* each : {image, mask, indexedMask, noPalette})
        RwImageDestroy(each);
}

TEST_F(Images, FourBitIndicesAboveFifteenStayInsideThePalette) {
    // The palette of a 4-bit image has 16 entries, while the stored byte is 243. Only its low four
    // bits count, which gives entry 3.
    RwImage* source = MakeImage(1, 1, 4, {0xF3});
    source->palette[3] = RwRGBA{1, 2, 3, 4};
    RwImage* full = MakeImage(1, 1, 32);
    ASSERT_EQ(RwImageCopy(full, source), full);
    EXPECT_EQ(PixelBytes(full), (std::vector<uint8_t>{1, 2, 3, 4}));
    RwImageDestroy(source);
    RwImageDestroy(full);
}

TEST_F(Images, ThePathIsCopiedAndGrows) {
    EXPECT_STREQ(RwImageGetPath(), "");
    const std::string longPath(600, 'p');
    // The setter answers the pointer it was given. The getter answers the engine's own copy, equal
    // in text but at another address, so the caller's string need not outlive the call.
    EXPECT_EQ(RwImageSetPath(longPath.c_str()), longPath.c_str());
    EXPECT_EQ(RwImageGetPath(), longPath);
    EXPECT_NE(RwImageGetPath(), longPath.c_str());
}

TEST_F(Images, WithoutFreeListsEveryImageIsItsOwnAllocation) {
    RenderTest::ShutDownEngine();
    ASSERT_TRUE(StartEngine(0, RwEngineNoFreeLists));
    RwImage* image = MakeImage(2, 2, 8);
    ASSERT_NE(image, nullptr);
    // The format is never taken back by the test, so its memory, like the image's, has to be
    // released one piece at a time when the engine stops.
    ASSERT_TRUE(RwImageRegisterImageFormat("png", nullptr, nullptr));
    RwImageDestroy(image);  // the sanitizer's leak check covers the rest at stop
}

}  // namespace
