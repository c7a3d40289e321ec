/*
 * Turns the line where terrain meets water into a textured band of triangles. Build runs the
 * stages in a fixed order: Classify gives each cell a case and a mask of segments still to trace,
 * Trace uses up that mask while joining segments into contours, and Emit resamples each contour
 * and appends its vertices and indices. Cell coordinates are relative to the region inside the
 * tracing code, while the height callbacks take absolute ones, so m_x0 and m_y0 are added wherever
 * a callback is asked.
 */
#include "display/water/ShoreWaveStrip.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ED {

namespace {

using CStrip = CShoreWaveStrip;

constexpr int32_t Cells = CStrip::Cells;
constexpr float CellSize = 100.0f;
// One low-resolution node covers 4 x 4 cells.
constexpr int32_t NodeCells = 4;
constexpr float MinStep = 0.001f;
constexpr float Repeat = 300.0f;
constexpr float OuterV = 2.0f;
// Above this, a quad's outer edge does not run clearly ahead of its side.
constexpr float FoldLimit = -0.2f;
// Keeps every vertex number within the 16-bit indices.
constexpr size_t MaxVertices = std::numeric_limits<uint16_t>::max();

// The order matters: opposite edges lie two apart, and the step and corner tables below are
// indexed by these values.
enum EEdge : int8_t { Left, Top, Right, Bottom, None = -1 };

struct SSegment {
    int8_t start;
    int8_t end;
};

// The segments of each case, start edge first, so that (-dy, dx) of every
// step points away from the dry corners; saddles cut off their wet corners.
constexpr SSegment Segments[16][2] = {
    {{None, None}, {None, None}},       {{Left, Top}, {None, None}},      {{Top, Right}, {None, None}},
    {{Left, Right}, {None, None}},      {{Right, Bottom}, {None, None}},  {{Right, Top}, {Left, Bottom}},
    {{Top, Bottom}, {None, None}},      {{Left, Bottom}, {None, None}},   {{Bottom, Left}, {None, None}},
    {{Bottom, Top}, {None, None}},      {{Top, Left}, {Bottom, Right}},   {{Bottom, Right}, {None, None}},
    {{Right, Left}, {None, None}},      {{Right, Top}, {None, None}},     {{Top, Left}, {None, None}},
    {{None, None}, {None, None}},
};

// The way to the neighbour that shares the edge; Top leads to the row with the smaller y.
constexpr int32_t StepX[4] = {-1, 0, 1, 0};
constexpr int32_t StepY[4] = {0, -1, 0, 1};

// The corners (relative to the cell) of each edge: A then B.
constexpr int32_t CornerAX[4] = {0, 0, 1, 1};
constexpr int32_t CornerAY[4] = {1, 0, 0, 1};
constexpr int32_t CornerBX[4] = {0, 1, 1, 0};
constexpr int32_t CornerBY[4] = {0, 0, 1, 1};

int32_t Opposite(int32_t edge) {
    return (edge + 2) % 4;
}

bool Inside(int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < Cells && y < Cells;
}

// Division by 4 rounding down, for nodes left of or above the map.
int32_t NodeOf(int32_t cell) {
    // Plain division would put cell -1 into node 0. Here -1 to -4 give node -1, and -5 gives -((5
    // + 3) / 4) = -2.
    return cell >= 0 ? cell / NodeCells : -((-cell + NodeCells - 1) / NodeCells);
}

struct SVector {
    float x, y, z;
};

SVector Normalised(SVector v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector comes back unchanged instead of being divided by zero.
    if (length <= 0.0f)
        return v;
    return {v.x / length, v.y / length, v.z / length};
}

float Horizontal(const CStrip::SPoint& a, const CStrip::SPoint& b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The normal of the step from a to b: its horizontal left side, over the water.
SVector StepNormal(const CStrip::SPoint& a, const CStrip::SPoint& b) {
    // A step along +x, (1, 0), gives (0, 1). The height difference goes into z, so the normal is
    // horizontal only where both points have the same water height.
    return Normalised({-(b.y - a.y), b.x - a.x, b.z - a.z});
}

// A point kept by the resampling, with its normal and the length walked to it.
struct SKept {
    CStrip::SPoint point;
    SVector normal;
    float length;
};

// Keeps a point about every 15 units (the first and the last always), drops
// points that lie on their successor.
std::vector<SKept> Resample(const std::vector<CStrip::SPoint>& points) {
    std::vector<SKept> kept;
    float running = 0.0f;
    float walked = 0.0f;
    SVector lastNormal{0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const float step = Horizontal(points[i], points[i + 1]);
        // Such a short step has no reliable direction, so the point is left to its successor.
        if (step < MinStep)
            continue;
        lastNormal = StepNormal(points[i], points[i + 1]);
        running += step;
        // The step ahead is already counted here. With steps of 6 units point 0 is kept, then
        // running grows 6, 12, 18 and point 3 is kept, with 18 units walked.
        if (kept.empty() || running >= CStrip::Spacing) {
            kept.push_back({points[i], lastNormal, walked});
            running = 0.0f;
        }
        walked += step;
    }
    // The last point has no step of its own and takes the normal of the last usable one. A contour
    // without a usable step ends up with this single entry, which Emit rejects.
    if (!points.empty())
        kept.push_back({points.back(), lastNormal, walked});
    return kept;
}

void SmoothNormals(std::vector<SKept>& kept, bool closed) {
    // Works in place, so the normal before is already smoothed and each bend is spread forward
    // along the line. The two ends are left out.
    for (size_t i = 1; i + 1 < kept.size(); ++i) {
        const SVector& a = kept[i - 1].normal;
        const SVector& b = kept[i].normal;
        kept[i].normal = Normalised({a.x + b.x, a.y + b.y, a.z + b.z});
    }
    // A closed contour ends on the edge it began on, so both ends need the same normal for the
    // band to join up.
    if (closed && kept.size() > 1) {
        const SVector& a = kept.front().normal;
        const SVector& b = kept.back().normal;
        const SVector joined = Normalised({a.x + b.x, a.y + b.y, a.z + b.z});
        kept.front().normal = joined;
        kept.back().normal = joined;
    }
}

// Tests the sine of the horizontal angle from the quad's side to its diagonal. A straight step of
// 100 units with width 300 gives about -100 / 316 = -0.32, which is not folded; a turn that pulls
// the next outer vertex back raises the value past the limit.
bool Folded(const CStrip::SVertex& inner, const CStrip::SVertex& outer, const CStrip::SVertex& nextOuter) {
    const SVector side = Normalised({outer.x - inner.x, outer.y - inner.y, outer.z - inner.z});
    const SVector diagonal = Normalised({nextOuter.x - inner.x, nextOuter.y - inner.y, nextOuter.z - inner.z});
    return side.x * diagonal.y - side.y * diagonal.x > FoldLimit;
}

// Outer vertices first to last (inclusive) of a contour take their mean.
void Average(CStrip::SVertex* vertices, size_t first, size_t last) {
    float x = 0.0f, y = 0.0f, z = 0.0f, u = 0.0f, v = 0.0f;
    for (size_t j = first; j <= last; ++j) {
        // Vertices alternate inner, outer, so the outer one of point j has the odd index 2j + 1.
        const CStrip::SVertex& o = vertices[2 * j + 1];
        x += o.x;
        y += o.y;
        z += o.z;
        u += o.u;
        v += o.v;
    }
    const float n = static_cast<float>(last - first + 1);
    for (size_t j = first; j <= last; ++j) {
        CStrip::SVertex& o = vertices[2 * j + 1];
        o.x = x / n;
        o.y = y / n;
        o.z = z / n;
        o.u = u / n;
        o.v = v / n;
    }
}

// Where the outer vertices of a run of folded quads cross, they meet at one point.
void SmoothFolds(CStrip::SVertex* vertices, size_t points) {
    size_t runStart = 0;
    bool inRun = false;
    for (size_t j = 0; j + 1 < points; ++j) {
        if (Folded(vertices[2 * j], vertices[2 * j + 1], vertices[2 * j + 3])) {
            if (!inRun)
                runStart = j;
            inRun = true;
        } else if (inRun) {
            // Quad j is the first one not folded, and its near outer vertex is the far one of the
            // last folded quad, so it belongs to the mean. With quads 2 and 3 folded, outer
            // vertices 2 to 4 meet.
            Average(vertices, runStart, j);
            inRun = false;
        }
    }
}

}  // namespace

void CShoreWaveStrip::Clear() {
    m_contours.clear();
    m_vertices.clear();
    m_indices.clear();
}

void CShoreWaveStrip::Build(const SSource& source, int32_t x0, int32_t y0) {
    Clear();
    m_x0 = x0;
    m_y0 = y0;
    Classify(source);
    Trace(source);
    for (const SContour& contour : m_contours)
        Emit(contour);
}

void CShoreWaveStrip::Classify(const SSource& source) {
    m_cases.assign(static_cast<size_t>(Cells * Cells), 0);
    m_remaining.assign(m_cases.size(), 0);
    // Takes absolute coordinates and compares each corner with the water of its own node, so
    // neighbouring cells agree about a shared corner.
    const auto dry = [&](int32_t x, int32_t y) {
        return source.waterHeight(NodeOf(x), NodeOf(y)) < source.terrainHeight(x, y);
    };
    for (int32_t y = 0; y < Cells; ++y) {
        for (int32_t x = 0; x < Cells; ++x) {
            const int32_t ax = m_x0 + x, ay = m_y0 + y;
            // A skipped cell keeps case 0 and no segments, so contours end at its border.
            if (!source.drawsShoreWave(NodeOf(ax), NodeOf(ay)))
                continue;
            // Corner bits run round the cell from (x, y): 1, 2, 4, 8. With only the corner (x, y)
            // dry the case is 1, whose segment runs from Left to Top.
            const uint8_t shape = static_cast<uint8_t>((dry(ax, ay) ? 1 : 0) | (dry(ax + 1, ay) ? 2 : 0) |
                                                       (dry(ax + 1, ay + 1) ? 4 : 0) | (dry(ax, ay + 1) ? 8 : 0));
            const size_t index = static_cast<size_t>(y * Cells + x);
            m_cases[index] = shape;
            // Bit s stands for segment s. Only the saddles, cases 5 and 10, start with both bits
            // set.
            m_remaining[index] = static_cast<uint8_t>((Segments[shape][0].start != None ? 1 : 0) |
                                                      (Segments[shape][1].start != None ? 2 : 0));
        }
    }
}

// A saddle cell can start two contours, hence the inner loop. It ends because each TraceFrom uses
// up at least one segment of the cell it starts in.
void CShoreWaveStrip::Trace(const SSource& source) {
    for (int32_t y = 0; y < Cells; ++y)
        for (int32_t x = 0; x < Cells; ++x)
            while (m_remaining[static_cast<size_t>(y * Cells + x)] != 0)
                m_contours.push_back(TraceFrom(source, x, y));
}

CShoreWaveStrip::SContour CShoreWaveStrip::TraceFrom(const SSource& source, int32_t x, int32_t y) {
    // Follows the segments from (cx, cy), entered by `entry`, calling `add` with
    // each point; answers whether the trace ended inside the region, in (ex, ey).
    const auto follow = [&](int32_t cx, int32_t cy, int32_t entry, auto add, int32_t& ex, int32_t& ey) {
        for (;;) {
            ex = cx;
            ey = cy;
            uint8_t& remaining = m_remaining[static_cast<size_t>(cy * Cells + cx)];
            const SSegment* segments = Segments[m_cases[static_cast<size_t>(cy * Cells + cx)]];
            int32_t exit = None;
            for (int32_t s = 0; s < 2 && exit == None; ++s) {
                if (!(remaining & (1 << s)))
                    continue;
                // A segment may be entered from either end, which the backward trace relies on.
                if (segments[s].start == entry)
                    exit = segments[s].end;
                else if (segments[s].end == entry)
                    exit = segments[s].start;
                // Clearing the bit puts each segment into one contour only and stops a loop from
                // going round for ever.
                if (exit != None)
                    remaining = static_cast<uint8_t>(remaining & ~(1 << s));
            }
            if (exit == None)
                return true;
            add(EdgePoint(source, cx, cy, exit));
            cx += StepX[exit];
            cy += StepY[exit];
            if (!Inside(cx, cy))
                return false;
            entry = Opposite(exit);
        }
    };

    // Starts with the lowest segment left and follows it forward from its start edge. If that does
    // not close the line, the part lying before the start is traced backward and put in front.
    const uint8_t remaining = m_remaining[static_cast<size_t>(y * Cells + x)];
    const SSegment& first = Segments[m_cases[static_cast<size_t>(y * Cells + x)]][(remaining & 1) ? 0 : 1];
    const int32_t startEdge = first.start;
    SContour contour;
    contour.points.push_back(EdgePoint(source, x, y, startEdge));
    int32_t ex = 0, ey = 0;
    const bool stayed = follow(x, y, startEdge, [&](const SPoint& p) { contour.points.push_back(p); }, ex, ey);
    // Running out of segments in the starting cell means the line came back to its start edge;
    // running out elsewhere means it met a cell without a continuation.
    contour.closed = stayed && ex == x && ey == y;
    const int32_t bx = x + StepX[startEdge], by = y + StepY[startEdge];
    if (!contour.closed && Inside(bx, by) && m_remaining[static_cast<size_t>(by * Cells + bx)] != 0) {
        std::vector<SPoint> front;
        follow(bx, by, Opposite(startEdge), [&](const SPoint& p) { front.push_back(p); }, ex, ey);
        // The points were collected walking away from the start, so they go in reversed: p1, p2
        // become p2, p1, start. This keeps the direction that puts the normals over the water.
        contour.points.insert(contour.points.begin(), front.rbegin(), front.rend());
    }
    return contour;
}

// The shore on the edge, placed between its corners by their depths below
// the water of the cell's low-resolution node.
CShoreWaveStrip::SPoint CShoreWaveStrip::EdgePoint(const SSource& source, int32_t x, int32_t y, int32_t edge) const {
    const int32_t ax = m_x0 + x + CornerAX[edge], ay = m_y0 + y + CornerAY[edge];
    const int32_t bx = m_x0 + x + CornerBX[edge], by = m_y0 + y + CornerBY[edge];
    const float w = source.waterHeight(NodeOf(m_x0 + x), NodeOf(m_y0 + y));
    // One corner normally lies above the water and the other below, so only the distances count.
    // With dA = 1 and dB = 3, t is 0.25 and the point lies a quarter of the way from A to B.
    const float dA = std::fabs(w - source.terrainHeight(ax, ay));
    const float dB = std::fabs(w - source.terrainHeight(bx, by));
    const float sum = dA + dB;
    // Both corners at the water height (they were classified by other nodes): the middle.
    const float t = sum > 0.0f ? dA / sum : 0.5f;
    return {(static_cast<float>(ax) + (static_cast<float>(bx - ax)) * t) * CellSize,
            (static_cast<float>(ay) + (static_cast<float>(by - ay)) * t) * CellSize, w};
}

void CShoreWaveStrip::Emit(const SContour& contour) {
    std::vector<SKept> kept = Resample(contour.points);
    // One point makes no quad. A contour that would overrun the index range is dropped whole,
    // while a shorter one after it may still fit.
    if (kept.size() < 2 || m_vertices.size() + 2 * kept.size() > MaxVertices)
        return;
    SmoothNormals(kept, contour.closed);
    float uScale = 1.0f / Repeat;
    const float repeats = kept.back().length / Repeat;
    // Rounds to whole repeats so that the texture meets itself. A length of 1000 gives 3.33
    // repeats, the scale shrinks by 3 / 3.33 = 0.9, and u ends at 3.
    if (contour.closed && repeats > 0.0f)
        uScale *= std::floor(repeats + 0.5f) / repeats;
    const size_t first = m_vertices.size();
    for (size_t i = 0; i < kept.size(); ++i) {
        const SKept& k = kept[i];
        const bool end = !contour.closed && (i == 0 || i + 1 == kept.size());
        // Only the alpha is cleared; the colour stays white, so the fade does not darken.
        const uint32_t color = end ? Opaque & 0x00FFFFFF : Opaque;
        const float u = k.length * uScale;
        SVertex inner{k.point.x, k.point.y, k.point.z, k.normal.x, k.normal.y, k.normal.z, color, u, 0.0f};
        SVertex outer = inner;
        outer.x += k.normal.x * Width;
        outer.y += k.normal.y * Width;
        outer.z += k.normal.z * Width;
        outer.v = OuterV;
        m_vertices.push_back(inner);
        m_vertices.push_back(outer);
    }
    // Runs after all of this contour's vertices are in, because push_back may move the array the
    // pointer leads into.
    SmoothFolds(m_vertices.data() + first, kept.size());
    for (size_t j = 0; j + 1 < kept.size(); ++j) {
        // v is the inner and v + 1 the outer vertex of point j; v + 2 and v + 3 are those of the
        // next point.
        const auto v = static_cast<uint16_t>(first + 2 * j);
        // Two triangles, then the same two with reversed winding, so that back-face culling hides
        // neither side.
        for (int32_t index : {v + 1, v + 0, v + 2, v + 3, v + 1, v + 2, v + 0, v + 1, v + 2, v + 1, v + 3, v + 2})
            m_indices.push_back(static_cast<uint16_t>(index));
    }
}

}  // namespace ED
