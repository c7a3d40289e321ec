// Strings drawn and measured: bitmap glyphs as quads in batches of at most
// 64 by texture, the brush's colours along the string, outline glyphs
// stroked one after another, 8- and 16-bit strings and the widths and
// heights the GUI sizes its texts by.
#include "Toolkit2DFixture.h"

#include "render/core/RwTexture.h"
#include "render/world/toolkit2d/Rt2DBrush.h"
#include "render/world/toolkit2d/Rt2DDevice.h"
#include "render/world/toolkit2d/Rt2DFont.h"
#include "render/world/toolkit2d/Rt2DFontModule.h"
#include "render/world/toolkit2d/Rt2DFontShow.h"
#include "render/world/toolkit2d/Rt2DPath.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Toolkit2DTest::Batch;
using Toolkit2DTest::StateSet;
using Toolkit2DTest::Toolkit2D;

// Draws short strings with hand-made glyphs and checks what reaches the device. The Toolkit2D base
// records the batches and render states that a drawing produces; a test adds glyphs, draws, then
// takes the recordings and compares them with numbers worked out from advance, gap and height.
// Bitmap glyphs arrive as four vertices each and move the caller's position, while outline glyphs
// arrive as one batch per stroked glyph and leave it alone. The font, brush and two textures are
// shared fixture state, made anew for each test.
const RwRGBA C0{200, 0, 0, 255};
const RwRGBA C1{0, 200, 0, 255};
const RwRGBA C2{0, 0, 200, 255};
const RwRGBA C3{100, 100, 100, 255};

// Alpha goes in the top byte, then red, green and blue, the layout of the vertex colours: C0
// becomes 0xFFC80000.
uint32_t Packed(const RwRGBA& c) {
    return uint32_t(c.alpha) << 24 | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
}

// State numbers as they appear in the recorded sets. A change of texture records the filter first
// and the raster second, and the tests index the list by that order.
constexpr int32_t StateTextureRaster = 1;
constexpr int32_t StateTextureFilter = 9;

class FontShow : public Toolkit2D {
protected:
    void SetUp() override {
        Toolkit2D::SetUp();
        ASSERT_NE(font = Rt2DFontCreate(), nullptr);
        font->kind = Rt2DFontKindBitmap;
        font->height = 16;
        ASSERT_NE(brush = Rt2DBrushCreate(), nullptr);
        for (RwTexture*& texture : textures) {
            // Textures without a raster will do here, since the tests look at the recorded states
            // and not at pixels.
            ASSERT_NE(texture = RwTextureCreate(nullptr), nullptr);
        }
        // The low bytes differ (2 and 4), so a recorded filter value tells which of the two
        // textures was set.
        textures[0]->filterAddressing = 0x1102;
        textures[1]->filterAddressing = 0x1104;
    }
    void TearDown() override {
        Rt2DFontDestroy(font);
        Rt2DBrushDestroy(brush);
        for (RwTexture* texture : textures)
            RwTextureDestroy(texture);
        Toolkit2D::TearDown();
    }

    // A glyph of the code; the font's glyph count and maps follow.
    Rt2DGlyph* Add(uint32_t code, float advance, RwTexture* texture) {
        // The next free index is the current count. The count goes up only after the glyph and its
        // code are in place, so glyphs lie without holes in the order they were added.
        const int32_t index = font->glyphCount;
        Rt2DGlyph* glyph = Rt2DFontNewGlyph(font, index);
        EXPECT_NE(glyph, nullptr);
        EXPECT_TRUE(Rt2DFontRecordCode(font, code, index));
        font->glyphCount = index + 1;
        glyph->advance = advance;
        glyph->texture = texture;
        // Each glyph gets its own strip of the texture: index 0 covers 0 to 0.1, index 1 covers
        // 0.125 to 0.225.
        glyph->leftU = 0.125f * float(index);
        glyph->rightU = glyph->leftU + 0.1f;
        glyph->topV = 0.25f;
        glyph->bottomV = 0.5f;
        // A code from 128 up needs the character map, and with it the font reads 16-bit strings.
        // The one test that uses such a code adds it last, so the map is built with the earlier
        // codes recorded.
        if (code >= 128) {
            Rt2DFontBuildCharMap(font);
            Rt2DFontResetCodes();
        }
        return glyph;
    }
    // The device transform of glyph space at the position and height.
    RwMatrix GlyphSpace(RwV2d position, float height) {
        // Built with the device's own transform calls so that the result can be compared byte for
        // byte. The baseline shift comes last and so counts in glyph units: a point at the
        // baseline lands on the position whatever the height. The pop puts the stack back for the
        // caller.
        Engine2DPushTransform();
        Engine2DTranslate(position.x, position.y);
        Engine2DScale(height, height);
        Engine2DTranslate(0.0f, -font->baseline);
        const RwMatrix matrix = *Rt2DDeviceGetTransform();
        Engine2DPopTransform();
        return matrix;
    }
    static size_t Quads(const std::vector<Batch>& batches) {
        size_t quads = 0;
        for (const Batch& batch : batches)
            quads += batch.vertices.size() / 4;
        return quads;
    }

