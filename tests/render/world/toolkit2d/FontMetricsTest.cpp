// Font metrics files of the three formats read into fonts: glyph rectangles,
// cells found by separator pixels, outline glyphs, the character maps, and
// the damaged files that must fail without leaking.
#include "FontMetricsFiles.h"
#include "Toolkit2DFixture.h"

#include "render/world/toolkit2d/Rt2DFont.h"
#include "render/world/toolkit2d/Rt2DFontModule.h"
#include "render/world/toolkit2d/Rt2DPath.h"

#include <string>

namespace {

using namespace FontMetricsFiles;
using Toolkit2DTest::Toolkit2D;

// All bytes are zero, so there is no separator in it. It serves the METRICS1 tests, where the
// rectangles come from the text and only the size matters for the coordinates.
Texture Plain(int32_t width, int32_t height) {
    Texture texture;
    texture.width = width;
    texture.height = height;
    texture.pixels.assign(size_t(width * height) * 4, 0);
    return texture;
}

// Feeds metrics text and textures straight to the reader through MemoryInput, without a file
// system or image files.
class FontMetrics : public Toolkit2D {
protected:
    // The font has to go before the base fixture ends.
    void TearDown() override {
        Rt2DFontDestroy(font);
        Toolkit2D::TearDown();
    }
    // Reads the text into a new font; the font stays for the test, or is destroyed when the read fails.
    bool Read(MemoryInput& input) {
        // Drops the font of an earlier call, so a test may read several times; references from
        // Glyph end here too.
        Rt2DFontDestroy(font);
        font = Rt2DFontCreate();
        if (font && ReadFromFirstLine(font, input))
            return true;
        Rt2DFontDestroy(font);
        font = nullptr;
        return false;
    }
    // A missing code is recorded as a failure and answered with glyph 0, because a function that
    // returns a value can't use the ASSERT macros. The font therefore needs at least one glyph.
    const Rt2DGlyph& Glyph(uint32_t code) {
        const int32_t index = Rt2DFontGlyphIndex(font, code);
        EXPECT_GE(index, 0) << "code " << code;
        return *Rt2DFontGetGlyph(font, index < 0 ? 0 : index);
    }

