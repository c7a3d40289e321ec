/*
 * Keeps decals as pieces in linked lists, one per region and kind, and draws them over ground and
 * water. SetDecalRect turns a world rectangle into even cells with a matching texture range, and
 * PlaceCells splits cells over up to four regions and links a piece in each. The lists hold plain
 * pointers; the decals own the pieces. RenderRegion and DrawPiece work only between BeginKind and
 * EndKind, which share the current kind and detail level through members. RenderDoodads brackets
 * its own effect and joins the pieces of visible regions into batches.
 */
#include "display/decals/TerrainDecals.h"

#include "display/Model.h"
#include "display/RenderOptions.h"
#include "display/VisibleRegionGrid.h"
#include "display/water/WaterRegion.h"
#include "logic/interfaces/TerrainDisplay.h"
#include "render/core/RpGeometry.h"
#include "render/world/objects/RpAtomic.h"

#include <algorithm>
#include <cmath>

namespace ED {

namespace {

constexpr float CellSize = 100.0f;
constexpr float MinExtent = 0.001f;
// Beyond this a coordinate lies far outside any map; it keeps the cell
// arithmetic in range.
constexpr float FarAway = 1.0e7f;

int32_t CellOf(float coordinate) {
    // Floor rather than a plain cast keeps negative coordinates in the right cell: 250 gives 2,
    // and -50 gives -1 instead of 0.
    return static_cast<int32_t>(std::floor(std::clamp(coordinate, -FarAway, FarAway) / CellSize));
}

// Rounds down for negative values too.
int32_t RegionOf(int32_t cell) {
    // With 32 cells to a region, cells -1 and -32 both give region -1, and -33 gives -2. Plain
    // division would put -1 into region 0.
    return cell >= 0 ? cell / CTerrainDecals::RegionCells
                     : -((-cell + CTerrainDecals::RegionCells - 1) / CTerrainDecals::RegionCells);
}

// The piece's texture transform: the texture shrunk about its centre, so
// that it keeps a margin of about 35 world units inside the decal.
std::array<float, 16> DecalTransform(const CTerrainDecalBase& decal) {
    std::array<float, 16> m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    // Aligned decals have no extents; their texture range is exact.
    if (decal.GetHalfWidth() <= 0.0f && decal.GetHalfHeight() <= 0.0f)
        return m;
    // A half width of 70 gives a scale of 1.5 and an offset of -0.25, so u 0 becomes -0.25, u 1
    // becomes 1.25 and the centre 0.5 stays. The lower bound of 1 keeps tiny decals from dividing
    // by almost nothing.
    const float su = 35.0f / std::max(decal.GetHalfWidth(), 1.0f) + 1.0f;
    const float sv = 35.0f / std::max(decal.GetHalfHeight(), 1.0f) + 1.0f;
    m[0] = su;
    m[5] = sv;
    m[8] = -(su - 1.0f) / 2.0f;
    m[9] = -(sv - 1.0f) / 2.0f;
    return m;
}

}  // namespace

// Only whole regions count: 100 cells with 32 to a region make 3. The list table is sized for the
// largest map whatever the map's size, so the index rx + ry * MaxRegions holds for every map.
CTerrainDecals::CTerrainDecals(STerrainDecalsSources sources)
    : m_sources(std::move(sources)),
      m_regionsAcross(std::clamp(m_sources.cellsAcross / RegionCells, 0, MaxRegions)),
      m_regionsDown(std::clamp(m_sources.cellsDown / RegionCells, 0, MaxRegions)),
      m_heads(static_cast<size_t>(MaxRegions * MaxRegions)) {
    for (CHeads& heads : m_heads)
        heads.fill(nullptr);
    m_scratch.reserve(ScratchCapacity);
}

CTerrainDecals::~CTerrainDecals() {
    // Decals still alive keep their pieces but leave the lists.
    for (CHeads& heads : m_heads) {
        for (STerrainDecalPiece*& head : heads) {
            // Unlinking the first piece writes its successor into this same head, so the loop runs
            // until the list is empty.
            while (head)
                Unlink(*head);
        }
    }
}

CTerrainDecal* CTerrainDecals::CreateDecal(int32_t kind, RwTexture* texture, float x, float y, float hx, float hy) {
    // The kind indexes the heads of a region, so a bad one must be refused before any piece is
    // linked.
    if (kind < 0 || kind >= DecalKindCount)
        return nullptr;
    // The caller owns the returned decal and ends it with Release.
    auto* decal = new CTerrainDecal(*this, kind, texture, hx, hy);
    decal->Place(x, y);
    return decal;
}

CTerrainDecalAligned* CTerrainDecals::CreateAlignedDecal(int32_t kind, float x, float y,
                                                         const SDoodadDecalDescription& description) {
    if (kind < 0 || kind >= DecalKindCount)
        return nullptr;
    auto* decal = new CTerrainDecalAligned(*this, kind, nullptr);
    // The cap of one above the limit keeps the conversion to signed in range, yet leaves an
    // oversized count too large, so that PlaceCells still rejects it.
    const int32_t across = static_cast<int32_t>(std::min<uint32_t>(description.cellsAcross, MaxDecalCells + 1));
    const int32_t down = static_cast<int32_t>(std::min<uint32_t>(description.cellsDown, MaxDecalCells + 1));
    // Finds the first cell so that the decal is centred: 3 cells at x 500 start from 400, giving
    // columns 4 to 6 around the cell that holds x; 2 cells start from 450, giving columns 4 and 5.
    const int32_t column = CellOf(x - CellSize * (static_cast<float>(across) / 2.0f - 0.5f));
    const int32_t row = CellOf(y - CellSize * (static_cast<float>(down) / 2.0f - 0.5f));
    // The largest v goes to the first row and the smallest to the last, so v falls as y grows.
    PlaceCells(*decal, column, row, column + across, row + down, description.uMin, description.vMax,
               description.uMax, description.vMin, false);
    return decal;
}

void CTerrainDecals::SetDecalRect(CTerrainDecalBase& decal, float x0, float y0, float x1, float y1,
                                  bool secondLayer) {
    float u0 = 0.0f, u1 = 1.0f, v0 = 0.0f, v1 = 1.0f;
    // Swapping the texture ends along with the corners keeps each corner's texture coordinate, so
    // reversed corners mirror the image.
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(u0, u1);
    }
    if (y0 > y1) {
        std::swap(y0, y1);
        std::swap(v0, v1);
    }
    // Also drops a rectangle with a coordinate that is not a number.
    if (!(x1 - x0 >= MinExtent) || !(y1 - y0 >= MinExtent)) {
        decal.DropPieces();
        return;
    }
    int32_t c0 = CellOf(x0), c1 = CellOf(x1);
    int32_t r0 = CellOf(y0), r1 = CellOf(y1);
    // The far edge is an end node and must reach past a partly covered cell: 300 stays at node 3,
    // while 301 moves on to node 4.
    if (static_cast<float>(c1) * CellSize < x1)
        ++c1;
    if (static_cast<float>(r1) * CellSize < y1)
        ++r1;
    // Even nodes, so that the half-resolution terrain lies under the same rectangle.
    c0 &= ~1;
    r0 &= ~1;
    // The far nodes round up where the near ones round down, so the rectangle only grows: nodes 1
    // to 3 become 0 to 4.
    c1 = (c1 + 1) & ~1;
    r1 = (r1 + 1) & ~1;
    // Extends the texture range to the widened nodes so that the image stays where it was asked
    // for. For x from 150 to 350 the nodes are 0 and 400, and u there is -0.75 and 1.25; u is
    // still 0 at 150 and 1 at 350.
    const auto along = [](float a, float b, float ta, float tb, float at) {
        return ta + (at - a) / (b - a) * (tb - ta);
    };
    const float c0x = static_cast<float>(c0) * CellSize, c1x = static_cast<float>(c1) * CellSize;
    const float r0y = static_cast<float>(r0) * CellSize, r1y = static_cast<float>(r1) * CellSize;
    PlaceCells(decal, c0, r0, c1, r1, along(x0, x1, u0, u1, c0x), along(y0, y1, v0, v1, r0y),
               along(x0, x1, u0, u1, c1x), along(y0, y1, v0, v1, r1y), secondLayer);
}