    Rt2DFont* font = nullptr;
    Rt2DBrush* brush = nullptr;
    RwTexture* textures[2] = {};
};

// The font does have a glyph, so it is the empty string alone that keeps batches and states away;
// not even a texture is set.
TEST_F(FontShow, AnEmptyStringDrawsNothingAndLeavesThePosition) {
    Add('A', 0.5f, textures[0]);
    RwV2d position{1, 2};
    EXPECT_EQ(Rt2DFontShow(font, "", 2.0f, &position, brush), font);
    EXPECT_TRUE(TakeBatches().empty());
    EXPECT_TRUE(TakeStates().empty());
    EXPECT_EQ(position.x, 1.0f);
    EXPECT_EQ(position.y, 2.0f);
    EXPECT_EQ(Rt2DFontGetStringWidth(font, "", 2.0f), 0.0f);
}

TEST_F(FontShow, AGlyphIsAQuadInGlyphSpaceWithItsRectangle) {
    font->baseline = 0.25f;
    Add('A', 0.75f, textures[0]);
    ASSERT_EQ(Rt2DDeviceSetLayerDepth(3.0f), 1);
    RwV2d position{0.5f, 0.25f};
    // Worked out before the drawing, because Rt2DFontShow moves the position that it starts from.
    const RwMatrix expected = GlyphSpace(position, 2.0f);
    ASSERT_EQ(Rt2DFontShow(font, "A", 2.0f, &position, brush), font);
    const std::vector<Batch> batches = TakeBatches();
    ASSERT_EQ(batches.size(), 1u);
    const Batch& batch = batches[0];
    EXPECT_EQ(std::memcmp(&batch.matrix, &expected, sizeof(RwMatrix)), 0);
    EXPECT_EQ(batch.flags, RwIm3DVertexUV | RwIm3DNoClip);
    EXPECT_EQ(batch.primitiveType, RwPrimTypeTriList);
    // The vertices run bottom left, top left, bottom right, top right, so the two triangles share
    // the diagonal from 0 to 3.
    EXPECT_EQ(batch.indices, (std::vector<uint16_t>{0, 2, 3, 0, 3, 1}));
    ASSERT_EQ(batch.vertices.size(), 4u);
    // Vertices stay in glyph units: the right edge is the advance of 0.75, and the height of 2
    // comes in only through the matrix.
    const float x[4] = {0, 0, 0.75f, 0.75f}, y[4] = {0, 1, 0, 1};
    const float u[4] = {0, 0, 0.1f, 0.1f}, v[4] = {0.5f, 0.25f, 0.5f, 0.25f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(batch.vertices[i].objVertex.x, x[i]) << i;
        EXPECT_EQ(batch.vertices[i].objVertex.y, y[i]) << i;
        EXPECT_EQ(batch.vertices[i].objVertex.z, 3.0f) << i;
        EXPECT_FLOAT_EQ(batch.vertices[i].u, u[i]) << i;
        EXPECT_FLOAT_EQ(batch.vertices[i].v, v[i]) << i;
    }
    EXPECT_FLOAT_EQ(position.x, 0.5f + 1.5f);
    EXPECT_EQ(position.y, 0.25f);
    // A pop returns 0 when no pushed transform is left, so this would catch a drawing that pushes
    // without popping.
    EXPECT_EQ(Engine2DPopTransform(), 0) << "the stack is back at its base";
}

// Neither x nor 0x7f has a glyph. B starts at 0.5 + 0.25 = 0.75, and the width is (0.5 + 0.25 + 1
// + 0.25) * 2 = 4, with the gap after the last glyph counted in.
TEST_F(FontShow, CharactersWithoutAGlyphAreSkippedWithoutAdvance) {
    font->gap = 0.25f;
    Add('A', 0.5f, textures[0]);
    Add('B', 1.0f, textures[0]);
    RwV2d position{0, 0};
    ASSERT_EQ(Rt2DFontShow(font, "AxB\x7f", 2.0f, &position, brush), font);
    const std::vector<Batch> batches = TakeBatches();
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].vertices.size(), 8u);
    EXPECT_FLOAT_EQ(batches[0].vertices[4].objVertex.x, 0.75f) << "the gap follows every glyph";
    EXPECT_FLOAT_EQ(Rt2DFontGetStringWidth(font, "AxB", 2.0f), 4.0f);
    EXPECT_FLOAT_EQ(position.x, Rt2DFontGetStringWidth(font, "AxB", 2.0f));
}

