/*
 * Turns paths into triangle strips and draws them through the immediate mode. A sub-path with
 * curves is first flattened into the module's scratch path by repeated halving, while one made of
 * lines is drawn from its own nodes. Every node then gives two vertices, pushed out along its
 * normal to either side by the brush's half width and coloured by its share of the total distance.
 * Long strips are split over the shared vertex buffer, with the last pair repeated so that they
 * join up.
 */
#include "render/core/RwEngine.h"
#include "render/core/RwImmediate3D.h"
#include "render/core/RwTexture.h"
#include "render/world/fs/SList.h"
#include "render/world/toolkit2d/Rt2DBrush.h"
#include "render/world/toolkit2d/Rt2DDevice.h"
#include "render/world/toolkit2d/Rt2DPathNodes.h"

#include <cstdint>

namespace {

constexpr uint32_t NodeHint = RwHintLifetimeObject | RwHintReallocation;
// A batch is drawn before it would pass this many vertices.
constexpr int32_t BatchVertices = 254;

// Render-state codes of the engine.
constexpr int32_t StateTextureRaster = 1;
constexpr int32_t StateTextureAddress = 2;
constexpr int32_t StateTextureFilter = 9;

struct Point {
    float x;
    float y;
};

Point Mid(Point a, Point b) {
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
}

float Dot(Point a, Point b) {
    return a.x * b.x + a.y * b.y;
}

Point Minus(Point a, Point b) {
    return {a.x - b.x, a.y - b.y};
}

// Within the tolerance (a squared distance) of the line through p0 along d.
bool Flat(Point p, Point p0, Point d, float tolerance) {
    const Point v = Minus(p, p0);
    const float along = Dot(v, d);
    // The squared distance is v.v - (v.d)^2 / d.d; multiplying by d.d avoids the division. With d
    // = (4, 0) and tolerance 0.25, v = (2, 0.25) gives 64 > 61 and is flat, while v = (2, 1) gives
    // 64 against 76 and is not. When the curve ends where it began, d is zero and the test fails,
    // so such a loop is split until the depth runs out.
    return along * along > (Dot(v, v) - tolerance) * Dot(d, d);
}

// Midpoint subdivision of a cubic until both control points are flat or the depth runs out.
bool Subdivide(Rt2DPath* sub, const Point (&p)[4], float tolerance, int32_t depth) {
    // Bounds the output as well as the recursion: a depth of 3 gives at most 8 lines.
    if (depth > 0) {
        const Point d = Minus(p[3], p[0]);
        if (!Flat(p[1], p[0], d, tolerance) || !Flat(p[2], p[0], d, tolerance)) {
            // For (0, 0), (0, 4), (4, 4), (4, 0) the halves meet at middle = (2, 3), which lies on
            // the curve.
            const Point p01 = Mid(p[0], p[1]);
            const Point p12 = Mid(p[1], p[2]);
            const Point p23 = Mid(p[2], p[3]);
            const Point left = Mid(p01, p12);
            const Point right = Mid(p12, p23);
            const Point middle = Mid(left, right);
            const Point first[4] = {p[0], p01, left, middle};
            const Point second[4] = {middle, right, p23, p[3]};
            // The first half goes first, since nodes are appended in order along the curve.
            return Subdivide(sub, first, tolerance, depth - 1) && Subdivide(sub, second, tolerance, depth - 1);
        }
    }
    // Only the end point is added; the start is already the last node of the sub-path.
    return Rt2DPathAppendPoint(sub, Rt2DPathNodeLine, p[3].x, p[3].y) != nullptr;
}

bool AppendUnchanged(Rt2DPath* sub, const Rt2DPathNode& node) {
    // A start node cannot go through Rt2DPathAppendPoint, which refuses an empty sub-path. The
    // normal copied with it is replaced when the next point is appended.
    auto* copy = static_cast<Rt2DPathNode*>(SListGetNewEntry(sub->nodes.list, NodeHint));
    if (!copy)
        return false;
    *copy = node;
    return true;
}

void SetRenderState(int32_t state, void* value) {
    if (g_rwEngineInstance->device.setRenderState)
        g_rwEngineInstance->device.setRenderState(state, value);
}

void* Word(uint32_t value) {
    return reinterpret_cast<void*>(uintptr_t(value));
}

void SetTextureStates(const Rt2DBrush* brush) {
    const RwTexture* texture = brush->texture;
    if (!texture) {
        // Cleared so that an untextured stroke does not pick up the raster of an earlier draw.
        SetRenderState(StateTextureRaster, nullptr);
        return;
    }
    SetRenderState(StateTextureRaster, texture->raster);
    SetRenderState(StateTextureFilter, Word(texture->filterAddressing & 0xFFu));
    const uint32_t u = (texture->filterAddressing >> 8) & 0xFu;
    const uint32_t v = (texture->filterAddressing >> 12) & 0xFu;
    // One state serves both directions, so differing modes fall back to 0: 0x1106 gives u = v = 1
    // and sets 1, 0x2106 gives u = 1 and v = 2 and sets 0.
    SetRenderState(StateTextureAddress, Word(u == v ? v : 0));
}

void DrawBatch(RwIm3DVertex* vertices, int32_t count, const RwMatrix* matrix, uint32_t flags) {
    if (!RwImmediate3DTransform(vertices, count, matrix, flags))
        return;
    // A strip uses one index for each vertex, so the vertex count is passed as the index count.
    RwImmediate3DRenderIndexedPrimitive(RwPrimTypeTriStrip, Rt2DDeviceStripIndices(), count);
    RwImmediate3DEnd();
}

void SetVertex(RwIm3DVertex& vertex, const Rt2DPathNode& node, float offset, const Rt2DBrush* brush, bool sideA,
               float t, float z) {
    // A mitred normal is longer than 1 at a corner, which keeps the stroke's width even along both
    // segments.
    vertex.objVertex = {node.x + offset * node.normalX, node.y + offset * node.normalY, z};
    vertex.color = Rt2DBrushColourAt(brush, sideA, t);
    if (brush->flags & Rt2DBrushFlagTextured) {
        const RwV2d uv = Rt2DBrushUVAt(brush, sideA, t);
        vertex.u = uv.x;
        vertex.v = uv.y;
    }
}

// One flat sub-path as a strip, two vertices a node: side A at P - wN, side B at P + wN.
void StrokeSub(const Rt2DPath* sub, const Rt2DBrush* brush, const RwMatrix* matrix, RwIm3DVertex* buffer) {
    const int32_t count = Rt2DPathNodeCount(sub);
    const Rt2DPathNode* nodes = Rt2DPathNodeArray(sub);
    if (count <= 0)
        return;
    // Distances run on from node to node, so the last one is the length of the sub-path.
    const float total = nodes[count - 1].distance;
    const float z = Rt2DDeviceGetLayerDepth();
    const float w = brush->halfWidth;
    const uint32_t flags = brush->texture ? RwIm3DVertexUV : 0u;
    int32_t used = 0;
    for (int32_t i = 0; i < count; ++i) {
        // 127 nodes fill the 254 vertices, and the next node finds the batch full. Vertices 252
        // and 253 move to the front, so each later batch takes up to 126 new nodes.
        if (used >= BatchVertices) {
            DrawBatch(buffer, used, matrix, flags);
            // The next strip starts again at the previous node, so that no gap opens.
            buffer[0] = buffer[used - 2];
            buffer[1] = buffer[used - 1];
            used = 2;
        }
        // A sub-path of length 0 runs at its start colour.
        const float t = total != 0.0f ? nodes[i].distance / total : 0.0f;
        SetVertex(buffer[used], nodes[i], -w, brush, true, t, z);
        SetVertex(buffer[used + 1], nodes[i], w, brush, false, t, z);
        used += 2;
    }
    // Holds at least one pair, since an empty sub-path has returned above. A single node gives two
    // vertices and so no triangle.
    DrawBatch(buffer, used, matrix, flags);
}

}  // namespace

