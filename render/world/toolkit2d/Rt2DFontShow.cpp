/*
 * Draws and measures strings in glyph space, where one unit is the text height and the pen moves
 * by advance plus gap. Both drawing functions push a transformation for position, height and
 * baseline, walk the codes, look up the glyphs and pop again. Bitmap quads gather in the toolkit's
 * shared vertex buffer and are drawn when the texture changes or the batch is full, while outlines
 * go to the path stroker glyph by glyph. Bitmap drawing measures the string first, because the
 * brush colours depend on the whole width.
 */
#include "render/world/toolkit2d/Rt2DFontShow.h"

#include "render/core/RwEngine.h"
#include "render/core/RwImmediate3D.h"
#include "render/core/RwTexture.h"
#include "render/world/toolkit2d/Rt2DBrush.h"
#include "render/world/toolkit2d/Rt2DDevice.h"
#include "render/world/toolkit2d/Rt2DFont.h"
#include "render/world/toolkit2d/Rt2DFontModule.h"
#include "render/world/toolkit2d/Rt2DPath.h"

#include <cmath>

namespace {

// A batch is drawn before it would pass 64 quads.
constexpr int32_t BatchIndexLimit = 378;
constexpr uint32_t BatchFlags = RwIm3DVertexUV | RwIm3DNoClip;

constexpr int32_t StateTextureRaster = 1;
constexpr int32_t StateTextureFilter = 9;

// Walks a string's characters by the font's width, bytes read one at a time
// so that a 16-bit string needs no alignment.
class Characters {
public:
    Characters(const Rt2DFont* font, const void* string)
        : m_at(static_cast<const uint8_t*>(string)), m_wide((font->flags & Rt2DFontFlagWide) != 0) {}

    // False at the terminator.
    bool Next(uint32_t& code) {
        // A null string reads as an empty one.
        if (!m_at)
            return false;
        // The low byte comes first: the bytes 0x41 0x01 give the code 0x0141.
        code = m_wide ? uint32_t(m_at[0] | (m_at[1] << 8)) : m_at[0];
        // The step is taken past the terminator too, so Next must not be called again once it has
        // answered false.
        m_at += m_wide ? 2 : 1;
        return code != 0;
    }

private:
    const uint8_t* m_at;
    bool m_wide;
};

// The glyph of the code, null when the font has none.
const Rt2DGlyph* GlyphOf(const Rt2DFont* font, uint32_t code) {
    const int32_t index = Rt2DFontGlyphIndex(font, code);
    // An index outside the glyph table counts as no glyph, and the callers then skip the
    // character.
    if (index < 0 || index >= font->glyphCount)
        return nullptr;
    return Rt2DFontGetGlyph(font, index);
}

void SetRenderState(int32_t state, void* value) {
    if (g_rwEngineInstance->device.setRenderState)
        g_rwEngineInstance->device.setRenderState(state, value);
}

// Position, then height, then the baseline: glyph space (x, y) lands at the
// position plus (x, y - baseline) times the height.
bool PushGlyphSpace(const Rt2DFont* font, float height, const RwV2d& position) {
    if (!Engine2DPushTransform())
        return false;
    Engine2DTranslate(position.x, position.y);
    Engine2DScale(height, height);
    // Comes after the scale, so the baseline is in glyph units: at height 20 and baseline 0.25 a
    // glyph's top edge, y = 1, lands at position.y + 15.
    Engine2DTranslate(0.0f, -font->baseline);
    return true;
}

class QuadBatch {
public:
    QuadBatch(RwIm3DVertex* buffer, const RwMatrix* matrix) : m_buffer(buffer), m_matrix(matrix) {}

    // Draws what is held and empties the batch.
    void Flush() {
        if (m_quads == 0)
            return;
        // When the transform fails the held quads are dropped, not kept for a later try: the count
        // goes back to 0 either way.
        if (RwImmediate3DTransform(m_buffer, m_quads * 4, m_matrix, BatchFlags)) {
            RwImmediate3DRenderIndexedPrimitive(RwPrimTypeTriList, Rt2DFontQuadIndices(), m_quads * 6);
            RwImmediate3DEnd();
        }
        m_quads = 0;
    }
    // Asked before a quad is added: 63 quads need 378 indices and leave room for one more, 64 need
    // 384 and must be drawn first.
    bool Full() const { return m_quads * 6 > BatchIndexLimit; }

    // Writes four vertices without a bounds check, so the caller asks Full first. Pen and width
    // are both in glyph units, which makes their ratio the place along the string.
    void Add(const Rt2DGlyph& glyph, float pen, float width, float z, const Rt2DBrush* brush) {
        // A string of glyphs without width runs at the start colours.
        const float t0 = width != 0.0f ? pen / width : 0.0f;
        // The width includes the gap after the last glyph, so with a gap above 0 the last quad
        // ends short of 1: two glyphs of advance 0.5 and gap 0.1 give 1.1 / 1.2, about 0.92.
        const float t1 = width != 0.0f ? (pen + glyph.advance) / width : 0.0f;
        RwIm3DVertex* v = m_buffer + m_quads * 4;
        const float right = pen + glyph.advance;
        // The order is bottom left, top left, bottom right, top right. The shared index table
        // addresses vertices by their place in the quad, so the order must stay.
        Set(v[0], pen, 0.0f, z, glyph.leftU, glyph.bottomV, Rt2DBrushColourAt(brush, false, t0));
        Set(v[1], pen, 1.0f, z, glyph.leftU, glyph.topV, Rt2DBrushColourAt(brush, true, t0));
        Set(v[2], right, 0.0f, z, glyph.rightU, glyph.bottomV, Rt2DBrushColourAt(brush, false, t1));
        Set(v[3], right, 1.0f, z, glyph.rightU, glyph.topV, Rt2DBrushColourAt(brush, true, t1));
        ++m_quads;
    }

private:
    static void Set(RwIm3DVertex& vertex, float x, float y, float z, float u, float v, uint32_t colour) {
        vertex.objVertex = {x, y, z};
        vertex.objNormal = {0.0f, 0.0f, 0.0f};
        vertex.color = colour;
        vertex.u = u;
        vertex.v = v;
    }