void CTerrainDecals::PlaceCells(CTerrainDecalBase& decal, int32_t c0, int32_t r0, int32_t c1, int32_t r1, float u0,
                                float v0, float u1, float v1, bool secondLayer) {
    const int32_t width = c1 - c0, depth = r1 - r0;
    // An empty, oversized or wholly outside rectangle loses its pieces but the decal lives on and
    // can be placed again. The split below handles just the first and last region on each axis, so
    // it relies on the size limit to leave no region between them.
    if (c0 >= m_sources.cellsAcross || r0 >= m_sources.cellsDown || c1 < 1 || r1 < 1 || width < 1 || depth < 1 ||
        width > MaxDecalCells || depth > MaxDecalCells) {
        decal.DropPieces();
        return;
    }
    const float du = (u1 - u0) / static_cast<float>(width);
    const float dv = (v1 - v0) / static_cast<float>(depth);
    const int32_t firstX = RegionOf(c0), firstY = RegionOf(r0);
    // The end node is exclusive, so a decal ending at node 32 stays in region 0. Both ends are at
    // least 1 here, so plain division is enough.
    const int32_t lastX = (c1 - 1) / RegionCells, lastY = (r1 - 1) / RegionCells;
    // Piece i lies in column i & 1 (first, last) and row i >> 1.
    for (int32_t i = 0; i < CTerrainDecalBase::MaxPieces; ++i) {
        const bool lastColumn = (i & 1) != 0, lastRow = (i & 2) != 0;
        const int32_t rx = lastColumn ? lastX : firstX, ry = lastRow ? lastY : firstY;
        // When first and last region coincide, the second would repeat the first. A decal over two
        // columns and one row keeps pieces 0 and 1 and drops 2 and 3, along with pieces left from
        // an earlier placement.
        if ((lastColumn && lastX == firstX) || (lastRow && lastY == firstY) || !InMap(rx, ry)) {
            decal.DropPiece(i);
            continue;
        }
        STerrainDecalPiece& piece = decal.TakePiece(i);
        Link(piece, decal.GetKind(), rx, ry);
        const int32_t x0 = rx * RegionCells, y0 = ry * RegionCells;
        // For nodes 30 to 36 and 32 cells to a region, region 0 gets columns 30 to 32 and region 1
        // gets 0 to 4. Both include the shared border node, so no gap opens.
        piece.rect.firstColumn = std::max(c0 - x0, 0);
        piece.rect.firstRow = std::max(r0 - y0, 0);
        piece.rect.lastColumn = std::min(c1 - x0, RegionCells);
        piece.rect.lastRow = std::min(r1 - y0, RegionCells);
        // The texture continues across the border: in that example region 1 starts 2 cells into
        // the decal, at u0 + 2 * du.
        piece.rect.uStart = u0 + static_cast<float>(std::max(c0, x0) - c0) * du;
        piece.rect.vStart = v0 + static_cast<float>(std::max(r0, y0) - r0) * dv;
        piece.rect.du = du;
        piece.rect.dv = dv;
        piece.useSecondLayer = secondLayer;
    }
}