Rt2DPath* Rt2DPathFlatten(Rt2DPath* destination, const Rt2DPath* source) {
    Rt2DPath* sub = Rt2DPathEditableLast(destination);
    if (!sub || !source)
        return nullptr;
    const float tolerance = Rt2DDeviceGetFlatTolerance();
    const int32_t depth = Rt2DDeviceGetMaxSubdivision();
    const int32_t count = Rt2DPathNodeCount(source);
    // Held across the appends, so the source must not be the sub-path being appended to: its array
    // could move.
    const Rt2DPathNode* nodes = Rt2DPathNodeArray(source);
    for (int32_t i = 0; i < count; ++i) {
        const Rt2DPathNode& node = nodes[i];
        bool appended = false;
        if (node.kind == Rt2DPathNodeMoveto) {
            appended = AppendUnchanged(sub, node);
        } else if (node.kind == Rt2DPathNodeLine) {
            appended = Rt2DPathAppendPoint(sub, Rt2DPathNodeLine, node.x, node.y) != nullptr;
        } else if (i > 0 && i + 2 < count) {
            // The curve starts at the source node before it, which has already been appended as a
            // line's or curve's end or as the start.
            const Point curve[4] = {{nodes[i - 1].x, nodes[i - 1].y},
                                    {node.x, node.y},
                                    {nodes[i + 1].x, nodes[i + 1].y},
                                    {nodes[i + 2].x, nodes[i + 2].y}};
            appended = Subdivide(sub, curve, tolerance, depth);
            // With the loop's own step this passes all three curve nodes.
            i += 2;
        }
        // A curve node without a start or without its two followers also ends here. The
        // destination keeps what was appended so far.
        if (!appended)
            return nullptr;
    }
    // Mitres the ends for the new lines. End points are carried over unchanged, so a source that
    // already returns to its start gains no second closing node.
    if (source->closed && count > 0 && !Rt2DPathCloseSub(sub))
        return nullptr;
    return destination;
}

Rt2DPath* Rt2DPathStroke(Rt2DPath* path, const Rt2DBrush* brush) {
    RwIm3DVertex* buffer = Rt2DVertexBuffer();
    if (!path || !brush || !buffer)
        return nullptr;
    for (const Rt2DPath* sub = path; sub; sub = sub->next) {
        const RwMatrix* matrix = Rt2DDeviceGetTransform();
        if (!matrix)
            return nullptr;
        const Rt2DPath* drawn = sub;
        if (!sub->flat) {
            // Emptied anew for each curved sub-path, so the path being stroked must not be the
            // scratch path itself when it holds curves.
            Rt2DPath* scratch = Rt2DPathGetScratch();
            // A sub-path that cannot be flattened is left out, and the rest are still drawn.
            if (!scratch || !Rt2DPathFlatten(scratch, sub))
                continue;
            drawn = scratch;
        }
        SetTextureStates(brush);
        StrokeSub(drawn, brush, matrix, buffer);
    }
    return path;
}
