/*
 * Ties the fine height grid, the coarse type and water grid, the walking grid and its tiling into
 * one map, and answers where things may stand or walk. World positions become cells 100 units
 * apart, and most queries read flags or heights at those cells. Blocking comes from terrain types,
 * steep slopes, water and entities; changes to single cells are reported to the tiling as the
 * flags are written, while a full rebuild wipes the flags, derives them anew and then builds the
 * tiling. The terrain must exist before the grid is made, and the grid before the tiling is
 * started on its cells.
 */
#include "logic/engine/Landscape.h"

#include "core/Exception.h"
#include "core/Formatter.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "logic/engine/GridAreaWalker.h"
#include "logic/engine/GridPredicates.h"
#include "logic/engine/RotatedArea.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"
#include "logic/engine/TerrainVertexColors.h"

#include <algorithm>
#include <cmath>

namespace EGL {

namespace {

// Save and Load bracket their data with this same descriptor.
const QN::CBlockDesc LandscapeBlock(0x80EC50A3, 1, "GLELandscape");

// One copy shared by all landscapes: SetExtents writes it, and the destructor of a landscape that
// wrote it puts the defaults back.
CLandscapeExtents s_extents;

// Formatters are given back through Release instead of delete. Holding them in a unique_ptr also
// releases them when a load throws.
struct CFormatterRelease {
    void operator()(QN::IFormatter* formatter) const { formatter->Release(); }
};
using FormatterPtr = std::unique_ptr<QN::IFormatter, CFormatterRelease>;

// Keeps float-to-cell conversions defined for positions far off the map (and NaN).
// The floor without a library call: within the clamp the truncation is exact,
// and a float that is no whole number is below 2^24, where the int converts back exactly.
int32_t ClampedFloor(float v) {
    // Written as a negated test so that NaN, which fails every comparison, also ends at the lower
    // bound.
    if (!(v > -1.0e9f))
        v = -1.0e9f;
    if (v > 1.0e9f)
        v = 1.0e9f;
    const auto truncated = static_cast<int32_t>(v);
    // Truncation goes towards zero, so a negative fraction needs one less: -2.5 truncates to -2,
    // which is greater, and gives -3. 2.7 gives 2 at once.
    return static_cast<float>(truncated) > v ? truncated - 1 : truncated;
}

// Cell c covers the positions from half a cell below c * 100 to half a cell above: 140 gives 1,
// 160 gives 2, and -60 gives -1.
int32_t CellNearest(float v) {
    return ClampedFloor(v * 0.01f + 0.5f);
}

int32_t CellDown(float v) {
    return ClampedFloor(v * 0.01f);
}

// The ceiling, made from the floor of the negated value: 250 gives -floor(-2.5) = 3, and -250
// gives -2.
int32_t CellUp(float v) {
    return -ClampedFloor(-v * 0.01f);
}

// The position of a cell's node, the middle of the span that CellNearest maps to that cell.
float WorldOf(int32_t cell) {
    return static_cast<float>(cell) * 100.0f;
}

int32_t RingsFor(float radius) {
    // Rounds a radius up to whole rings: 250 gives 3. Zero, negative and NaN radii search one
    // ring, and the cap keeps the conversion to int defined.
    const float rings = std::ceil(radius * 0.01f);
    if (!(rings > 1.0f))
        return 1;
    return rings > 1.0e6f ? 1000000 : static_cast<int32_t>(rings);
}

// The cells of a turned rectangle, with its corners kept within MaxRectCells of the base.
CGridAreaWalker RectWalker(const C2DVector& pos, const C2DVector& cornerA, const C2DVector& cornerB, float angle) {
    // The corners may come in either order; the walker gets the lower one first.
    const C2DVector lo = cornerA.Min(cornerB);
    const C2DVector hi = cornerA.Max(cornerB);
    const auto limit = [](int32_t v) {
        return std::clamp(v, -CGLELandscape::MaxRectCells, CGLELandscape::MaxRectCells);
    };
    // The low edge rounds down and the high edge up, so partly covered cells count: corners at
    // -150 and 150 give the cells -2 to 2 about the base.
    return CGridAreaWalker(CellNearest(pos.x), CellNearest(pos.y), limit(CellDown(lo.x)), limit(CellDown(lo.y)),
                           limit(CellUp(hi.x)), limit(CellUp(hi.y)), RadiansToAngle256(angle));
}

// Takes the walker by value, so a caller can walk the same area again. The callback cannot stop
// the walk and may be handed cells off the map, which it has to test for itself.
template <class Fn>
void ForEachCell(CGridAreaWalker walker, Fn&& fn) {
    for (; walker.HasMore(); walker.Next()) {
        int32_t x = 0;
        int32_t y = 0;
        walker.GetCell(x, y);
        fn(x, y);
    }
}

// The grid is square; a map taller than wide takes its size from the larger axis.
uint32_t GridSizeFor(const CGLETerrainHiRes& hiRes) {
    // The mask rounds the side down to a multiple of 16: total sizes of 100 and 77 give 96.
    return std::max(hiRes.GetTotalSizeX(), hiRes.GetTotalSizeY()) & 0xFFF0;
}

bool LowResCovers(const CGLETerrainHiRes& hiRes, const CGLETerrainLowRes& lowRes) {
    // Each coarse cell serves 4 by 4 nodes. With 129 nodes the last one, 128, needs coarse cell
    // 32, so at least 33 coarse cells must exist.
    return (hiRes.GetSizeX() - 1) / 4 < lowRes.GetSizeX() && (hiRes.GetSizeY() - 1) / 4 < lowRes.GetSizeY();
}

// Keeps pos at least margin inside a world of the given size.
void ClampInto(C2DVector& pos, float margin, const C2DVector& size) {
    // std::clamp needs its low bound to be no greater than its high one. In a world narrower than
    // two margins the inner max makes both equal to margin.
    pos.x = std::clamp(pos.x, margin, std::max(margin, size.x - margin));
    pos.y = std::clamp(pos.y, margin, std::max(margin, size.y - margin));
}

}  // namespace

const CLandscapeExtents& GetLandscapeExtents() {
    return s_extents;
}

// Leaves the terrain pointers empty; LoadSaved uses this form and fills them through Load.
CGLELandscape::CGLELandscape() : m_entities(&GetNoLandscapeEntities()) {}

CGLELandscape::CGLELandscape(uint32_t sizeX, uint32_t sizeY)
    : m_hiRes(std::make_unique<CGLETerrainHiRes>(sizeX, sizeY)),
      m_lowRes(std::make_unique<CGLETerrainLowRes>(sizeX / 4 + 1, sizeY / 4 + 1)),
      m_entities(&GetNoLandscapeEntities()) {
    // The order matters from here on: the extents and the grid size are read from the terrain, and
    // InitTiling hands the tiling a pointer into the cells of the grid just made.
    m_lowRes->SetTypeListener(this);
    SetExtents();
    MakeGrid(GridSizeFor(*m_hiRes));
    InitTiling();
    m_vertexColors = std::make_unique<CTerrainVertexColors>(m_hiRes->GetSizeX());
}

CGLELandscape::~CGLELandscape() {
    // A landscape whose load failed never published its extents, so destroying it leaves those of
    // the current map in place.
    if (m_setExtents)
        s_extents = CLandscapeExtents();
}

bool CGLELandscape::IsValidSize(int32_t sizeX, int32_t sizeY) {
    // The test for at least 1 comes first, so a negative size is refused before the cast would
    // make it a huge unsigned one.
    const auto valid = [](int32_t n) { return n >= 1 && static_cast<uint32_t>(n) <= TerrainMaxNodes; };
    return valid(sizeX) && valid(sizeY);
}

void CGLELandscape::SetEntities(ILandscapeEntities* entities) {
    // Null selects the empty set, so m_entities can be called without a null test. The entities
    // are not owned.
    m_entities = entities ? entities : &GetNoLandscapeEntities();
}

void CGLELandscape::SetExtents() {
    m_setExtents = true;
    s_extents.cellsX = static_cast<int32_t>(m_hiRes->GetSizeX());
    s_extents.cellsY = static_cast<int32_t>(m_hiRes->GetSizeY());
    // Rounds up, so a last partial group of nodes still counts: 129 nodes give 33 coarse cells,
    // 128 give 32.
    s_extents.lowResX = (s_extents.cellsX + 3) / 4;
    s_extents.lowResY = (s_extents.cellsY + 3) / 4;
}

// Has to run again whenever the grid is replaced, as the tiling gets its size and a raw pointer to
// its cells.
void CGLELandscape::InitTiling() {
    m_tiling->Init(m_grid->GetSize(), 0, m_grid->GetCells(), this);
}

bool CGLELandscape::SetTerrain(std::unique_ptr<CGLETerrainHiRes> hiRes, std::unique_ptr<CGLETerrainLowRes> lowRes) {
    // All tests come before the first change, so a refused terrain leaves the current one as it
    // was.
    if (!hiRes || !lowRes || !hiRes->IsConsistent() || !lowRes->IsConsistent() || !LowResCovers(*hiRes, *lowRes)) {
        QN::Log("Landscape: the terrain grids are damaged or do not fit together\n");
        return false;
    }
    // Values derived from the raw grids are brought up to date first; MayHaveCellBelowWater
    // compares the lowest height with the highest water level.
    lowRes->RebuildDisplayTypes();
    hiRes->FindLowestHeight();
    lowRes->FindHighestWaterLevel();
    m_vertexColors.reset();
    m_hiRes = std::move(hiRes);
    m_lowRes = std::move(lowRes);
    m_lowRes->SetTypeListener(this);
    // The new grid starts without the blocking this terrain implies, because no blocking pass runs
    // here; RebuildBlocking derives it.
    MakeGrid(GridSizeFor(*m_hiRes));
    SetExtents();
    InitTiling();
    m_vertexColors = std::make_unique<CTerrainVertexColors>(m_hiRes->GetSizeX());
    return true;
}

// Load reads the parts in exactly this order: base, water flag, heights, then the coarse grid.
void CGLELandscape::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(LandscapeBlock);
    CLandscapeBase::Save(formatter);
    formatter.WriteData(&m_waterBlocks, 1);
    m_hiRes->Save(formatter);
    m_lowRes->Save(formatter);
    formatter.WriteBlockEnd(LandscapeBlock);
}