void CTerrainDecals::Link(STerrainDecalPiece& piece, int32_t kind, int32_t rx, int32_t ry) {
    STerrainDecalPiece** head = &m_heads[static_cast<size_t>(rx + ry * MaxRegions)][static_cast<size_t>(kind)];
    // A move within the same region keeps the piece's place in the list; only its rectangle
    // changes.
    if (piece.head == head)
        return;
    Unlink(piece);
    piece.head = head;
    piece.regionX = rx;
    piece.regionY = ry;
    // The piece goes to the front. Its previous link is already null, from Unlink or from its
    // construction.
    piece.next = *head;
    if (*head)
        (*head)->previous = &piece;
    *head = &piece;
}

void CTerrainDecals::Unlink(STerrainDecalPiece& piece) {
    if (!piece.head)
        return;
    // A piece with no predecessor is the first of its list, so the head itself must move on. The
    // piece carries the address of that head, which is why no set is needed here.
    if (piece.previous)
        piece.previous->next = piece.next;
    else
        *piece.head = piece.next;
    if (piece.next)
        piece.next->previous = piece.previous;
    // The null head marks the piece as unlinked, which makes a second call do nothing and lets
    // Link insert it again.
    piece.head = nullptr;
    piece.previous = piece.next = nullptr;
}