    Rt2DFont* font = nullptr;
};

TEST_F(FontMetrics, Metrics1GlyphTakesItsRectangleAndTheLastLineSetsTheHeight) {
    MemoryInput input(Metrics1("font", 12, {{66, 10, 0, 18, 20}, {65, 0, 0, 10, 16}}));
    input.AddTexture("font", Plain(64, 32));
    // The existence check asks with the folder in front, while the texture request gets the bare
    // mask name.
    input.AddFile("fonts\\mfont");
    ASSERT_TRUE(Read(input));
    ASSERT_EQ(input.requests.size(), 1u);
    EXPECT_EQ(input.requests[0].second, "mfont") << "a mask file beside the texture is used";
    EXPECT_EQ(font->kind, Rt2DFontKindBitmap);
    EXPECT_EQ(font->glyphCount, 2);
    const Rt2DGlyph& a = Glyph('A');
    EXPECT_FLOAT_EQ(a.advance, 10.0f / 16.0f);
    EXPECT_FLOAT_EQ(a.leftU, 0.5f / 64);
    EXPECT_FLOAT_EQ(a.topV, 0.5f / 32);
    EXPECT_FLOAT_EQ(a.rightU, 10.5f / 64);
    EXPECT_FLOAT_EQ(a.bottomV, 16.5f / 32);
    // Each glyph's advance is its width over its own line's height, so B has 8 / 20. The font's
    // height comes from the last line, A's 16, and the baseline is 12 / 16.
    EXPECT_FLOAT_EQ(Glyph('B').advance, 8.0f / 20.0f);
    EXPECT_FLOAT_EQ(font->height, 16.0f);
    EXPECT_FLOAT_EQ(font->baseline, 12.0f / 16.0f);
    EXPECT_EQ(font->flags, 0u);
    EXPECT_EQ(Rt2DFontGlyphIndex(font, 'C'), -1);
}

TEST_F(FontMetrics, Metrics1WithoutAMaskFileOrWithAGivenMask) {
    MemoryInput plain(Metrics1("font", 0, {{65, 0, 0, 10, 16}}));
    plain.AddTexture("font", Plain(16, 16));
    ASSERT_TRUE(Read(plain));
    EXPECT_EQ(plain.requests[0].second, "");
    // The second word on the texture line names the mask outright; it is used although no such
    // file was added.
    MemoryInput masked(Metrics1("font other", 0, {{65, 0, 0, 10, 16}}));
    masked.AddTexture("font", Plain(16, 16));
    ASSERT_TRUE(Read(masked));
    EXPECT_EQ(masked.requests[0].second, "other");
    // A name whose mask name would not fit reads without a mask.
    const std::string longName(100, 'n');
    MemoryInput longer(Metrics1(longName, 0, {{65, 0, 0, 10, 16}}));
    longer.AddTexture(longName, Plain(16, 16));
    longer.AddFile("fonts\\m" + longName);
    ASSERT_TRUE(Read(longer));
    EXPECT_EQ(longer.requests[0].second, "");
}

TEST_F(FontMetrics, AnEmptyTextureLineGivesAFontWithoutGlyphs) {
    // The empty line ends the list of textures before the first one, so none is requested and the
    // read still succeeds.
    MemoryInput input("METRICS1\n\n");
    ASSERT_TRUE(Read(input));
    EXPECT_EQ(font->glyphCount, 0);
    EXPECT_TRUE(input.requests.empty());
}

TEST_F(FontMetrics, WideCodesBuildTheExtendedMap) {
    MemoryInput input(Metrics1("font", 0, {{200, 0, 0, 4, 8}, {65, 0, 0, 4, 8}, {300, 0, 0, 4, 8}, {200, 4, 0, 8, 8}}));
    input.AddTexture("font", Plain(16, 16));
    ASSERT_TRUE(Read(input));
    EXPECT_EQ(font->flags & Rt2DFontFlagWide, Rt2DFontFlagWide);
    // The extended map runs from the lowest to the highest wide code, here 200 to 300, so 300 -
    // 200 + 1 = 101 entries. Code 65 is no part of it. A gap such as 250 has an entry without a
    // glyph and answers -1, just as codes outside the range do.
    EXPECT_EQ(font->firstExtendedCode, 200);
    EXPECT_EQ(font->extendedLength, 101);
    EXPECT_EQ(Rt2DFontGlyphIndex(font, 200), 3) << "a code twice maps to the later glyph";
    EXPECT_EQ(Rt2DFontGlyphIndex(font, 300), 2);
    EXPECT_EQ(Rt2DFontGlyphIndex(font, 250), -1);
    EXPECT_EQ(Rt2DFontGlyphIndex(font, 301), -1);
    EXPECT_EQ(Rt2DFontGlyphIndex(font, 199), -1);
}

// The bad text gets code 200 accepted before 0x10000 fails it. If 200 were carried over, the next
// font, which has only code 65, would wrongly get an extended map.
TEST_F(FontMetrics, AFailedReadLeavesNoCodesForTheNext) {
    MemoryInput bad(Metrics1("font", 0, {{200, 0, 0, 4, 8}, {0x10000, 0, 0, 4, 8}}));
    bad.AddTexture("font", Plain(16, 16));
    ASSERT_FALSE(Read(bad));
    MemoryInput good(Metrics1("font", 0, {{65, 0, 0, 4, 8}}));
    good.AddTexture("font", Plain(16, 16));
    ASSERT_TRUE(Read(good));
    EXPECT_EQ(font->extendedMap, nullptr);
    EXPECT_EQ(font->flags, 0u);
}

TEST_F(FontMetrics, Metrics2CellsComeFromTheSeparatorPixels) {
    // Rows of 10 pixels: cells of 8 and 12, an empty row, a cell of 5.
    MemoryInput input(Metrics2({{"cells", 7, "AB\xC3\xA9"}}));
    input.AddTexture("cells", CellTexture(40, 10, {{8, 12}, {}, {5}}));
    ASSERT_TRUE(Read(input));
    EXPECT_EQ(font->kind, Rt2DFontKindBitmap);
    EXPECT_EQ(font->glyphCount, 3);
    const Rt2DGlyph& a = Glyph('A');
    // Three pixels of a cell are not glyph: 8 wide gives 5 and 10 high gives 7. The glyph starts 2
    // pixels in, and half a pixel is added to each edge: 2.5 to 7.5 across, 2.5 to 9.5 down.
    EXPECT_FLOAT_EQ(a.advance, 5.0f / 7.0f);
    EXPECT_FLOAT_EQ(a.leftU, 2.5f / 40);
    EXPECT_FLOAT_EQ(a.topV, 2.5f / 30);
    EXPECT_FLOAT_EQ(a.rightU, 7.5f / 40);
    EXPECT_FLOAT_EQ(a.bottomV, 9.5f / 30);
    // B's cell begins at the separator in column 8 and is 12 wide: 12 - 3 = 9, and the left edge
    // is 8 + 2.5.
    EXPECT_FLOAT_EQ(Glyph('B').advance, 9.0f / 7.0f);
    EXPECT_FLOAT_EQ(Glyph('B').leftU, 10.5f / 40);
    const Rt2DGlyph& e = Glyph(0xE9);
    EXPECT_FLOAT_EQ(e.advance, 2.0f / 7.0f);
    // The third cell row starts at pixel row 20, so its top is 20 + 2.5.
    EXPECT_FLOAT_EQ(e.topV, 22.5f / 30) << "the empty row is skipped";
    EXPECT_EQ(font->flags, Rt2DFontFlagWide);
    EXPECT_FLOAT_EQ(font->height, 7.0f);
    EXPECT_FLOAT_EQ(font->baseline, 1.0f);
}

// Each texture is one pixel taller per cell than the one before. The fourth has cells of 8 + 3 =
// 11, less 3 gives the height 8; a fifth one read would have made it 9. The empty second row is
// there to mark where the first one ends.
TEST_F(FontMetrics, Metrics2ReadsFourTexturesAtMost) {
    std::vector<Metrics2Texture> textures;
    const char* characters[] = {"A", "B", "C", "D", "E"};
    for (int32_t k = 0; k < 5; ++k)
        textures.push_back({"t" + std::to_string(k), 5, characters[k]});
    MemoryInput input(Metrics2(textures));
    for (int32_t k = 0; k < 5; ++k)
        input.AddTexture("t" + std::to_string(k), CellTexture(16, 8 + k, {{6}, {}}));
    ASSERT_TRUE(Read(input));
    EXPECT_EQ(input.requests.size(), 4u);
    EXPECT_EQ(font->glyphCount, 4);
    EXPECT_EQ(Glyph('D').textureIndex, 3);
    EXPECT_EQ(Rt2DFontGlyphIndex(font, 'E'), -1);
    EXPECT_FLOAT_EQ(font->height, 8.0f) << "the last texture's cells set the height";
}

TEST_F(FontMetrics, Metrics3GlyphsAreOutlinesWithTheLastMovetoAsAdvance) {
    MemoryInput input(Metrics3("outline", {{"A", {"moveto 0 0", "lineto 0.5 1", "lineto 1 0"}, 1.2f},
                                           {"\xC3\xA9", {"moveto 0 0", "curveto 0 1 1 1 1 0", "closepath"}, 1.0f}}));
    ASSERT_TRUE(Read(input));
    EXPECT_EQ(font->kind, Rt2DFontKindOutline);
    EXPECT_FLOAT_EQ(font->height, 1.0f);
    EXPECT_EQ(font->glyphCount, 2);
    const Rt2DGlyph& a = Glyph('A');
    EXPECT_FLOAT_EQ(a.advance, 1.2f);
    ASSERT_NE(a.outline, nullptr);
    // One node each for the first moveto and the two linetos. The advance moveto that the writer
    // adds would start a second path, which must not remain in the glyph.
    EXPECT_EQ(Rt2DPathNodeCount(a.outline), 3);
    EXPECT_EQ(a.outline->next, nullptr) << "the advance moveto is pruned";
    EXPECT_EQ(a.outline->closed, 0u);
    const Rt2DGlyph& e = Glyph(0xE9);
    ASSERT_NE(e.outline, nullptr);
    EXPECT_EQ(e.outline->closed, 1u);
    EXPECT_EQ(font->flags, Rt2DFontFlagWide);
}

// The first path has 124 characters, far more than the usual "fonts\". Null is refused, and a
// shorter path set afterwards replaces the long one entirely.
TEST_F(FontMetrics, TheSearchPathGrowsOnDemand) {
    const std::string longPath = std::string(120, 'p') + "\\;b\\";
    ASSERT_NE(Rt2DFontSetPath(longPath.c_str()), nullptr);
    EXPECT_EQ(std::string(Rt2DFontGetPath()), longPath);
    EXPECT_EQ(Rt2DFontSetPath(nullptr), nullptr);
    ASSERT_NE(Rt2DFontSetPath("fonts\\"), nullptr);
    EXPECT_EQ(std::string(Rt2DFontGetPath()), "fonts\\");
}

// Damaged files: the read fails, and ASan sees nothing leaked or overrun.
struct Damaged {
    // Becomes part of the test's name, so it may hold only letters and digits and must differ from
    // the others.
    const char* name;
    std::string text;
    int32_t rowHeight;  // of the "cells" texture, 0 for a plain one, negative for a single cell row
};

std::string Name(const testing::TestParamInfo<Damaged>& info) {
    return info.param.name;
}

class DamagedFont : public FontMetrics, public testing::WithParamInterface<Damaged> {};

TEST_P(DamagedFont, FailsToRead) {
    MemoryInput input(GetParam().text);
    // The sign picks the texture. A positive height gives two cell rows with three cells, so "ABC"
    // fits and "AB" is one too few. A negative one gives a single row with nothing below it to
    // measure the cell height from. A height of 3 leaves 3 - 3 = 0 for the glyph.
    if (GetParam().rowHeight > 0)
        input.AddTexture("cells", CellTexture(32, GetParam().rowHeight, {{6, 6}, {6}}));
    else if (GetParam().rowHeight < 0)
        input.AddTexture("cells", CellTexture(32, -GetParam().rowHeight, {{6, 6}}));
    else
        input.AddTexture("font", Plain(16, 16));
    EXPECT_FALSE(Read(input));
}

// A sound beginning; each case adds its own character line, so the damage lies there or in the
// texture.
const std::string Cells = "METRICS2\ncells\n4\n";
// A whole, valid glyph. Cases that add to it fail only after an outline has been built, so the
// failure path has one to free.
const std::string Outline = "METRICS3\nname\n A\nbegin\nmoveto 0 0\nlineto 1 1\nmoveto 1 0\nend\n";

// F0 90 80 80 is the UTF-8 form of 0x10000, the first code past 16 bits; E2 82 and C3 are
// sequences short of their last byte. Literals are split after an escape where the next letter is
// a hex digit, as in "\xFF" and "C", since the escape would otherwise take it in.
INSTANTIATE_TEST_SUITE_P(
    FontMetrics, DamagedFont,
    testing::Values(Damaged{"UnknownFirstLine", "METRICS4\nfont\n", 0},
                    Damaged{"FirstLineWithoutNewline", "METRICS1", 0},
                    Damaged{"Metrics1CodeAbove16Bits", Metrics1("font", 0, {{0x10000, 0, 0, 4, 8}}), 0},
                    Damaged{"Metrics1NegativeCode", Metrics1("font", 0, {{-1, 0, 0, 4, 8}}), 0},
                    Damaged{"Metrics1ZeroHeight", Metrics1("font", 0, {{65, 0, 4, 4, 4}}), 0},
                    Damaged{"Metrics1NoGlyphLines", Metrics1("font", 0, {}), 0},
                    Damaged{"Metrics1NoTexture", Metrics1("missing", 0, {{65, 0, 0, 4, 8}}), 0},
                    Damaged{"Metrics1TextureNameTooLong", Metrics1(std::string(130, 'n'), 0, {}), 0},
                    Damaged{"Metrics1MaskNameTooLong", Metrics1("font " + std::string(90, 'm'), 0, {}), 0},
                    Damaged{"Metrics2CodeAbove16Bits", Cells + "\xF0\x90\x80\x80" + "BC\n", 10},
                    Damaged{"Metrics2CutSequence", Cells + "AB\xE2\x82\n", 10},
                    Damaged{"Metrics2CutAtTheEnd", Cells + "AB\xC3", 10},
                    Damaged{"Metrics2InvalidByte", Cells + "A\xFF" + "C\n", 10},
                    Damaged{"Metrics2LowCells", Cells + "ABC\n", 3},
                    Damaged{"Metrics2NoCellHeight", Cells + "AB\n", -10},
                    Damaged{"Metrics2TooFewCharacters", Cells + "AB\n", 10},
                    Damaged{"Metrics2NoTexture", "METRICS2\nmissing\n4\nABC\n", 10},
                    Damaged{"Metrics3CodeAbove16Bits", Outline + " \xF0\x90\x80\x80\nbegin\nend\n", 0},
                    Damaged{"Metrics3CutSequence", Outline + " \xC3\nbegin\nmoveto 0 0\n", 0},
                    Damaged{"Metrics3InvalidByteInsideAGlyph",
                            Outline + " B\nbegin\nmoveto 0 0\nlineto 1 1\nend\n \xFF\nbegin\n", 0}),
    Name);

}  // namespace