void CGLELandscape::SaveToStream(QN::IStream& stream) const {
    FormatterPtr formatter(QN::CBinaryFormatter::CreateForID(&stream, QN::IFormatter::BinaryFormatterId));
    formatter->BeginChunk();
    Save(*formatter);
    formatter->EndChunk();
}

void CGLELandscape::Load(QN::IFormatter& formatter, uint32_t maxGridSize) {
    formatter.ReadBlockBegin(LandscapeBlock, QN::IFormatter::DescriptorVersion);
    CLandscapeBase::Load(formatter, maxGridSize);
    uint8_t waterBlocks = 0;
    formatter.ReadData(&waterBlocks, 1);
    // Any nonzero byte becomes 1, because SetWaterBlocks compares the flag with 0 or 1 exactly.
    m_waterBlocks = waterBlocks != 0 ? 1 : 0;
    m_hiRes = std::make_unique<CGLETerrainHiRes>();
    m_lowRes = std::make_unique<CGLETerrainLowRes>();
    m_hiRes->Load(formatter);
    m_lowRes->Load(formatter);
    formatter.ReadBlockEnd(LandscapeBlock);
    // Later code indexes the cells by the grid's side and looks up coarse cells at x / 4 without
    // testing the fit again, so a mismatch has to end the load here.
    if (m_grid->GetSize() != GridSizeFor(*m_hiRes) || !LowResCovers(*m_hiRes, *m_lowRes))
        QN::ThrowMessageException("The saved grid of %u cells does not fit the terrain of %u x %u nodes!",
                                  m_grid->GetSize(), m_hiRes->GetSizeX(), m_hiRes->GetSizeY());
    m_lowRes->SetTypeListener(this);
}