const STerrainDecalPiece* CTerrainDecals::GetFirstPiece(int32_t kind, int32_t rx, int32_t ry) const {
    if (kind < 0 || kind >= DecalKindCount || !InMap(rx, ry))
        return nullptr;
    return m_heads[static_cast<size_t>(rx + ry * MaxRegions)][static_cast<size_t>(kind)];
}

bool CTerrainDecals::IsSecondLayerCell(float x, float y) const {
    // CellOf cannot take a value that is not a number: clamping lets it through, and its
    // conversion to an integer is undefined.
    if (!m_sources.terrainGrids || !std::isfinite(x) || !std::isfinite(y))
        return false;
    // Adding half a cell rounds to the nearest node instead of down: x 149 gives 1 and x 150 gives
    // 2.
    const int32_t cx = CellOf(x + CellSize / 2.0f), cy = CellOf(y + CellSize / 2.0f);
    return (m_sources.terrainGrids->GetBlocking().Get(cx, cy) & EGL::SBlockingView::ForcedWalkable) != 0;
}

bool CTerrainDecals::BeginKind(int32_t kind) {
    if (kind <= DecalKindNone || kind >= DecalKindCount || !m_sources.device)
        return false;
    if (!m_sources.device->BeginEffect(kind))
        return false;
    // Set only once the device has begun the effect, since RenderRegion and DrawPiece take this
    // member as leave to draw.
    m_currentKind = kind;
    // Read once per kind, so that counting and geometry agree on the resolution for every piece
    // until the next BeginKind. Without options, full detail is used.
    m_lowDetail = m_sources.options && m_sources.options->Get(CRenderOptions::TerrainQuality) == 0;
    return true;
}

void CTerrainDecals::EndKind(int32_t kind) {
    m_currentKind = DecalKindNone;
    if (m_sources.device && kind > DecalKindNone && kind < DecalKindCount)
        m_sources.device->EndEffect(kind);
}

// Callers size the locked buffers from these counts, so they must match what the geometry methods
// write. Columns 3 to 6 and rows 0 to 4 give 20 vertices and 24 triangles; in low detail the
// columns widen to 2 to 6 at step 2, giving 9 and 8.
void CTerrainDecals::CountGeometry(const STerrainDecalRect& rect, bool lowDetail, uint32_t& vertices,
                                   uint32_t& triangles) {
    int32_t c0 = rect.firstColumn, r0 = rect.firstRow, c1 = rect.lastColumn, r1 = rect.lastRow;
    int32_t step = 1;
    if (lowDetail) {
        c0 &= ~1;
        r0 &= ~1;
        c1 = (c1 + 1) & ~1;
        r1 = (r1 + 1) & ~1;
        step = 2;
    }
    c0 = std::clamp(c0, 0, RegionCells);
    c1 = std::clamp(c1, 0, RegionCells);
    r0 = std::clamp(r0, 0, RegionCells);
    r1 = std::clamp(r1, 0, RegionCells);
    if (c1 < c0 || r1 < r0) {
        vertices = triangles = 0;
        return;
    }
    const auto w = static_cast<uint32_t>((c1 - c0) / step), h = static_cast<uint32_t>((r1 - r0) / step);
    // A rectangle of no width or depth still counts vertices here but no triangles, so callers
    // test the triangles.
    vertices = (w + 1) * (h + 1);
    triangles = 2 * w * h;
}

