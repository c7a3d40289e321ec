/*
 * Collects textured quads in normalised coordinates, then turns, scales and draws them in one
 * canvas call. The setters write into g_vertices; Draw reads it, applies the process-wide rotation
 * record, maps the result to the batch's rectangle and leaves the pixels in g_drawn. A batch
 * itself keeps only a rectangle and a vertex count, so its quads must be drawn before another
 * batch writes its own.
 */
#include "gui/game/MiniMapQuadBatch.h"

#include "gui/game/MiniMapCanvas.h"
#include "render/core/d3d9/RwD3D9Im2D.h"

#include <algorithm>
#include <cmath>

namespace GGUI {
namespace {

constexpr int32_t MaxVertices = CMiniMapQuadBatch::MaxQuads * 4;

// The shared normalised vertices and the pixel copy that is drawn.
RwIm2DVertex g_vertices[MaxVertices];
RwIm2DVertex g_drawn[MaxVertices];

// The list is built once, on the first call. Quad 1 gets 4, 5, 6, 5, 7, 6; the highest index is
// 399, which fits uint16_t.
const uint16_t* Indices() {
    static const auto* const list = [] {
        static uint16_t indices[CMiniMapQuadBatch::MaxQuads * 6];
        constexpr uint16_t Pattern[6] = {0, 1, 2, 1, 3, 2};
        for (int32_t quad = 0; quad < CMiniMapQuadBatch::MaxQuads; ++quad) {
            for (int32_t i = 0; i < 6; ++i)
                indices[quad * 6 + i] = static_cast<uint16_t>(Pattern[i] + 4 * quad);
        }
        return indices;
    }();
    return list;
}

constexpr float CornerU[4] = {0.0f, 0.0f, 1.0f, 1.0f};
constexpr float CornerV[4] = {0.0f, 1.0f, 0.0f, 1.0f};

// A quad number outside 0 to 99 lands on the nearest end, so it overwrites quad 0 or 99 instead of
// memory past the array.
RwIm2DVertex* Quad(int32_t quad) {
    return g_vertices + std::clamp(quad, 0, CMiniMapQuadBatch::MaxQuads - 1) * 4;
}

}  // namespace

void SMiniMapRotation::Enable(float angleRadians, float x, float y) {
    enabled = true;
    centreX = x;
    centreY = y;
    angle = angleRadians;
    cosine = std::cos(angleRadians);
    sine = std::sin(angleRadians);
}

void SMiniMapRotation::Apply(float& x, float& y) const {
    if (!enabled)
        return;
    const float dx = x - centreX;
    const float dy = y - centreY;
    x = centreX + dx * cosine - dy * sine;
    y = centreY + dx * sine + dy * cosine;
    // The mirror applies even at angle 0: with centreY 0.5 a y of 0.2 comes out as 0.8.
    y = 2.0f * centreY - y;
}

SMiniMapRotation& GetMiniMapRotation() {
    static SMiniMapRotation rotation;
    return rotation;
}

CMiniMapQuadBatch::CMiniMapQuadBatch() {
    Indices();
}

void CMiniMapQuadBatch::SetQuadCount(int32_t quads) {
    m_vertexCount = std::clamp(quads, 1, MaxQuads) * 4;
}

void CMiniMapQuadBatch::ResetQuad(int32_t quad, const EGUIX::CRectangle& rectangle) {
    m_rectangle = rectangle;
    RwIm2DVertex* v = Quad(quad);
    for (int32_t i = 0; i < 4; ++i)
        v[i] = {CornerU[i], CornerV[i], 0.0f, 1.0f, 0xFFFFFFFFu, CornerU[i], CornerV[i]};
}

void CMiniMapQuadBatch::SetQuadColor(int32_t quad, uint32_t color) {
    RwIm2DVertex* v = Quad(quad);
    for (int32_t i = 0; i < 4; ++i)
        v[i].emissiveColor = color;
}

void CMiniMapQuadBatch::SetQuadCorner(int32_t quad, int32_t corner, float x, float y) {
    RwIm2DVertex& v = Quad(quad)[std::clamp(corner, 0, 3)];
    v.x = x;
    v.y = y;
}

// The colour is not written here, so without SetQuadColor the quad keeps whatever an earlier fill
// of the shared array left.
void CMiniMapQuadBatch::SetQuadSquare(int32_t quad, float x, float y, float size, float rotation) {
    const float half = size * 0.5f;
    const float c = std::cos(rotation);
    const float s = std::sin(rotation);
    RwIm2DVertex* v = Quad(quad);
    for (int32_t i = 0; i < 4; ++i) {
        const float dx = CornerU[i] == 0.0f ? -half : half;
        const float dy = CornerV[i] == 0.0f ? -half : half;
        v[i].x = x + dx * c - dy * s;
        v[i].y = y + dx * s + dy * c;
        v[i].z = 0.0f;
        v[i].rhw = 1.0f;
        v[i].u = CornerU[i];
        v[i].v = CornerV[i];
    }
}

const RwIm2DVertex* CMiniMapQuadBatch::Draw(IMiniMapCanvas& canvas, RwTexture* texture) {
    const SMiniMapRotation& rotation = GetMiniMapRotation();
    const float z = canvas.GetNearScreenZ();
    for (int32_t i = 0; i < m_vertexCount; ++i) {
        RwIm2DVertex v = g_vertices[i];
        // Turning comes before scaling because the centre is in normalised units. In a rectangle
        // at x 10 and 200 wide, a turned x of 0.25 becomes pixel 60.
        rotation.Apply(v.x, v.y);
        v.x = m_rectangle.x + m_rectangle.w * v.x;
        v.y = m_rectangle.y + m_rectangle.h * v.y;
        v.z = z;
        v.rhw = 1.0f;
        g_drawn[i] = v;
    }
    // One quad goes without indices; two quads pass 8 vertices and 8 / 4 * 6 = 12 indices.
    if (m_vertexCount == 4)
        canvas.DrawTriangles(texture, g_drawn, 4, nullptr, 0);
    else
        canvas.DrawTriangles(texture, g_drawn, m_vertexCount, Indices(), m_vertexCount / 4 * 6);
    return g_drawn;
}

}  // namespace GGUI