// Answers null when reading fails with a QN exception; the half-filled landscape is then destroyed
// by its unique_ptr. The map extents are published after a full load, so a failure does not
// disturb them.
std::unique_ptr<CGLELandscape> CGLELandscape::LoadSaved(QN::IStream& stream) {
    std::unique_ptr<CGLELandscape> landscape(new CGLELandscape());
    try {
        FormatterPtr formatter(QN::IFormatter::CreateFromStream(&stream));
        landscape->Load(*formatter, TerrainMaxNodes + 2);
    } catch (const QN::CException& e) {
        char message[512] = {};
        e.GetMessage(message, sizeof(message));
        // The stream may have no name, and a null must not reach the %s.
        const char* name = stream.GetName();
        QN::Log("Landscape not loaded from %s: %s\n", name ? name : "<stream>", message);
        return nullptr;
    }
    landscape->SetExtents();
    landscape->InitTiling();
    // Rebuild works from the tile grid as it stands, whereas BuildTiling zeroes it and calls
    // Build.
    landscape->m_tiling->Rebuild(landscape->m_tileGrid.data());
    landscape->m_vertexColors = std::make_unique<CTerrainVertexColors>(landscape->m_hiRes->GetSizeX());
    return landscape;
}

// World and cells.

C2DVector CGLELandscape::GetWorldSize() const {
    // The world ends at the last node, not one cell after it: 129 nodes make 12800 units.
    return {WorldOf(CellsX() - 1), WorldOf(CellsY() - 1)};
}

bool CGLELandscape::IsInWorld(const C2DVector& pos) const {
    const C2DVector size = GetWorldSize();
    // Both edges belong to the world. NaN fails the comparisons and so lies outside.
    return pos.x >= 0.0f && pos.y >= 0.0f && pos.x <= size.x && pos.y <= size.y;
}

void CGLELandscape::ClampToWorld(C2DVector& pos, float margin) const {
    ClampInto(pos, margin, GetWorldSize());
}

CIntPosition CGLELandscape::ToCellNearest(const C2DVector& pos) const {
    return {CellNearest(pos.x), CellNearest(pos.y)};
}

int32_t CGLELandscape::CellsX() const {
    return static_cast<int32_t>(m_hiRes->GetSizeX());
}

int32_t CGLELandscape::CellsY() const {
    return static_cast<int32_t>(m_hiRes->GetSizeY());
}

// Asks about the terrain nodes. The walking grid is square with a side rounded to 16, so a cell
// can be on one and off the other; code that touches both tests both.
bool CGLELandscape::IsOnMap(int32_t x, int32_t y) const {
    return m_hiRes->IsOnHiRes(x, y);
}

// The upper bounds are exclusive. A range wholly off the map comes out empty or reversed, and the
// loops over it then do nothing.
void CGLELandscape::ClipToMap(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) const {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, CellsX());
    y1 = std::min(y1, CellsY());
}

bool CGLELandscape::TerrainBlocks(uint8_t type) const {
    // Until a type table is set no terrain type blocks.
    return m_types.terrainTypes && m_types.terrainTypes[type].blocksWalking != 0;
}

bool CGLELandscape::WaterWalkable(uint8_t type) const {
    // A water type outside the table counts as not walkable, as does every type while no table is
    // set.
    return m_types.waterWalkable && type < WaterTypeCount && m_types.waterWalkable[type] != 0;
}

// Queries.

bool CGLELandscape::IsPositionBlocked(const C2DVector& pos, uint8_t mask) const {
    // CellNearest's cell is on the grid exactly when x * 0.01 + 0.5 lies in [0, size)
    // (no NaN), and there it is the truncation; any other answers blocked. A side of
    // 2^24 cells, far beyond any map, still compares exactly as a float.
    const float x = pos.x * 0.01f + 0.5f;
    const float y = pos.y * 0.01f + 0.5f;
    // Read through a const grid: the writable cells would count as a write.
    const CGrid& grid = *m_grid;
    const float size = static_cast<float>(std::min(grid.GetSize(), 1u << 24));
    // A coordinate of -40 gives 0.1 and falls in cell 0; -60 gives -0.1 and is blocked.
    if (!(x >= 0.0f && y >= 0.0f && x < size && y < size))
        return true;
    // On the grid: the cell is read without testing that again.
    const size_t cell = static_cast<size_t>(static_cast<int32_t>(y)) * grid.GetSize() +
                        static_cast<size_t>(static_cast<int32_t>(x));
    return (grid.GetCells()[cell] & mask) != 0;
}

uint16_t CGLELandscape::GetTileIndex(int32_t x, int32_t y) const {
    // Index 0 stands for no tile: the cell is off the grid or there is no tile grid yet.
    if (!m_grid->IsOnGrid(x, y) || m_tileGrid.empty())
        return 0;
    return m_tileGrid[static_cast<size_t>(y) * m_grid->GetSize() + static_cast<size_t>(x)];
}

uint16_t CGLELandscape::GetTileIndexPacked(uint32_t packed) const {
    const int32_t x = static_cast<int32_t>(packed & 0xFFFF);
    // The shift keeps the sign, so y can be negative while x cannot: 0x00030005 is cell (5, 3),
    // and 0xFFFF0005 has y = -1, which is off the grid and answers 0.
    const int32_t y = static_cast<int32_t>(packed) >> 16;
    return GetTileIndex(x, y);
}

uint16_t CGLELandscape::GetTileIndexAt(const C2DVector& pos) const {
    return GetTileIndex(CellNearest(pos.x), CellNearest(pos.y));
}

uint32_t CGLELandscape::GetSectorAt(const C2DVector& pos) const {
    const uint16_t tile = GetTileIndexAt(pos);
    return tile == 0 ? 0 : m_tiling->GetTileSector(tile);
}