void CTerrainDecals::RenderRegion(int32_t kind, int32_t rx, int32_t ry) {
    ITerrainDecalsDevice* device = m_sources.device;
    if (kind != m_currentKind || kind == DecalKindNone || !InMap(rx, ry) || !device || !device->HasIndexBuffer())
        return;
    if (!m_sources.terrain || !m_sources.terrain(rx, ry))
        return;
    for (const STerrainDecalPiece* piece = GetFirstPiece(kind, rx, ry); piece; piece = piece->next) {
        // The transform depends on the decal's extents, so it is set again for each piece, and it
        // is reset after the loop so that later draws don't inherit it.
        device->SetTextureTransform(kind, DecalTransform(*piece->decal));
        DrawPiece(*piece);
    }
    device->ResetTextureTransform();
}

void CTerrainDecals::DrawPiece(const STerrainDecalPiece& piece) {
    ITerrainDecalsDevice* device = m_sources.device;
    const CTerrainRegion* terrain = m_sources.terrain ? m_sources.terrain(piece.regionX, piece.regionY) : nullptr;
    if (!device || !terrain || m_currentKind == DecalKindNone)
        return;
    uint32_t vertices = 0, triangles = 0;
    CountGeometry(piece.rect, m_lowDetail, vertices, triangles);
    if (triangles == 0)
        return;
    const CWaterRegion* water = m_sources.water ? m_sources.water(piece.regionX, piece.regionY) : nullptr;
    const bool overWater = water && water->HasWater();
    // The ground is drawn first, then the water surface if the region has any. Each surface has
    // its own lock and draw, with the same counts.
    for (int32_t surface = 0; surface < (overWater ? 2 : 1); ++surface) {
        void* vertexData = nullptr;
        uint16_t* indices = nullptr;
        // A failed lock skips this surface only; the other one is still tried.
        if (!device->Lock(DecalVertexStride, vertices, 3 * triangles, &vertexData, &indices))
            continue;
        float* cursor = static_cast<float*>(vertexData);
        if (surface == 0 && m_lowDetail)
            terrain->GetDecalGeometryHalf(piece.rect, cursor, indices, 0);
        else if (surface == 0)
            terrain->GetDecalGeometry(piece.rect, cursor, indices, 0);
        else if (m_lowDetail)
            water->GetDecalGeometryHalf(piece.rect, cursor, indices, 0, piece.useSecondLayer);
        else
            water->GetDecalGeometry(piece.rect, cursor, indices, 0, piece.useSecondLayer);
        device->SetTexture(m_currentKind, piece.decal->GetTexture());
        device->Draw(m_currentKind, DecalVertexFormat, vertices, triangles);
    }
}

void CTerrainDecals::RenderDoodads(const CVisibleRegionGrid& visible) {
    m_doodadBatches = 0;
    ITerrainDecalsDevice* device = m_sources.device;
    if (!device)
        return;
    // One texture serves all doodads, which is what allows pieces of different decals to share a
    // draw call.
    device->SetTexture(DecalKindDoodad, m_sources.doodadTexture);
    if (!device->BeginEffect(DecalKindDoodad))
        return;
    m_scratch.clear();
    for (const CVisibleRegionGrid::SEntry& entry : visible.GetEntries()) {
        // Regions without terrain are left out here because DrawBatch uses the terrain without
        // checking it.
        if (!InMap(entry.regionX, entry.regionY) || !m_sources.terrain ||
            !m_sources.terrain(entry.regionX, entry.regionY))
            continue;
        for (const STerrainDecalPiece* piece = GetFirstPiece(DecalKindDoodad, entry.regionX, entry.regionY); piece;
             piece = piece->next)
            m_scratch.push_back(piece);
    }
    size_t first = 0;
    uint32_t sumVertices = 0, sumTriangles = 0;
    for (size_t i = 0; i < m_scratch.size(); ++i) {
        uint32_t vertices = 0, triangles = 0;
        // Doodads are counted at full detail whatever the terrain quality, and DrawBatch must
        // count the same way.
        CountGeometry(m_scratch[i]->rect, false, vertices, triangles);
        // The batch is closed before the piece that would overflow it. The test on i lets a piece
        // that is too large by itself start a batch instead of flushing an empty one.
        if (i > first && (sumVertices + vertices > MaxBatch || sumTriangles + triangles > MaxBatch)) {
            DrawBatch(first, i, sumVertices, sumTriangles);
            first = i;
            sumVertices = sumTriangles = 0;
        }
        sumVertices += vertices;
        sumTriangles += triangles;
    }
    // The loop only draws a batch when the next piece does not fit, so the last one is still
    // pending here.
    if (first < m_scratch.size())
        DrawBatch(first, m_scratch.size(), sumVertices, sumTriangles);
    // These are plain pointers to pieces the decals may free at any time, so none is kept after
    // drawing.
    m_scratch.clear();
    device->EndEffect(DecalKindDoodad);
}