// One string and the batches expected from it. The texture changes are counted apart from the
// batches, because a batch that is full is followed by another of the same texture without setting
// it again.
struct BatchRow {
    const char* name;
    std::string text;
    std::vector<size_t> glyphsPerBatch;
    int32_t textureChanges;
};

class FontShowBatches : public FontShow, public testing::WithParamInterface<BatchRow> {};

TEST_P(FontShowBatches, BatchesHoldAtMost64GlyphsOfOneTexture) {
    const BatchRow& row = GetParam();
    Add('A', 0.5f, textures[0]);
    Add('B', 0.5f, textures[1]);
    RwV2d position{0, 0};
    ASSERT_EQ(Rt2DFontShow(font, row.text.c_str(), 1.0f, &position, brush), font);
    const std::vector<Batch> batches = TakeBatches();
    ASSERT_EQ(batches.size(), row.glyphsPerBatch.size());
    for (size_t b = 0; b < batches.size(); ++b) {
        const size_t glyphs = row.glyphsPerBatch[b];
        ASSERT_EQ(batches[b].vertices.size(), glyphs * 4) << "batch " << b;
        ASSERT_EQ(batches[b].indices.size(), glyphs * 6) << "batch " << b;
        // Twelve bytes a glyph are six 16-bit indices. Every batch starts over from the head of
        // the shared index table, since its vertices count from 0.
        EXPECT_EQ(std::memcmp(batches[b].indices.data(), Rt2DFontQuadIndices(), glyphs * 12), 0);
    }
    const std::vector<StateSet> states = TakeStates();
    // Two states for each change of texture, and none for a batch that carries on with the same
    // one.
    ASSERT_EQ(states.size(), size_t(row.textureChanges) * 2);
    for (size_t i = 0; i < states.size(); i += 2) {
        EXPECT_EQ(states[i].state, StateTextureFilter);
        EXPECT_EQ(states[i + 1].state, StateTextureRaster);
    }
    EXPECT_FLOAT_EQ(position.x, 0.5f * float(row.text.size()));
}

// Seventy glyphs of one texture split into 64 and 6 with a single texture change. In TextureRuns
// the three A glyphs end their batch early, and the 66 B glyphs fill one of 64 and leave 2.
INSTANTIATE_TEST_SUITE_P(
    Strings, FontShowBatches,
    testing::Values(BatchRow{"Seventy", std::string(70, 'A'), {64, 6}, 1},
                    BatchRow{"SixtyFour", std::string(64, 'A'), {64}, 1},
                    BatchRow{"Alternating", "ABAB", {1, 1, 1, 1}, 4},
                    BatchRow{"TextureRuns", std::string(3, 'A') + std::string(66, 'B'), {3, 64, 2}, 2}),
    [](const testing::TestParamInfo<BatchRow>& info) { return std::string(info.param.name); });

TEST_F(FontShow, ATextureChangeSetsItsFilterAndRaster) {
    Add('A', 0.5f, textures[0]);
    Add('B', 0.5f, textures[1]);
    RwV2d position{0, 0};
    ASSERT_EQ(Rt2DFontShow(font, "AB", 1.0f, &position, brush), font);
    const std::vector<StateSet> states = TakeStates();
    ASSERT_EQ(states.size(), 4u);
    EXPECT_EQ(states[0].state, StateTextureFilter);
    EXPECT_EQ(states[0].value, 0x02u) << "the low byte of the filter-and-addressing word";
    EXPECT_EQ(states[1].state, StateTextureRaster);
    EXPECT_EQ(states[2].value, 0x04u);
    EXPECT_EQ(states[3].state, StateTextureRaster);
}

TEST_F(FontShow, AUniformBrushColoursEveryVertexAlike) {
    Add('A', 0.5f, textures[0]);
    Rt2DBrushSetRGBA(brush, &C3, &C3, &C3, &C3);
    RwV2d position{0, 0};
    ASSERT_EQ(Rt2DFontShow(font, "AAA", 1.0f, &position, brush), font);
    const std::vector<Batch> batches = TakeBatches();
    ASSERT_EQ(batches.size(), 1u);
    for (const RwIm3DVertex& vertex : batches[0].vertices)
        EXPECT_EQ(vertex.color, Packed(C3));
}