bool CGLELandscape::IsBelowWater(int32_t x, int32_t y) const {
    // A forced-walkable cell counts as dry whatever its height, which keeps ApplyWaterBlocking
    // from trying to block it.
    if (!IsOnMap(x, y) || (m_grid->Get(x, y) & CGrid::ForcedWalkable) != 0)
        return false;
    // A height equal to the water level is not below it.
    return m_hiRes->GetHeight(x, y) < m_lowRes->GetWaterLevel(x / 4, y / 4);
}

bool CGLELandscape::MayHaveCellBelowWater() const {
    // A quick way to rule water out: if even the lowest node is not under the highest level, no
    // cell can be. True does not prove that there is such a cell.
    return m_hiRes->GetLowestHeight() < m_lowRes->GetHighestWaterLevel();
}

bool CGLELandscape::IsAreaBelowWater(const C2DVector& pos, const C2DVector& cornerA, const C2DVector& cornerB,
                                     float angle) const {
    bool below = false;
    ForEachCell(RectWalker(pos, cornerA, cornerB, angle), [&](int32_t x, int32_t y) {
        // One cell under water is enough. The walk cannot be stopped, but after the first hit the
        // short circuit spares the lookups.
        below = below || IsBelowWater(x, y);
    });
    return below;
}

bool CGLELandscape::IsBit2Set(int32_t x, int32_t y) const {
    return (m_grid->Get(x, y) & CGrid::ForcedWalkable) != 0;
}

bool CGLELandscape::IsOffCell(int32_t x, int32_t y) const {
    // Cells off the map count as off while water blocks, and as not off otherwise.
    if (!IsOnMap(x, y))
        return m_waterBlocks != 0;
    const bool underWater = m_hiRes->GetHeight(x, y) < m_lowRes->GetWaterLevel(x / 4, y / 4);
    if (m_waterBlocks != 0)
        return underWater;
    // With water not blocking, depth alone does not rule a cell out; its water type must also be
    // one that cannot be walked. Forced-walkable flags play no part here, unlike in IsBelowWater.
    return underWater && !WaterWalkable(m_lowRes->GetWaterType(x / 4, y / 4));
}

bool CGLELandscape::IsWaterOrBit2(int32_t x, int32_t y) const {
    // Here a forced-walkable cell counts as water even when it is dry or off the terrain, the
    // opposite of IsBelowWater.
    if (IsBit2Set(x, y))
        return true;
    return IsOnMap(x, y) && m_hiRes->GetHeight(x, y) < m_lowRes->GetWaterLevel(x / 4, y / 4);
}

bool CGLELandscape::IsAnyWaterInRange(const C2DVector& posA, const C2DVector& posB) const {
    // Both ends are pulled onto the map, so a range lying wholly outside tests the nearest edge
    // cells instead of none.
    const auto clampX = [this](int32_t v) { return std::clamp(v, 0, CellsX() - 1); };
    const auto clampY = [this](int32_t v) { return std::clamp(v, 0, CellsY() - 1); };
    const int32_t ax = clampX(CellNearest(posA.x));
    const int32_t bx = clampX(CellNearest(posB.x));
    const int32_t ay = clampY(CellNearest(posA.y));
    const int32_t by = clampY(CellNearest(posB.y));
    for (int32_t y = std::min(ay, by); y <= std::max(ay, by); ++y)
        for (int32_t x = std::min(ax, bx); x <= std::max(ax, bx); ++x)
            if (IsWaterOrBit2(x, y))
                return true;
    return false;
}

uint16_t CGLELandscape::GetTerrainHeightAt(const C2DVector& pos) const {
    // Allows one node beyond either edge, -1 or the node count, and pulls anything farther out to
    // that.
    const int32_t x = std::clamp(CellNearest(pos.x), -1, CellsX());
    const int32_t y = std::clamp(CellNearest(pos.y), -1, CellsY());
    return m_hiRes->GetHeight(x, y);
}

bool CGLELandscape::IsBlockedUnderWater(const C2DVector& pos) const {
    const int32_t x = CellNearest(pos.x);
    const int32_t y = CellNearest(pos.y);
    return m_grid->TestFlags(x, y, CGrid::Blocked) && IsBelowWater(x, y);
}

std::vector<C2DVector> CGLELandscape::GetBlockedPoints(const C2DVector& pos, int32_t numBlockedPoints) const {
    const int32_t n = std::min(numBlockedPoints, MaxBlockedPoints);
    std::vector<C2DVector> points;
    if (n < 1)
        return points;
    // h is the distance from the middle to the first point. Odd counts put a point on pos: 3 gives
    // -100, 0 and 100. Even counts straddle it: 4 has h = 150 and gives -150, -50, 50 and 150.
    const float h = (n % 2 == 1) ? 100.0f * static_cast<float>(n / 2) : 100.0f * static_cast<float>(n / 2 - 1) + 50.0f;
    points.reserve(static_cast<size_t>(n) * n);
    for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i)
            points.push_back({pos.x - h + 100.0f * static_cast<float>(i), pos.y - h + 100.0f * static_cast<float>(j)});
    return points;
}

bool CGLELandscape::IsEntityTypePlaceable(uint32_t entityType, const C2DVector& pos, float angle,
                                          uint8_t mask) const {
    int32_t numBlockedPoints = 0;
    std::vector<CLandscapeRect> area;
    // A type the entities know no blocking for cannot be placed anywhere.
    if (!m_entities->GetTypeBlocking(entityType, numBlockedPoints, area))
        return false;
    return IsPlaceable(pos, angle, mask, numBlockedPoints, area);
}