    RwIm3DVertex* m_buffer;
    const RwMatrix* m_matrix;
    int32_t m_quads = 0;
};

void SetTextureStates(const RwTexture* texture) {
    if (!texture)
        return;
    SetRenderState(StateTextureFilter, reinterpret_cast<void*>(uintptr_t(texture->filterAddressing & 0xFFu)));
    SetRenderState(StateTextureRaster, texture->raster);
}

}  // namespace

Rt2DFont* Rt2DFontShow(Rt2DFont* font, const void* string, float height, RwV2d* position, Rt2DBrush* brush) {
    if (!font || !font->draw)
        return nullptr;
    return font->draw(font, string, height, position, brush);
}

Rt2DFont* Rt2DFontShowBitmap(Rt2DFont* font, const void* string, float height, RwV2d* position,
                             Rt2DBrush* brush) {
    RwIm3DVertex* buffer = Rt2DVertexBuffer();
    // The push stands last in the condition: when an earlier test fails nothing has been pushed,
    // and nothing needs a pop.
    if (!font || !position || !brush || !buffer || !PushGlyphSpace(font, height, *position))
        return nullptr;
    // Fetched after the push, so that it includes the glyph space.
    const RwMatrix* matrix = Rt2DDeviceGetTransform();
    if (!matrix) {
        Engine2DPopTransform();
        return nullptr;
    }
    const float z = Rt2DDeviceGetLayerDepth();
    // Measured at height 1 to be in the same units as the pen.
    const float width = Rt2DFontGetStringWidth(font, string, 1.0f);
    float pen = 0.0f;
    QuadBatch batch(buffer, matrix);
    const RwTexture* batchTexture = nullptr;
    Characters characters(font, string);
    for (uint32_t code = 0; characters.Next(code);) {
        const Rt2DGlyph* glyph = GlyphOf(font, code);
        if (!glyph)
            continue;
        const bool newTexture = glyph->texture != batchTexture;
        if (newTexture || batch.Full()) {
            // The held quads belong to the old texture and must be drawn before the states change.
            batch.Flush();
            if (newTexture) {
                SetTextureStates(glyph->texture);
                batchTexture = glyph->texture;
            }
            if (brush->texture && (brush->flags & Rt2DBrushFlagTextured))
                brush->flags &= ~Rt2DBrushFlagTextured;
        }
        batch.Add(*glyph, pen, width, z, brush);
        pen += glyph->advance + font->gap;
    }
    batch.Flush();
    // The pen is in glyph units, the position in the caller's: a pen of 1.2 at height 20 moves x
    // by 24.
    position->x += pen * height;
    Engine2DPopTransform();
    return font;
}

Rt2DFont* Rt2DFontShowOutline(Rt2DFont* font, const void* string, float height, RwV2d* position,
                              Rt2DBrush* brush) {
    if (!font || !position || !brush || !PushGlyphSpace(font, height, *position))
        return nullptr;
    Characters characters(font, string);
    for (uint32_t code = 0; characters.Next(code);) {
        const Rt2DGlyph* glyph = GlyphOf(font, code);
        if (!glyph || glyph->texture)
            continue;
        // A glyph with neither texture nor outline, such as a blank, draws nothing but still
        // advances.
        if (glyph->outline)
            Rt2DPathStroke(glyph->outline, brush);
        // The stroker reads the current transformation itself, so the pen is moved by translating
        // it. The steps add up, and the single pop below undoes them together.
        Engine2DTranslate(glyph->advance + font->gap, 0.0f);
    }
    Engine2DPopTransform();
    return font;
}

float Rt2DFontGetStringWidth(const Rt2DFont* font, const void* string, float height) {
    if (!font)
        return 0.0f;
    float width = 0.0f;
    Characters characters(font, string);
    for (uint32_t code = 0; characters.Next(code);)
        if (const Rt2DGlyph* glyph = GlyphOf(font, code))
            width += glyph->advance + font->gap;
    return width * height;
}

float Rt2DFontGetHeight(const Rt2DFont* font) {
    RwV2d origin, xStep, yStep;
    if (!font || !Rt2DDeviceGetMetric(&origin, &xStep, &yStep))
        return 0.0f;
    // Takes the length of the step, so both its parts count: a yStep of (0.03, 0.04) and a font
    // height of 32 give 0.05 * 32 = 1.6.
    return std::sqrt(yStep.x * yStep.x + yStep.y * yStep.y) * font->height;
}

int32_t Engine2DFontIsFlag1(const Rt2DFont* font) {
    return font && (font->flags & Rt2DFontFlagWide) ? 1 : 0;
}