// Two glyphs of advance 1 make a string 2 wide, so they meet at fraction 0.5. The bottom edge runs
// from C0 to C1 and the top edge from C3 to C2; false asks Rt2DBrushColourAt for the bottom, true
// for the top.
TEST_F(FontShow, AGradedBrushRunsFromTheFirstGlyphToTheStringsEnd) {
    Add('A', 1.0f, textures[0]);
    Rt2DBrushSetRGBA(brush, &C0, &C1, &C2, &C3);
    RwV2d position{0, 0};
    ASSERT_EQ(Rt2DFontShow(font, "AA", 1.0f, &position, brush), font);
    const std::vector<Batch> batches = TakeBatches();
    ASSERT_EQ(batches.size(), 1u);
    const std::vector<RwIm3DVertex>& v = batches[0].vertices;
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[0].color, Packed(C0)) << "bottom left: side B's start";
    EXPECT_EQ(v[1].color, Packed(C3)) << "top left: side A's start";
    EXPECT_EQ(v[6].color, Packed(C1)) << "bottom right: side B's end";
    EXPECT_EQ(v[7].color, Packed(C2)) << "top right: side A's end";
    EXPECT_EQ(v[2].color, v[4].color) << "glyphs meet at one colour";
    EXPECT_EQ(v[2].color, Rt2DBrushColourAt(brush, false, 0.5f));
    EXPECT_EQ(v[3].color, Rt2DBrushColourAt(brush, true, 0.5f));
}

// The string's width is 0 here, so a place along it cannot be found by dividing by the width. Even
// vertices are the bottom ones and take C0, odd ones are the top and take C3.
TEST_F(FontShow, GlyphsWithoutWidthRunAtTheStartColours) {
    Add('A', 0.0f, textures[0]);
    Rt2DBrushSetRGBA(brush, &C0, &C1, &C2, &C3);
    RwV2d position{0, 0};
    ASSERT_EQ(Rt2DFontShow(font, "AA", 1.0f, &position, brush), font);
    const std::vector<Batch> batches = TakeBatches();
    ASSERT_EQ(batches.size(), 1u);
    for (size_t i = 0; i < batches[0].vertices.size(); ++i)
        EXPECT_EQ(batches[0].vertices[i].color, Packed(i % 2 ? C3 : C0)) << i;
    EXPECT_EQ(position.x, 0.0f);
}

TEST_F(FontShow, ABatchThatCannotBeTransformedIsSkipped) {
    Add('A', 0.5f, textures[0]);
    FailTransforms(true);
    RwV2d position{0, 0};
    EXPECT_EQ(Rt2DFontShow(font, "AAAA", 2.0f, &position, brush), font);
    FailTransforms(false);
    EXPECT_TRUE(TakeBatches().empty());
    // The position still moves by the whole string, 4 * 0.5 * 2 = 4, so text that follows keeps
    // its place even when nothing was drawn.
    EXPECT_FLOAT_EQ(position.x, 4.0f);
}

TEST_F(FontShow, ADrawingClearsTheTexturedFlagOfABrushWithATexture) {
    Add('A', 0.5f, textures[0]);
    Rt2DBrushSetTexture(brush, textures[1]);
    const RwV2d a{0, 0}, b{1, 1};
    Rt2DBrushSetUV(brush, &a, &b, &a, &b);
    // Makes sure that the flag was set beforehand; otherwise the check after the drawing would
    // prove nothing.
    ASSERT_TRUE(brush->flags & Rt2DBrushFlagTextured);
    RwV2d position{0, 0};
    ASSERT_EQ(Rt2DFontShow(font, "A", 1.0f, &position, brush), font);
    EXPECT_FALSE(brush->flags & Rt2DBrushFlagTextured);
}

TEST_F(FontShow, SixteenBitFontsReadTwoBytesACharacter) {
    Add('A', 0.5f, textures[0]);
    Add(200, 1.0f, textures[0]);
    ASSERT_EQ(Engine2DFontIsFlag1(font), 1);
    const uint8_t one[] = {0x41, 0x00, 0x00, 0x00};
    EXPECT_FLOAT_EQ(Rt2DFontGetStringWidth(font, one, 1.0f), 0.5f);
    // Low byte first, this is 200 and then 'A'. Read as single bytes the string would end at its
    // second byte; read as pairs it is (1 + 0.5) * 2 = 3 wide.
    const uint8_t two[] = {0xC8, 0x00, 0x41, 0x00, 0x00, 0x00};
    RwV2d position{0, 0};
    ASSERT_EQ(Rt2DFontShow(font, two, 2.0f, &position, brush), font);
    EXPECT_EQ(Quads(TakeBatches()), 2u);
    EXPECT_FLOAT_EQ(position.x, 3.0f);
}