bool CGLELandscape::IsPlaceable(const C2DVector& pos, float angle, uint8_t mask, int32_t numBlockedPoints,
                                const std::vector<CLandscapeRect>& blockingArea) const {
    // A point count takes precedence over the rectangles. With neither, the thing blocks nothing
    // and just has to lie in the world.
    if (numBlockedPoints >= 1) {
        for (const C2DVector& point : GetBlockedPoints(pos, numBlockedPoints))
            if (!IsInWorld(point) || IsPositionBlocked(point, mask))
                return false;
        return true;
    }
    if (!blockingArea.empty()) {
        for (const CLandscapeRect& rect : blockingArea) {
            const C2DVector corners[4] = {rect.cornerA,
                                          {rect.cornerB.x, rect.cornerA.y},
                                          rect.cornerB,
                                          {rect.cornerA.x, rect.cornerB.y}};
            // The corners are turned about pos as exact world positions. One of them outside the
            // world refuses the place, before any cell is looked at.
            for (const C2DVector& corner : corners) {
                const C2DVector turned = corner.Rotated(angle);
                if (!IsInWorld({pos.x + turned.x, pos.y + turned.y}))
                    return false;
            }
        }
        return !IsAnyRectBlocked(pos, blockingArea, angle, mask);
    }
    return IsInWorld(pos);
}

C2DVector CGLELandscape::SnapToGrid(int32_t size, const C2DVector& pos) const {
    // Makes the points of GetBlockedPoints fall on nodes. At 270 an odd size snaps to 300, while
    // an even one snaps to 250, whose points 200 and 300 are nodes again.
    if (size % 2 != 0)
        return {WorldOf(CellNearest(pos.x)), WorldOf(CellNearest(pos.y))};
    return {WorldOf(CellDown(pos.x)) + 50.0f, WorldOf(CellDown(pos.y)) + 50.0f};
}

C2DVector CGLELandscape::SnapAndClamp(int32_t size, const C2DVector& pos, float radius) const {
    const C2DVector snapped = SnapToGrid(size, pos);
    C2DVector result = pos;
    // Moves pos no farther than needed to be within radius of the snapped point: 270 with a snap
    // at 300 and radius 10 becomes 290.
    result.ClampX(snapped.x - radius, snapped.x + radius);
    result.ClampY(snapped.y - radius, snapped.y + radius);
    return result;
}

// Tests ten evenly spaced points, whatever the length, and moves the end back to the last one
// before the first that is blocked. From 1000 to 2000 with 1400 blocked gives 1300. The start is
// not tested; it is the answer when the first step already fails.
void CGLELandscape::GetLastFreePositionOnLine(const C2DVector& from, C2DVector& to) const {
    const C2DVector size = GetWorldSize();
    ClampInto(to, 100.0f, size);
    const C2DVector step{(to.x - from.x) / 10.0f, (to.y - from.y) / 10.0f};
    // The tests are IsInWorld's and IsPositionBlocked's. In the world a coordinate is
    // finite and >= 0, so truncating gives CellNearest's cell.
    const CGrid& grid = *m_grid;
    const auto inWorld = [&size](float x, float y) { return x >= 0.0f && y >= 0.0f && x <= size.x && y <= size.y; };
    const auto cellOf = [](float coordinate) { return static_cast<int32_t>(coordinate * 0.01f + 0.5f); };
    constexpr int Steps = 10;
    float xs[Steps];
    float ys[Steps];
    float x = from.x;
    float y = from.y;
    for (int i = 0; i < Steps; ++i) {
        // Summing the step can end a rounding error away from the clamped end, so the tests below
        // use the summed points and not the end itself.
        x = x + step.x;
        y = y + step.y;
        xs[i] = x;
        ys[i] = y;
    }
    // Adding the same step again and again moves each coordinate one way only, and so
    // do the cells: when both ends are in the world and on the grid, every point is.
    const bool endsInside = inWorld(from.x, from.y) && inWorld(x, y) &&
                            grid.IsOnGrid(cellOf(from.x), cellOf(from.y)) && grid.IsOnGrid(cellOf(x), cellOf(y));
    int free = 0;  // the steps found free, from the first
    if (endsInside) {
        // All cells first, in a loop without branches that the compiler vectorises.
        int32_t cellXs[Steps];
        int32_t cellYs[Steps];
        for (int i = 0; i < Steps; ++i) {
            cellXs[i] = cellOf(xs[i]);
            cellYs[i] = cellOf(ys[i]);
        }
        const uint8_t* cells = grid.GetCells();
        const size_t side = grid.GetSize();
        // The cells are read directly; endsInside has shown that all ten lie on the grid.
        for (; free < Steps; ++free) {
            const size_t cell = static_cast<size_t>(cellYs[free]) * side + static_cast<size_t>(cellXs[free]);
            if ((cells[cell] & CGrid::Blocked) != 0)
                break;
        }
    } else {
        // One end is outside, so every point needs the full test. Leaving the world ends the line
        // just as a blocked cell does.
        for (; free < Steps; ++free) {
            if (!inWorld(xs[free], ys[free]) || grid.TestFlags(cellOf(xs[free]), cellOf(ys[free]), CGrid::Blocked))
                break;
        }
    }
    // free is also the index of the first failing point, so the one before it is the last good
    // one.
    to = free == 0 ? from : C2DVector{xs[free - 1], ys[free - 1]};
}

void CGLELandscape::GetLastFreePositionOnLine(const C2DVector& from, C2DVector& to, CFreeLineNote& note) const {
    // The world size changes only with the terrain, which brings a new grid.
    const CGridVersion version = m_grid->GetVersion();
    // The note remembers one query. Any change of the grid's version makes it stale, since a cell
    // on the line may have changed.
    if (note.version == version && SameBits(note.from, from) && SameBits(note.to, to)) {
        to = note.free;
        return;
    }
    note.version = version;
    note.from = from;
    // The end asked for is kept before the call overwrites it with the result, as the next query
    // is compared with the question and not the answer.
    note.to = to;
    GetLastFreePositionOnLine(from, to);
    note.free = to;
}

// Free positions.

C2DVector CGLELandscape::FindFreePosition(const C2DVector& pos, uint8_t mask, const CGLEEntity* exceptEntity) const {
    CFreePositionPredicate predicate(mask, exceptEntity, 100.0f, *m_entities);
    int32_t x = 0;
    int32_t y = 0;
    // A failed search answers the position asked about, so the caller cannot tell it from a find
    // at that spot.
    if (!m_grid->SpiralSearch(CellNearest(pos.x), CellNearest(pos.y), x, y, FindFreePositionRings, predicate))
        return pos;
    return {WorldOf(x), WorldOf(y)};
}

