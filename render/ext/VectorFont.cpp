/*
 * Draws text as line segments on the screen, without a font texture. A table built once from the
 * glyph sources maps each byte to its segments; DrawText scales them to the cell size, collects
 * them as vertex pairs in a local batch and sends it to the engine's 2D line drawing whenever the
 * next glyph would not fit, and once more at the end. CreateVectorFont fixes cell size, colour and
 * reciprocal depth for the life of the font.
 */
#include "render/ext/VectorFont.h"

#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwEngineAccessors.h"
#include "render/core/RwImmediate3D.h"
#include "render/core/d3d9/RwD3D9Im2D.h"

#include <array>
#include <initializer_list>

namespace QNRw {

namespace {

// Two vertices make a line, so a full batch holds 128 segments.
constexpr int32_t BatchVertices = 256;
constexpr int32_t StateTextureRaster = 1;

// A line between two points on a grid from 0 to 128, with x to the right and y upwards from the
// glyph's bottom edge.
struct Segment {
    uint8_t x0, y0, x1, y1;
};

// The segment arrays live as long as the static Sources table, so GlyphEntry can point into them
// without copying.
struct GlyphSource {
    char code;
    std::initializer_list<Segment> segments;
};

// Characters missing here (space, '&', '?', '@' among them) draw nothing.
const GlyphSource Sources[] = {
    {'!', {{64, 0, 64, 16}, {64, 32, 64, 128}}},
    {'"', {{32, 96, 32, 128}, {96, 96, 96, 128}}},
    {'#', {{32, 0, 32, 128}, {96, 0, 96, 128}, {0, 32, 128, 32}, {0, 96, 128, 96}}},
    {'$', {{0, 0, 128, 0}, {128, 0, 128, 64}, {128, 64, 0, 64}, {0, 64, 0, 128}, {0, 128, 128, 128},
           {64, 0, 64, 128}}},
    {'%', {{0, 0, 128, 128}, {0, 112, 16, 128}, {112, 0, 128, 16}}},
    {'\'', {{64, 96, 64, 128}}},
    {'(', {{96, 128, 64, 96}, {64, 96, 64, 32}, {64, 32, 96, 0}}},
    {')', {{32, 128, 64, 96}, {64, 96, 64, 32}, {64, 32, 32, 0}}},
    {'*', {{64, 0, 64, 128}, {0, 64, 128, 64}, {32, 32, 96, 96}, {32, 96, 96, 32}}},
    {'+', {{64, 32, 64, 96}, {32, 64, 96, 32}}},
    {',', {{64, 0, 96, 32}}},
    {'-', {{32, 64, 96, 64}}},
    {'.', {{64, 0, 64, 32}}},
    {'/', {{0, 0, 128, 128}}},
    {'0', {{0, 0, 128, 0}, {128, 0, 128, 128}, {128, 128, 0, 128}, {0, 128, 0, 0}}},
    {'1', {{128, 0, 128, 128}}},
    {'2', {{0, 128, 128, 128}, {128, 128, 128, 64}, {128, 64, 0, 64}, {0, 64, 0, 0}, {0, 0, 128, 0}}},
    {'3', {{0, 128, 128, 128}, {128, 128, 128, 0}, {128, 0, 0, 0}, {128, 64, 0, 64}}},
    {'4', {{0, 128, 0, 64}, {0, 64, 128, 64}, {128, 128, 128, 0}}},
    {'5', {{128, 128, 0, 128}, {0, 128, 0, 64}, {0, 64, 128, 64}, {128, 64, 128, 0}, {128, 0, 0, 0}}},
    {'6', {{128, 128, 0, 128}, {0, 128, 0, 0}, {0, 0, 128, 0}, {128, 0, 128, 64}, {128, 64, 0, 64}}},
    {'7', {{0, 128, 128, 128}, {128, 128, 128, 0}}},
    {'8', {{0, 0, 128, 0}, {128, 0, 128, 128}, {128, 128, 0, 128}, {0, 128, 0, 0}, {0, 64, 128, 64}}},
    {'9', {{0, 0, 128, 0}, {128, 0, 128, 128}, {128, 128, 0, 128}, {0, 128, 0, 64}, {0, 64, 128, 64}}},
    {':', {{64, 0, 64, 16}, {64, 128, 64, 112}}},
    {';', {{32, 0, 64, 32}, {64, 128, 64, 112}}},
    {'<', {{128, 128, 0, 64}, {0, 64, 128, 0}}},
    {'=', {{0, 32, 128, 32}, {0, 96, 128, 96}}},
    {'>', {{0, 128, 128, 64}, {128, 64, 0, 0}}},
    {'A', {{0, 0, 64, 128}, {64, 128, 128, 0}, {32, 64, 96, 64}}},
    {'B', {{0, 128, 0, 0}, {0, 0, 128, 0}, {128, 0, 128, 64}, {128, 64, 0, 64}}},
    {'C', {{128, 128, 0, 128}, {0, 128, 0, 0}, {0, 0, 128, 0}}},
    {'D', {{0, 0, 0, 128}, {0, 128, 128, 64}, {128, 64, 128, 0}, {128, 0, 0, 0}}},
    {'E', {{128, 128, 0, 128}, {0, 128, 0, 0}, {0, 0, 128, 0}, {0, 64, 64, 64}}},
    {'F', {{128, 128, 0, 128}, {0, 128, 0, 0}, {0, 64, 64, 64}}},
    {'G', {{128, 128, 0, 128}, {0, 128, 0, 0}, {0, 0, 128, 0}, {128, 0, 128, 64}}},
    {'H', {{0, 128, 0, 0}, {0, 64, 128, 64}, {128, 128, 128, 0}}},
    {'I', {{64, 0, 64, 128}}},
    {'J', {{0, 0, 128, 0}, {128, 0, 128, 128}}},
    {'K', {{0, 0, 0, 128}, {128, 0, 0, 64}, {0, 64, 128, 128}}},
    {'L', {{0, 0, 0, 128}, {0, 0, 128, 0}}},
    {'M', {{0, 0, 0, 128}, {0, 128, 64, 0}, {64, 0, 128, 128}, {128, 128, 128, 0}}},
    {'N', {{0, 0, 0, 128}, {0, 128, 128, 128}, {128, 128, 128, 0}}},
    {'O', {{0, 0, 128, 0}, {128, 0, 128, 128}, {128, 128, 0, 128}, {0, 128, 0, 0}}},
    {'P', {{0, 0, 0, 128}, {0, 128, 128, 128}, {128, 128, 128, 64}, {128, 64, 0, 64}}},
    {'Q', {{128, 0, 128, 128}, {128, 128, 0, 128}, {0, 128, 0, 64}, {0, 64, 128, 64}}},
    {'R', {{0, 0, 0, 128}, {0, 128, 128, 128}, {128, 128, 128, 64}, {128, 64, 0, 64}, {0, 64, 128, 0}}},
    {'S', {{0, 0, 128, 0}, {128, 0, 128, 64}, {128, 64, 0, 64}, {0, 64, 0, 128}, {0, 128, 128, 128}}},
    {'T', {{0, 128, 128, 128}, {64, 128, 64, 0}}},
    {'U', {{0, 128, 0, 0}, {0, 0, 128, 0}, {128, 0, 128, 128}}},
    {'V', {{0, 128, 64, 0}, {64, 0, 128, 128}}},
    {'W', {{0, 128, 0, 0}, {0, 0, 64, 128}, {64, 128, 128, 0}, {128, 0, 128, 128}}},
    {'X', {{0, 128, 128, 0}, {0, 0, 128, 128}}},
    {'Y', {{0, 0, 128, 0}, {128, 0, 128, 128}, {0, 128, 0, 64}, {0, 64, 128, 64}}},
    {'Z', {{128, 0, 0, 0}, {0, 0, 128, 128}, {128, 128, 0, 128}}},
};

// The defaults stand for a character without a glyph: no segments, nothing drawn.
struct GlyphEntry {
    const Segment* segments = nullptr;
    int32_t count = 0;
};

// Built once, on first use; lower-case letters take the upper-case glyph.
const std::array<GlyphEntry, 256>& GlyphTable() {
    static const std::array<GlyphEntry, 256> table = [] {
        std::array<GlyphEntry, 256> built{};
        for (const GlyphSource& source : Sources) {
            const GlyphEntry entry{source.segments.begin(), int32_t(source.segments.size())};
            // Plain char may be signed; the cast keeps codes above 127 from becoming negative
            // indexes.
            const auto code = uint8_t(source.code);
            built[code] = entry;
            if (code >= 'A' && code <= 'Z')
                built[code - 'A' + 'a'] = entry;
        }
        return built;
    }();
    return table;
}

// The count is in vertices, not lines, and must be even for a line list.
void DrawBatch(RwIm2DVertex* vertices, int32_t count) {
    if (count == 0)
        return;
    // With no texture bound, the lines show the plain vertex colour.
    RwRenderStateSet(StateTextureRaster, nullptr);
    RwIm2DRenderPrimitive(RwPrimTypeLineList, vertices, count);
}

}  // namespace

CVectorFont::CVectorFont(float cellWidth, float cellHeight, const uint8_t (&colour)[4], float recipZ)
    : m_cellWidth(cellWidth), m_cellHeight(cellHeight), m_colour{colour[0], colour[1], colour[2], colour[3]},
      m_recipZ(recipZ) {
    // Builds the shared table now, so the first DrawText does not have to.
    GlyphTable();
}

void CVectorFont::Release() {
    delete this;
}

void CVectorFont::DrawText(const float* position, const char* text) {
    if (!position || !text || !*text || !g_rwEngineInstance)
        return;
    // Read at each call, unlike the reciprocal depth, which stays as it was when the font was
    // made.
    const float z = g_rwEngineInstance->device.zBufferNear;
    // Packs the red, green, blue, alpha bytes as ARGB: {255, 128, 0, 255} becomes 0xFFFF8000.
    const uint32_t colour = uint32_t(m_colour[3]) << 24 | uint32_t(m_colour[0]) << 16 |
                            uint32_t(m_colour[1]) << 8 | m_colour[2];
    // A full glyph is 128 units, two thirds of the 192 that make up a cell. A cell 12 wide gives a
    // scale of 0.0625, so the glyph covers 8 and 4 remain as the gap to the next.
    const float scaleX = m_cellWidth * (1.0f / 192.0f);
    const float scaleY = m_cellHeight * (1.0f / 192.0f);
    RwIm2DVertex batch[BatchVertices];
    int32_t used = 0;
    float penX = position[0];
    const float penY = position[1];
    const auto put = [&](uint8_t gx, uint8_t gy) {
        // Screen y grows downwards, so the glyph is flipped: grid y 128 lands on the pen's y, grid
        // y 0 lies 128 * scaleY below it. The given position is therefore the top left corner of
        // the text.
        batch[used++] = {float(gx) * scaleX + penX, float(128 - gy) * scaleY + penY, z, m_recipZ, colour, 0.0f, 0.0f};
    };
    for (const char* at = text; *at; ++at) {
        const GlyphEntry& glyph = GlyphTable()[uint8_t(*at)];
        // Flushing before a glyph keeps it whole. With 250 vertices used, a glyph of 4 segments
        // would reach 258, so the batch is drawn first. The largest glyph, '$', has 6 segments and
        // needs 12 vertices, so any glyph fits an empty batch; a longer source must stay within
        // 128 segments.
        if (used > 0 && used + 2 * glyph.count > BatchVertices) {
            DrawBatch(batch, used);
            used = 0;
        }
        for (int32_t s = 0; s < glyph.count; ++s) {
            put(glyph.segments[s].x0, glyph.segments[s].y0);
            put(glyph.segments[s].x1, glyph.segments[s].y1);
        }
        // Characters without a glyph advance the pen too. That includes a line feed, which leaves
        // a blank cell and starts no new line.
        penX += m_cellWidth;
    }
    // Sends what is left; text made only of blanks arrives here with a count of 0 and draws
    // nothing.
    DrawBatch(batch, used);
}

IVectorFont* CreateVectorFont(const RwCamera* camera, const float* cellSize, const uint8_t* colour) {
    if (!camera)
        return nullptr;
    static const uint8_t White[4] = {255, 255, 255, 255};
    // A given colour must point to at least four bytes, in red, green, blue, alpha order. The
    // constructor copies them, so the caller need not keep them.
    const uint8_t(&rgba)[4] = colour ? *reinterpret_cast<const uint8_t(*)[4]>(colour) : White;
    // The near plane is read only now; a later change to the camera does not reach the font. It
    // must not be zero. The caller ends the font with Release, which deletes it.
    return new CVectorFont(cellSize ? cellSize[0] : 10.0f, cellSize ? cellSize[1] : 10.0f, rgba,
                           1.0f / camera->nearPlane);
}

}  // namespace QNRw