// The totals must be the sums over pieces first to end - 1, as they size the one buffer that all
// of them fill.
void CTerrainDecals::DrawBatch(size_t first, size_t end, uint32_t vertices, uint32_t triangles) {
    ITerrainDecalsDevice* device = m_sources.device;
    void* vertexData = nullptr;
    uint16_t* indices = nullptr;
    if (triangles == 0 || !device->Lock(DoodadVertexStride, vertices, 3 * triangles, &vertexData, &indices))
        return;
    float* cursor = static_cast<float*>(vertexData);
    uint32_t base = 0;
    for (size_t i = first; i < end; ++i) {
        const STerrainDecalPiece& piece = *m_scratch[i];
        uint32_t pieceVertices = 0, pieceTriangles = 0;
        CountGeometry(piece.rect, false, pieceVertices, pieceTriangles);
        m_sources.terrain(piece.regionX, piece.regionY)->GetDecalGeometryLit(cursor, indices, piece.rect, base);
        // Each piece's indices start at the number of vertices before it: after pieces of 9 and 20
        // vertices, the third starts at 29.
        base += pieceVertices;
    }
    device->Draw(DecalKindDoodad, DoodadVertexFormat, vertices, triangles);
    ++m_doodadBatches;
}

SDoodadDecalDescription CTerrainDecals::ComputeAlignedDecalInfo(const RpAtomic* atomic) {
    // Without usable geometry the result has zero cells and the full texture range; a decal made
    // from it gets no pieces.
    SDoodadDecalDescription description{0, 0, 0.0f, 1.0f, 1.0f, 0.0f};
    const RpGeometry* geometry = atomic ? atomic->geometry : nullptr;
    if (!geometry || geometry->numMorphTargets < 1 || !geometry->morphTarget || !geometry->morphTarget[0].verts ||
        !geometry->texCoords[0] || geometry->numVertices < 1)
        return description;
    // The range starts inside out, so coordinates between 0 and 1 can narrow it: u values from 0.2
    // to 0.6 give exactly that range.
    description.uMin = 1.0f;
    description.vMax = 0.0f;
    description.uMax = 0.0f;
    description.vMin = 1.0f;
    const RwV3d* positions = geometry->morphTarget[0].verts;
    const RwTexCoords* coordinates = geometry->texCoords[0];
    // The bounds start at the first vertex, which exists because an empty geometry has already
    // returned.
    float minX = positions[0].x, maxX = minX, minY = positions[0].y, maxY = minY;
    for (int32_t i = 0; i < geometry->numVertices; ++i) {
        minX = std::min(minX, positions[i].x);
        maxX = std::max(maxX, positions[i].x);
        minY = std::min(minY, positions[i].y);
        maxY = std::max(maxY, positions[i].y);
        description.uMin = std::min(description.uMin, coordinates[i].u);
        description.uMax = std::max(description.uMax, coordinates[i].u);
        description.vMin = std::min(description.vMin, coordinates[i].v);
        description.vMax = std::max(description.vMax, coordinates[i].v);
    }
    const auto cells = [](float extent) {
        // Rounds to the nearest whole cell: an extent of 260 gives 3, 240 gives 2 and 40 gives 0.
        // The range test turns huge values and ones that are not numbers into 0 before the
        // conversion.
        const float value = std::floor(extent / CellSize + 0.5f);
        return value >= 0.0f && value < 1.0e6f ? static_cast<uint32_t>(value) : 0u;
    };
    description.cellsAcross = cells(maxX - minX);
    description.cellsDown = cells(maxY - minY);
    return description;
}

}  // namespace ED