bool CGLELandscape::FindFreePositionNear(const C2DVector& pos, float radius, IGridPositionPredicate& predicate,
                                         C2DVector& out) const {
    int32_t x = 0;
    int32_t y = 0;
    // On failure out is left untouched.
    if (!m_grid->SpiralSearch(CellNearest(pos.x), CellNearest(pos.y), x, y, RingsFor(radius), predicate))
        return false;
    out = {WorldOf(x), WorldOf(y)};
    return true;
}

C2DVector CGLELandscape::FindFreePositionMasked(const C2DVector& pos, float radius, uint8_t mask) const {
    const int32_t cx = CellNearest(pos.x);
    const int32_t cy = CellNearest(pos.y);
    // A start that is off the grid or already free comes back exactly as given, not moved to its
    // node. The search runs just for a start with a masked flag.
    if (!m_grid->IsOnGrid(cx, cy) || !m_grid->TestFlags(cx, cy, mask))
        return pos;
    int32_t x = 0;
    int32_t y = 0;
    if (!m_grid->SpiralSearchSquare(cx, cy, 1, x, y, mask, RingsFor(radius)))
        return pos;
    return {WorldOf(x), WorldOf(y)};
}

// Blocking changes.

void CGLELandscape::SetCellBlocking(int32_t x, int32_t y, uint8_t mask) {
    if (!m_grid->IsOnGrid(x, y))
        return;
    if ((mask & CGrid::Blocked) != 0) {
        // A forced-walkable cell refuses the whole mask as soon as it contains Blocked, including
        // the other flags in it.
        if (m_grid->TestFlags(x, y, CGrid::ForcedWalkable))
            return;
        // The tiling is told before the flag is written, so it still finds the cell in its old
        // state. The other methods that block or free cells keep this order.
        if (m_tiling->IsReady())
            m_tiling->OnCellBlocked(x, y);
    }
    m_grid->SetFlags(x, y, mask);
}

void CGLELandscape::SetCellBlockingAt(const C2DVector& pos, uint8_t mask) {
    SetCellBlocking(CellNearest(pos.x), CellNearest(pos.y), mask);
}

void CGLELandscape::ClearCellBlockingAt(const C2DVector& pos, uint8_t mask) {
    const int32_t x = CellNearest(pos.x);
    const int32_t y = CellNearest(pos.y);
    if (!m_grid->IsOnGrid(x, y))
        return;
    const bool walking = (mask & CGrid::Blocked) != 0 && m_tiling->IsReady();
    if (walking)
        m_tiling->OnCellFreed(x, y);
    m_grid->ClearFlags(x, y, mask);
    // Raised after the flags are cleared, so listeners find the cell already free.
    if (walking)
        m_blockingRemoved.Raise(pos);
}

void CGLELandscape::SetBlockingRect(const C2DVector& pos, const C2DVector& cornerA, const C2DVector& cornerB,
                                    float angle, uint8_t mask) {
    // Goes through SetCellBlocking cell by cell, so forced-walkable cells and cells off the grid
    // are left out here too.
    ForEachCell(RectWalker(pos, cornerA, cornerB, angle), [&](int32_t x, int32_t y) { SetCellBlocking(x, y, mask); });
}

void CGLELandscape::SetBlockingRects(const C2DVector& pos, const std::vector<CLandscapeRect>& rects, float angle,
                                     uint8_t mask) {
    for (const CLandscapeRect& rect : rects)
        SetBlockingRect(pos, rect.cornerA, rect.cornerB, angle, mask);
}

// Raises no event itself; ClearBlockingRects does that once when its last rectangle is done.
void CGLELandscape::ClearBlockingRect(const C2DVector& pos, const C2DVector& cornerA, const C2DVector& cornerB,
                                      float angle, uint8_t mask) {
    ForEachCell(RectWalker(pos, cornerA, cornerB, angle), [&](int32_t x, int32_t y) {
        if (!m_grid->IsOnGrid(x, y))
            return;
        const bool ready = m_tiling->IsReady();
        if ((mask & CGrid::Blocked) != 0 && ready)
            m_tiling->OnCellFreed(x, y);
        m_grid->ClearFlags(x, y, mask);
        // Unlike a freed cell, a cell losing its forced-walkable flag is reported after the
        // change, so the tiling sees the new flags. NoteWritten then marks the grid as changed for
        // whatever the tiling did to it.
        if ((mask & CGrid::ForcedWalkable) != 0 && ready) {
            m_tiling->OnCellChanged(x, y);
            m_grid->NoteWritten();
        }
    });
}

void CGLELandscape::ClearBlockingRects(const C2DVector& pos, const std::vector<CLandscapeRect>& rects, float angle,
                                       uint8_t mask) {
    for (const CLandscapeRect& rect : rects)
        ClearBlockingRect(pos, rect.cornerA, rect.cornerB, angle, mask);
    // One event for the whole set, raised when all its cells are clear.
    if ((mask & (CGrid::Blocked | CGrid::ForcedWalkable)) != 0 && !rects.empty())
        m_blockingRemoved.Raise(pos);
}

bool CGLELandscape::IsRectBlocked(const C2DVector& pos, const C2DVector& cornerA, const C2DVector& cornerB,
                                  float angle, uint8_t mask) const {
    // Walks on its own instead of through ForEachCell, so that it can stop at the first hit.
    for (CGridAreaWalker walker = RectWalker(pos, cornerA, cornerB, angle); walker.HasMore(); walker.Next()) {
        int32_t x = 0;
        int32_t y = 0;
        walker.GetCell(x, y);
        if (m_grid->TestFlags(x, y, mask))
            return true;
    }
    return false;
}

bool CGLELandscape::IsAnyRectBlocked(const C2DVector& pos, const std::vector<CLandscapeRect>& rects, float angle,
                                     uint8_t mask) const {
    for (const CLandscapeRect& rect : rects)
        if (IsRectBlocked(pos, rect.cornerA, rect.cornerB, angle, mask))
            return true;
    return false;
}

