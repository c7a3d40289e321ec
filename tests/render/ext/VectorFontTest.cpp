// The vector font: glyph lines placed in their cells, letters of both cases
// alike, the pen's advance, and batches of at most 256 vertices that never
// split a glyph.
#include "Im2DRecorder.h"

#include "render/core/RwCamera.h"
#include "render/core/RwImmediate3D.h"
#include "render/ext/VectorFont.h"

#include <memory>
#include <string>

namespace {

using RenderExtTest::Im2DRecorder;

// Fixture that adds a font to the recorder. Null cell size and colour ask for the defaults, which
// the expected numbers below show to be a 10 x 10 cell and white; a test that wants others must
// replace the font.
class VectorFont : public Im2DRecorder {
protected:
    void SetUp() override {
        Im2DRecorder::SetUp();
        // 0.5 and its reciprocal 2 are exact floats, so rhw can be compared with EXPECT_EQ.
        camera.nearPlane = 0.5f;
        font = QNRw::CreateVectorFont(&camera, nullptr, nullptr);
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override {
        // TearDown also runs after a fatal failure in SetUp, when there may be no font.
        if (font)
            font->Release();
        Im2DRecorder::TearDown();
    }
    // The vertices drawn for the text at the position, all primitives together.
    std::vector<RwIm2DVertex> Lines(const char* text, float x = 0, float y = 0) {
        // Earlier calls in the same test would otherwise add their vertices to this result.
        primitives.clear();
        const float position[2] = {x, y};
        font->DrawText(position, text);
        // Joining the primitives loses the batch borders, so the batching test reads the recorded
        // primitives itself.
        std::vector<RwIm2DVertex> all;
        for (const Primitive& primitive : primitives)
            all.insert(all.end(), primitive.vertices.begin(), primitive.vertices.end());
        return all;
    }

    RwCamera camera{};
    QNRw::IVectorFont* font = nullptr;
};

TEST_F(VectorFont, TheLetterADrawsThreeLinesInItsCell) {
    const float position[2] = {10, 20};
    font->DrawText(position, "A");
    ASSERT_EQ(primitives.size(), 1u);
    EXPECT_EQ(primitives[0].type, RwPrimTypeLineList);
    const std::vector<RwIm2DVertex>& v = primitives[0].vertices;
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].x, 10);
    // Glyph points lie on a grid of 192 units to a cell: 128 * 10 / 192 is about 6.67 below the
    // top, and 64 * 10 / 192 about 3.33 from the left.
    EXPECT_FLOAT_EQ(v[0].y, 20 + 1280.0f / 192);
    EXPECT_FLOAT_EQ(v[1].x, 10 + 640.0f / 192);
    EXPECT_FLOAT_EQ(v[1].y, 20);
    for (const RwIm2DVertex& vertex : v) {
        EXPECT_EQ(vertex.z, 0.25f) << "the near screen depth";
        EXPECT_EQ(vertex.rhw, 2.0f) << "1 / the near-clip distance";
        EXPECT_EQ(vertex.emissiveColor, 0xFFFFFFFFu);
        EXPECT_EQ(vertex.u, 0.0f);
        EXPECT_EQ(vertex.v, 0.0f);
    }
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states[0].state, 1) << "no texture";
    EXPECT_EQ(states[0].value, 0u);
}

TEST_F(VectorFont, LowerCaseLettersDrawTheirUpperCaseGlyph) {
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const std::vector<RwIm2DVertex> lower = Lines(std::string(1, letter).c_str());
        const std::vector<RwIm2DVertex> upper = Lines(std::string(1, char(letter - 'a' + 'A')).c_str());
        ASSERT_EQ(lower.size(), upper.size()) << letter;
        // Without this, two missing glyphs would count as alike.
        EXPECT_FALSE(lower.empty()) << letter;
        for (size_t i = 0; i < lower.size(); ++i) {
            EXPECT_EQ(lower[i].x, upper[i].x) << letter;
            EXPECT_EQ(lower[i].y, upper[i].y) << letter;
        }
    }
}

TEST_F(VectorFont, EveryCharacterAdvancesOneCellWithOrWithoutAGlyph) {
    const std::vector<RwIm2DVertex> ab = Lines("A B");
    ASSERT_EQ(ab.size(), 6u + 8u) << "the space draws nothing";
    // A has 3 lines, so vertices 0 to 5 are its own and 6 is B's first; two cells of 10 give x 20.
    EXPECT_FLOAT_EQ(ab[6].x, 20.0f) << "B starts two cells on";
    // The first four characters have no glyph, and the first is negative where char is signed.
    // What is left is I's single line, at 4 * 10 plus 64 * 10 / 192.
    const std::vector<RwIm2DVertex> high = Lines("\xC4" "&?@I");
    ASSERT_EQ(high.size(), 2u);
    EXPECT_FLOAT_EQ(high[0].x, 40 + 640.0f / 192) << "I in the fifth cell";
}

TEST_F(VectorFont, CellSizeAndColourAreTheFonts) {
    // TearDown releases just the font the pointer holds at the end, so the one from SetUp has to
    // go before it is replaced.
    font->Release();
    const float cell[2] = {20, 40};
    const uint8_t colour[4] = {0x11, 0x22, 0x33, 0x44};
    font = QNRw::CreateVectorFont(&camera, cell, colour);
    const std::vector<RwIm2DVertex> v = Lines("-I", 5, 7);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[0].x, 5 + 32 * 20.0f / 192);
    EXPECT_FLOAT_EQ(v[0].y, 7 + 64 * 40.0f / 192);
    EXPECT_FLOAT_EQ(v[2].x, 25 + 64 * 20.0f / 192) << "the second cell";
    // The fourth colour byte goes to the top and the first three follow in order.
    EXPECT_EQ(v[0].emissiveColor, 0x44112233u);
}

TEST_F(VectorFont, LongStringsBatchWithoutSplittingAGlyph) {
    // '$' has six segments: 21 of them fill 252 vertices, the 22nd opens a new batch.
    const std::string text(50, '$');
    const float position[2] = {0, 0};
    font->DrawText(position, text.c_str());
    // 50 glyphs of 12 vertices make 600. A 22nd glyph would bring a batch to 264, over 256, so the
    // split is 252 + 252 + 96, the last being 8 glyphs.
    ASSERT_EQ(primitives.size(), 3u);
    EXPECT_EQ(primitives[0].vertices.size(), 252u);
    EXPECT_EQ(primitives[1].vertices.size(), 252u);
    EXPECT_EQ(primitives[2].vertices.size(), 96u);
    EXPECT_FLOAT_EQ(primitives[1].vertices[0].x, 21 * 10.0f) << "the 22nd glyph starts the batch";
}

TEST_F(VectorFont, NothingToDrawDrawsNothing) {
    const float position[2] = {0, 0};
    font->DrawText(nullptr, "A");
    font->DrawText(position, nullptr);
    font->DrawText(position, "");
    // Spaces move the pen but add no vertices, so no empty batch may be drawn at the end.
    font->DrawText(position, "   ");
    EXPECT_TRUE(primitives.empty());
    EXPECT_EQ(QNRw::CreateVectorFont(nullptr, nullptr, nullptr), nullptr);
}

}  // namespace