TEST_F(FontShow, EightBitFontsReadOneByteACharacter) {
    Add('A', 0.5f, textures[0]);
    ASSERT_EQ(Engine2DFontIsFlag1(font), 0);
    // The zero ends the string after two characters, so the last 0x41 must not count towards the
    // width.
    const uint8_t bytes[] = {0x41, 0x41, 0x00, 0x41};
    EXPECT_FLOAT_EQ(Rt2DFontGetStringWidth(font, bytes, 1.0f), 1.0f);
}

// A null font comes back as nullptr from all three drawing functions, and the queries answer 0, so
// callers can pass on a font that failed to load.
TEST_F(FontShow, NullFontsDrawNothing) {
    RwV2d position{0, 0};
    EXPECT_EQ(Rt2DFontShow(nullptr, "A", 1.0f, &position, brush), nullptr);
    EXPECT_EQ(Rt2DFontShowBitmap(nullptr, "A", 1.0f, &position, brush), nullptr);
    EXPECT_EQ(Rt2DFontShowOutline(nullptr, "A", 1.0f, &position, brush), nullptr);
    EXPECT_EQ(Rt2DFontGetStringWidth(nullptr, "A", 1.0f), 0.0f);
    EXPECT_EQ(Engine2DFontIsFlag1(nullptr), 0);
    EXPECT_TRUE(TakeBatches().empty());
}

// The font is 16 texel rows high, so its height is 16 pixel steps. Under a scale of 2 each unit
// covers twice as much and 8 steps give the same size on screen. The identity at the end takes the
// scale away again.
TEST_F(FontShow, TheHeightCoversOnePixelPerTexelRow) {
    RwV2d origin, xStep, yStep;
    ASSERT_EQ(Rt2DDeviceGetMetric(&origin, &xStep, &yStep), 1);
    EXPECT_FLOAT_EQ(Rt2DFontGetHeight(font), std::hypot(yStep.x, yStep.y) * 16);
    Engine2DScale(2, 2);
    EXPECT_FLOAT_EQ(Rt2DFontGetHeight(font), std::hypot(yStep.x, yStep.y) * 8) << "in current 2D units";
    Engine2DIdentity();
}

TEST_F(FontShow, OutlineGlyphsAreStrokedOneAdvanceApart) {
    font->kind = Rt2DFontKindOutline;
    font->height = 1;
    font->gap = 0.1f;
    // Sends Rt2DFontShow to the outline drawer; the kind is changed along with it.
    font->draw = Rt2DFontShowOutline;
    for (uint32_t code : {uint32_t('A'), uint32_t('B')}) {
        Rt2DPath* path = Rt2DPathCreate();
        Rt2DPathMoveto(path, 0, 0);
        Rt2DPathLineto(path, 0, 1);
        Add(code, 0.5f, nullptr)->outline = path;
    }
    Add('C', 0.5f, textures[0]);  // a bitmap glyph: skipped, no advance
    brush->halfWidth = 0.05f;
    RwV2d position{1, 1};
    ASSERT_EQ(Rt2DFontShow(font, "ACB", 2.0f, &position, brush), font);
    const std::vector<Batch> batches = TakeBatches();
    ASSERT_EQ(batches.size(), 2u);
    // The position can be used after the drawing only because an outline string does not move it,
    // as checked below.
    const RwMatrix first = GlyphSpace(position, 2.0f);
    EXPECT_EQ(std::memcmp(&batches[0].matrix, &first, sizeof(RwMatrix)), 0);
    Engine2DPushTransform();
    Engine2DTranslate(1, 1);
    Engine2DScale(2, 2);
    // B starts one advance and one gap after A, 0.5 + 0.1 = 0.6 in glyph units, since C adds
    // nothing. After the scale this is 1 + 0.6 * 2 = 2.2 in 2D units.
    Engine2DTranslate(0.6f, 0);
    const RwMatrix second = *Rt2DDeviceGetTransform();
    Engine2DPopTransform();
    EXPECT_EQ(std::memcmp(&batches[1].matrix, &second, sizeof(RwMatrix)), 0);
    EXPECT_EQ(position.x, 1.0f) << "an outline string leaves the position";
    EXPECT_EQ(Engine2DPopTransform(), 0);
}

}  // namespace