// Terrain-derived blocking.

void CGLELandscape::ApplyTypeBlocking(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // Without a type table nothing would block, so the scan is spared.
    if (!m_types.terrainTypes)
        return;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            if (TerrainBlocks(m_lowRes->GetTerrainType(x / 4, y / 4)))
                SetCellBlocking(x, y, CGrid::Blocked);
}

// Marks a node steep when a neighbour differs by more than 100 and none of the four has its own
// height. At 500, neighbours of 480 and 700 make it steep, but one neighbour at 500 keeps it
// clear, as on the edge of a plateau. It adds the flag and does not take an old one away.
void CGLELandscape::DetectSlopes(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    static constexpr int32_t Neighbours[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            // Signed, as the difference of two heights can be negative.
            const int32_t height = m_hiRes->GetHeight(x, y);
            bool differs = false;
            bool same = false;
            for (const auto& d : Neighbours) {
                if (!IsOnMap(x + d[0], y + d[1]))
                    continue;
                const int32_t other = m_hiRes->GetHeight(x + d[0], y + d[1]);
                same = same || other == height;
                differs = differs || std::abs(other - height) > 100;
            }
            if (differs && !same)
                m_grid->SetFlags(x, y, CGrid::Steep);
        }
}

// Turns the Steep mark into real blocking. DetectSlopes has to have run before it, in this pass or
// an earlier one whose flags were kept.
void CGLELandscape::SteepToBlocked(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            // Where water does not block, a steep bed under it does not block either.
            if (m_waterBlocks == 0 && IsBelowWater(x, y))
                continue;
            const uint8_t cell = m_grid->Get(x, y);
            if (!m_grid->IsOnGrid(x, y) || (cell & CGrid::ForcedWalkable) != 0 || (cell & CGrid::Steep) == 0)
                continue;
            // The same order as in SetCellBlocking: tiling first, flag second.
            if (m_tiling->IsReady())
                m_tiling->OnCellBlocked(x, y);
            m_grid->SetFlags(x, y, CGrid::Blocked);
        }
}

void CGLELandscape::ApplyWaterBlocking(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            if (IsBelowWater(x, y))
                SetCellBlocking(x, y, CGrid::Blocked);
}

// Adds blocking but takes none away, so callers that want blocking gone free the cells first.
// Slopes have to be found before they are turned into blocking. The upper bounds are exclusive.
void CGLELandscape::UpdateTerrainBlocking(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool withSlopes) {
    ClipToMap(x0, y0, x1, y1);
    ApplyTypeBlocking(x0, y0, x1, y1);
    if (withSlopes)
        DetectSlopes(x0, y0, x1, y1);
    SteepToBlocked(x0, y0, x1, y1);
    if (m_waterBlocks != 0)
        ApplyWaterBlocking(x0, y0, x1, y1);
}

void CGLELandscape::UpdateTerrainBlockingAround(int32_t x, int32_t y, int32_t r, bool withSlopes) {
    UpdateTerrainBlocking(std::max(x - r, 0), std::max(y - r, 0), std::min(x + r, CellsX() - 1),
                          std::min(y + r, CellsY() - 1), withSlopes);
}

void CGLELandscape::UpdateBlockingAround(const C2DVector& pos, float radius) {
    const int32_t x = CellNearest(pos.x);
    const int32_t y = CellNearest(pos.y);
    if (!IsInWorld(pos) || !m_grid->IsOnGrid(x, y))
        return;
    const float cells = std::floor(radius * 0.01f + 0.5f);
    // 3000 units give 30 cells. Negative and NaN radii give 0, and the cap keeps the sums with x
    // and y from overflowing.
    const int32_t r = cells > 1.0e6f ? 1000000 : (cells > 0.0f ? static_cast<int32_t>(cells) : 0);
    // Slopes depend on heights alone, so the Steep flags already there are used again.
    UpdateTerrainBlockingAround(x, y, r, false);
    // The entities come after the terrain and put back their own blocking, which the caller may
    // have cleared along with the terrain's.
    m_entities->ReapplyBlockingAround(pos, radius);
}

void CGLELandscape::ResetTerrainBlocking(bool keepSlopes) {
    uint8_t* cells = m_grid->GetCells();
    const size_t count = static_cast<size_t>(m_grid->GetSize()) * m_grid->GetSize();
    // With the slopes kept, Steep is the one flag that survives, which saves the DetectSlopes pass
    // below. All other flags go, including forced-walkable and the blocking of entities.
    const uint8_t kept = keepSlopes ? CGrid::Steep : 0;
    for (size_t i = 0; i < count; ++i)
        cells[i] &= kept;
    // The old tiles describe cells that have just been wiped, so the tiling starts afresh before
    // new blocking is set.
    InitTiling();
    const int32_t x1 = CellsX() - 1;
    const int32_t y1 = CellsY() - 1;
    ApplyTypeBlocking(0, 0, x1, y1);
    if (!keepSlopes)
        DetectSlopes(0, 0, x1, y1);
    SteepToBlocked(0, 0, x1, y1);
}

void CGLELandscape::RebuildBlocking(bool keepSlopes) {
    // The order is terrain, entities, tiling: the entities' blocking would be wiped by the reset,
    // and the tiles have to be built from the finished flags.
    ResetTerrainBlocking(keepSlopes);
    m_entities->ReapplyAllBlocking();
    BuildTiling();
}

void CGLELandscape::BuildTiling() {
    std::fill(m_tileGrid.begin(), m_tileGrid.end(), 0);
    m_tiling->Build(m_tileGrid.data());
    // The tiling holds a raw pointer to the cells, so the grid is told that they may have changed
    // without its own setters.
    m_grid->NoteWritten();
}

void CGLELandscape::SetWaterBlocks(bool waterBlocks) {
    const uint8_t flag = waterBlocks ? 1 : 0;
    // An unchanged flag returns early, which spares a rebuild of the whole map.
    if (flag == m_waterBlocks)
        return;
    m_waterBlocks = flag;
    // Heights have not changed, so the slopes found before stay valid.
    RebuildBlocking(true);
}

