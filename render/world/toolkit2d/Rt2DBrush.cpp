/*
 * Keeps the brushes of the 2D toolkit and the vertex buffer its drawings share. Setters store each
 * side of a brush as a start value and a delta, so that Rt2DBrushColourAt and Rt2DBrushUVAt need
 * only one multiply and add per component. The flags are kept up to date by the setters and let a
 * uniform brush skip the interpolation. The module must be open before a brush is created, and
 * brushes go back to its free list, so they must not be used after it closes.
 */
#include "render/world/toolkit2d/Rt2DBrush.h"

#include "render/core/RwEngine.h"
#include "render/core/RwFreeList.h"
#include "render/core/RwImmediate3D.h"
#include "render/core/RwMemory.h"
#include "render/core/RwTexture.h"
#include "render/world/toolkit2d/Rt2DDevice.h"

#include <cstring>

namespace {

constexpr uint32_t BrushHint = RwHintLifetimeObject;
constexpr uint32_t ModuleHint = RwHintLifetimeEngine;

RwFreeList* g_brushes = nullptr;
RwIm3DVertex* g_vertices = nullptr;

Rt2DBrushColour ColourOf(const RwRGBA& c) {
    return {float(c.red), float(c.green), float(c.blue), float(c.alpha)};
}

Rt2DBrushColour Minus(const Rt2DBrushColour& a, const Rt2DBrushColour& b) {
    return {a.red - b.red, a.green - b.green, a.blue - b.blue, a.alpha - b.alpha};
}

bool IsZero(const Rt2DBrushColour& c) {
    return c.red == 0.0f && c.green == 0.0f && c.blue == 0.0f && c.alpha == 0.0f;
}

bool Equal(const Rt2DBrushColour& a, const Rt2DBrushColour& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

RwV2d Minus(const RwV2d& a, const RwV2d& b) {
    return {a.x - b.x, a.y - b.y};
}

// A channel at t, truncated toward zero and kept in its low 8 bits. A value
// no integer holds (from a NaN or infinite coordinate) gives 0 rather than an
// undefined conversion.
uint32_t Channel(float start, float delta, float t) {
    // With t from 0 to 1 the value stays between the two corner values. Outside that range it
    // wraps instead of clamping: start 200, delta 55 and t 2 give 310, which is stored as 54.
    const float value = start + t * delta;
    // Written as a negated range test so that a NaN, which fails both comparisons, takes this
    // branch too.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    return uint32_t(int32_t(value)) & 0xFFu;
}

uint32_t Pack(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue) {
    return alpha << 24 | red << 16 | green << 8 | blue;
}

}  // namespace

Rt2DBrush* Rt2DBrushCreate() {
    if (!g_brushes)
        return nullptr;
    auto* brush = static_cast<Rt2DBrush*>(g_rwEngineInstance->freeListAlloc(g_brushes, BrushHint));
    if (!brush)
        return nullptr;
    // Free-list records are reused; clearing gives the setters below a brush with no flags and no
    // texture.
    std::memset(static_cast<void*>(brush), 0, sizeof(Rt2DBrush));
    const RwRGBA white{255, 255, 255, 255};
    Rt2DBrushSetRGBA(brush, &white, &white, &white, &white);
    const RwV2d zero{0.0f, 0.0f};
    Rt2DBrushSetUV(brush, &zero, &zero, &zero, &zero);
    brush->flags &= ~Rt2DBrushFlagTextured;
    brush->texture = nullptr;
    brush->halfWidth = 0.5f;
    brush->refCount = 1;
    return brush;
}

RwBool Rt2DBrushDestroy(Rt2DBrush* brush) {
    // Other holders remain, so the brush and its texture reference stay as they are.
    if (--brush->refCount > 0)
        return 0;
    if (brush->texture)
        RwTextureDestroy(brush->texture);
    g_rwEngineInstance->freeListFree(g_brushes, brush);
    return 1;
}

// Corners run c3 to c2 on side A and c0 to c1 on side B. With red 255 in c3 and 55 in c2 the delta
// is -200, so side A has red 155 at t 0.5.
Rt2DBrush* Rt2DBrushSetRGBA(Rt2DBrush* brush, const RwRGBA* c0, const RwRGBA* c1, const RwRGBA* c2,
                            const RwRGBA* c3) {
    brush->colourA = ColourOf(*c3);
    brush->colourDeltaA = Minus(ColourOf(*c2), brush->colourA);
    brush->colourB = ColourOf(*c0);
    brush->colourDeltaB = Minus(ColourOf(*c1), brush->colourB);
    brush->packed = *c3;
    // Zero deltas alone are not enough: a white side A and a black side B are each constant, yet
    // the brush is not uniform.
    const bool uniform =
        IsZero(brush->colourDeltaA) && IsZero(brush->colourDeltaB) && Equal(brush->colourA, brush->colourB);
    if (uniform)
        brush->flags &= ~Rt2DBrushFlagColoured;
    else
        brush->flags |= Rt2DBrushFlagColoured;
    return brush;
}

Rt2DBrush* Rt2DBrushSetUV(Rt2DBrush* brush, const RwV2d* p0, const RwV2d* p1, const RwV2d* p2, const RwV2d* p3) {
    brush->uvA = *p3;
    brush->uvDeltaA = Minus(*p2, *p3);
    brush->uvB = *p0;
    brush->uvDeltaB = Minus(*p1, *p0);
    // Only the deltas count, so four equal coordinates clear the flag even when they are not zero.
    // Rt2DBrushSetTexture writes the same flag, so whichever of the two ran last decides it.
    const bool flat = brush->uvDeltaA.x == 0.0f && brush->uvDeltaA.y == 0.0f && brush->uvDeltaB.x == 0.0f &&
                      brush->uvDeltaB.y == 0.0f;
    if (flat)
        brush->flags &= ~Rt2DBrushFlagTextured;
    else
        brush->flags |= Rt2DBrushFlagTextured;
    return brush;
}

Rt2DBrush* Rt2DBrushSetTexture(Rt2DBrush* brush, RwTexture* texture) {
    if (texture) {
        brush->flags |= Rt2DBrushFlagTextured;
        // Counting the new reference first matters when the same texture is set again: its count
        // goes from 1 to 2 and back to 1, and never reaches 0 in between.
        ++texture->refCount;
    } else {
        brush->flags &= ~Rt2DBrushFlagTextured;
    }
    if (brush->texture)
        RwTextureDestroy(brush->texture);
    brush->texture = texture;
    return brush;
}

uint32_t Rt2DBrushColourAt(const Rt2DBrush* brush, bool sideA, float t) {
    // A uniform brush answers the stored corner c3 directly; side and t have no effect.
    if (!(brush->flags & Rt2DBrushFlagColoured)) {
        const RwRGBA& c = brush->packed;
        return Pack(c.alpha, c.red, c.green, c.blue);
    }
    const Rt2DBrushColour& start = sideA ? brush->colourA : brush->colourB;
    const Rt2DBrushColour& delta = sideA ? brush->colourDeltaA : brush->colourDeltaB;
    return Pack(Channel(start.alpha, delta.alpha, t), Channel(start.red, delta.red, t),
                Channel(start.green, delta.green, t), Channel(start.blue, delta.blue, t));
}

RwV2d Rt2DBrushUVAt(const Rt2DBrush* brush, bool sideA, float t) {
    const RwV2d& start = sideA ? brush->uvA : brush->uvB;
    const RwV2d& delta = sideA ? brush->uvDeltaA : brush->uvDeltaB;
    return {start.x + t * delta.x, start.y + t * delta.y};
}

// Both allocations are attempted even if one fails; the answer is then false, and
// Rt2DBrushModuleClose frees whichever succeeded.
RwBool Rt2DBrushModuleOpen() {
    const size_t bytes = sizeof(RwIm3DVertex) * Rt2DVertexBufferSize;
    // Cleared, so that fields a drawing does not write are never read uninitialised.
    g_vertices = static_cast<RwIm3DVertex*>(RwMalloc(bytes, ModuleHint));
    if (g_vertices)
        std::memset(static_cast<void*>(g_vertices), 0, bytes);
    g_brushes = RwFreeListCreate(sizeof(Rt2DBrush), 8, 16, ModuleHint);
    return g_vertices && g_brushes;
}

void Rt2DBrushModuleClose() {
    if (g_brushes)
        RwFreeListDestroy(g_brushes);
    // A null list makes Rt2DBrushCreate answer null, and a second close does nothing.
    g_brushes = nullptr;
    if (g_vertices)
        RwFree(g_vertices);
    g_vertices = nullptr;
}

RwIm3DVertex* Rt2DVertexBuffer() {
    return g_vertices;
}