void CGLELandscape::FreeCell(int32_t x, int32_t y, uint8_t bits) {
    // The outermost ring of the grid keeps its flags: with a side of 128, cells 1 to 126 can be
    // freed.
    const int32_t last = static_cast<int32_t>(m_grid->GetSize()) - 1;
    if (x < 1 || y < 1 || x >= last || y >= last)
        return;
    if (m_tiling->IsReady())
        m_tiling->OnCellFreed(x, y);
    m_grid->ClearFlags(x, y, bits);
}

void CGLELandscape::ResetLowResCellBlocking(int32_t cx, int32_t cy) {
    // Coarse cell 2 covers the nodes 8 to 11.
    for (int32_t y = 4 * cy; y < 4 * cy + 4; ++y)
        for (int32_t x = 4 * cx; x < 4 * cx + 4; ++x)
            FreeCell(x, y, CGrid::Blocked | CGrid::Bit4);
}

// Wipes the flags of an area and derives them again; to is exclusive. Steep goes as well, so the
// slopes are found anew from the present heights.
void CGLELandscape::ResetAreaBlocking(const CIntPosition& from, const CIntPosition& to) {
    const int32_t x0 = std::max(from.x, 0);
    const int32_t y0 = std::max(from.y, 0);
    const int32_t x1 = std::min(to.x, static_cast<int32_t>(m_grid->GetSize()));
    const int32_t y1 = std::min(to.y, static_cast<int32_t>(m_grid->GetSize()));
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            FreeCell(x, y, CGrid::Blocked | CGrid::Bit4 | CGrid::Steep);
    // The wipe took the entities' blocking along with the terrain's, so both are put back, terrain
    // first.
    UpdateTerrainBlocking(from.x, from.y, to.x, to.y, true);
    // Access categories 1 to 6.
    m_entities->ReapplyBlockingInRegions(from.x, from.y, to.x, to.y, 126);
}

void CGLELandscape::FlattenArea(const C2DVector& pos, const C2DVector& cornerA, const C2DVector& cornerB,
                                float angle) {
    // 64 bits, as heights go up to 65535 and 40000 such cells already pass the range of a signed
    // 32-bit sum.
    int64_t sum = 0;
    int64_t count = 0;
    int32_t minX = INT32_MAX;
    int32_t minY = INT32_MAX;
    int32_t maxX = INT32_MIN;
    int32_t maxY = INT32_MIN;
    const CGridAreaWalker walker = RectWalker(pos, cornerA, cornerB, angle);
    ForEachCell(walker, [&](int32_t x, int32_t y) {
        if (!IsOnMap(x, y))
            return;
        sum += m_hiRes->GetHeight(x, y);
        ++count;
    });
    // An area wholly off the map changes nothing and must not reach the division.
    if (count == 0)
        return;
    const uint16_t mean = static_cast<uint16_t>(sum / count);
    // A second walk, because the mean has to be known before the first height is overwritten. The
    // bounds also take in cells off the map; ClipToMap cuts them back.
    ForEachCell(walker, [&](int32_t x, int32_t y) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        if (IsOnMap(x, y))
            m_hiRes->SetHeight(x, y, mean);
    });
    // Five cells of margin on every side. The upper bounds are exclusive, hence the 6: a highest
    // cell of 20 gives 26, so 25 is the last one.
    int32_t x0 = minX - 5;
    int32_t y0 = minY - 5;
    int32_t x1 = maxX + 6;
    int32_t y1 = maxY + 6;
    ClipToMap(x0, y0, x1, y1);
    SteepToBlocked(x0, y0, x1, y1);
}

void CGLELandscape::PaintTerrainType(const C2DVector& pos, const C2DVector& cornerA, const C2DVector& cornerB,
                                     uint8_t type, float angle) {
    const C2DVector lo = cornerA.Min(cornerB);
    const C2DVector hi = cornerA.Max(cornerB);
    const auto limit = [](int32_t v) { return std::clamp(v, -MaxRectCells, MaxRectCells); };
    const int32_t x0 = limit(CellDown(lo.x));
    const int32_t y0 = limit(CellDown(lo.y));
    const int32_t x1 = limit(CellUp(hi.x));
    const int32_t y1 = limit(CellUp(hi.y));
    const int32_t px = CellNearest(pos.x);
    const int32_t py = CellNearest(pos.y);
    // The walker is based at (0, 0), so x and y are offsets that can be compared with the corners;
    // the real base is added afterwards.
    ForEachCell(CGridAreaWalker(0, 0, x0, y0, x1, y1, RadiansToAngle256(angle)), [&](int32_t x, int32_t y) {
        // The corner cells are left unpainted, which rounds the shape off a little.
        const bool corner = (x == x0 || x == x1) && (y == y0 || y == y1);
        const int32_t cellX = x + px;
        const int32_t cellY = y + py;
        // Negative cells are dropped before the division: -3 / 4 is 0, so they would otherwise
        // paint the first coarse cell.
        if (corner || cellX < 0 || cellY < 0)
            return;
        if (m_lowRes->IsOnLowRes(cellX / 4, cellY / 4))
            m_lowRes->SetTerrainType(cellX / 4, cellY / 4, type);
    });
}

void CGLELandscape::OnTerrainTypeChanged(int32_t cx, int32_t cy, uint8_t oldType, uint8_t newType) {
    const bool newBlocks = TerrainBlocks(newType);
    // A change between two blocking types, or two that do not block, leaves the flags as they are.
    if (TerrainBlocks(oldType) == newBlocks)
        return;
    // The update below only adds blocking, so what the old type blocked has to be freed first.
    if (!newBlocks)
        ResetLowResCellBlocking(cx, cy);
    // The radius reaches 30 cells, far past the changed 4 by 4 block, so blocking by entities that
    // was freed with it is put back too. Coarse cell 2 has its first node at 800.
    UpdateBlockingAround({WorldOf(4 * cx), WorldOf(4 * cy)}, 3000.0f);
}

}  // namespace EGL
