#pragma once

#include "logic/engine/FreeLineNote.h"
#include "logic/engine/LandscapeBase.h"
#include "logic/engine/LandscapeEntities.h"
#include "logic/engine/TerrainLowRes.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QN {
class IFormatter;
class IStream;
}

namespace EGL {

class CGLETerrainHiRes;
class CGLETerrainLowRes;
class CTerrainVertexColors;
class IGridPositionPredicate;

// The logic record of a terrain type the landscape reads. The world's
// terrain-type word points to 256 of them, one per type id.
struct CTerrainTypeLogicProps {
    uint8_t blocksWalking = 0;
    // Has the same effect when terrain is painted under entities (editing).
    uint8_t blocksUnderEntities = 0;
};

inline constexpr int TerrainTypeCount = 256;
inline constexpr int WaterTypeCount = 64;

// The per-type bytes the landscape derives blocking from; null tables mean
// no type blocks and no water is walkable. Not owned.
struct CLandscapeTypeBytes {
    const CTerrainTypeLogicProps* terrainTypes = nullptr;  // TerrainTypeCount records
    const uint8_t* waterWalkable = nullptr;                 // WaterTypeCount bytes
};

// The landscape's process-wide extents: cells on the map (the high-resolution
// node counts) and the low-resolution extents; -1 while there is no landscape.
struct CLandscapeExtents {
    int32_t cellsX = -1;
    int32_t cellsY = -1;
    int32_t lowResX = -1;
    int32_t lowResY = -1;
};
const CLandscapeExtents& GetLandscapeExtents();

// The engine logic's model of the ground: which cells can be walked, which
// are under water, how high the ground is and which sector a cell belongs
// to. One grid cell is 100 world units; cell (x, y) has its world point at
// (100x, 100y). World to cell rounds to the nearest cell unless a method says
// otherwise. Blocking bits are those of CGrid. Cells off the grid count as
// blocked in every test and are skipped by every write. Positions far off
// the map are clamped before they become cells, and rectangles to at most
// MaxRectCells cells from their base, so no input makes unbounded work.
// Logic thread only; there is one landscape at a time.
class CGLELandscape final : public CLandscapeBase, private ITerrainTypeListener {
public:
    static constexpr int32_t MaxRectCells = 1024;
    static constexpr int32_t MaxBlockedPoints = 64;
    static constexpr int32_t FindFreePositionRings = 50;

    // An empty map of sizeX x sizeY nodes (1 ... TerrainMaxNodes each; callers check IsValidSize).
    CGLELandscape(uint32_t sizeX, uint32_t sizeY);
    ~CGLELandscape() override;

    static bool IsValidSize(int32_t sizeX, int32_t sizeY);
    // A landscape read from a saved game's "Landscape.bin" stream, with its
    // tiling rebuilt and new vertex colours; null (logged with the stream's
    // name) when the data is damaged or does not fit together.
    static std::unique_ptr<CGLELandscape> LoadSaved(QN::IStream& stream);

    // Takes a map's terrains: new grid, tile grid, tiling and vertex colours.
    // False (logged, nothing changed) when the grids are inconsistent or the
    // low-resolution grid does not cover the high-resolution one.
    bool SetTerrain(std::unique_ptr<CGLETerrainHiRes> hiRes, std::unique_ptr<CGLETerrainLowRes> lowRes);

    // The nested blocks "GLELandscape", "EGL::LandscapeBase", "CGrid", the
    // water flag and both terrains.
    void Save(QN::IFormatter& formatter) const override;
    void SaveToStream(QN::IStream& stream) const;

    void SetTypeBytes(const CLandscapeTypeBytes& bytes) { m_types = bytes; }
    // Null restores the entity side that knows no entities. Not owned.
    void SetEntities(ILandscapeEntities* entities);

    // World extent and positions.
    C2DVector GetWorldSize() const;
    bool IsInWorld(const C2DVector& pos) const;
    void ClampToWorld(C2DVector& pos, float margin) const;
    CIntPosition ToCellNearest(const C2DVector& pos) const;

    // Queries.
    bool IsPositionBlocked(const C2DVector& pos, uint8_t mask) const;
    uint16_t GetTileIndex(int32_t x, int32_t y) const;
    uint16_t GetTileIndexPacked(uint32_t packed) const;
    uint16_t GetTileIndexAt(const C2DVector& pos) const;
    uint32_t GetSectorAt(const C2DVector& pos) const;
    // Bit 2 clear and the height below the cell's water level; false off the terrain.
    bool IsBelowWater(int32_t x, int32_t y) const;
    // False when no node lies below the highest water level, so that no cell
    // is below water (true says nothing).
    bool MayHaveCellBelowWater() const;
    bool IsAreaBelowWater(const C2DVector& pos, const C2DVector& cornerA, const C2DVector& cornerB,
                          float angle) const;
    bool IsBit2Set(int32_t x, int32_t y) const;
    // A cell the tiling never tiles and marks blocked at a build: while water
    // blocks, one off the terrain or under water; otherwise one under water
    // whose water type is not walkable.
    bool IsOffCell(int32_t x, int32_t y) const;
    bool IsWaterOrBit2(int32_t x, int32_t y) const;
    bool IsAnyWaterInRange(const C2DVector& posA, const C2DVector& posB) const;
    // The height of the nearest node; positions off the map read the nearest border node.
    uint16_t GetTerrainHeightAt(const C2DVector& pos) const;
    // The nearest cell is blocked for walking and under water (where units drown).
    bool IsBlockedUnderWater(const C2DVector& pos) const;
    // The placement test of an entity type (false without logic props).
    bool IsEntityTypePlaceable(uint32_t entityType, const C2DVector& pos, float angle, uint8_t mask) const;
    // The same test from the type's blocking.
    bool IsPlaceable(const C2DVector& pos, float angle, uint8_t mask, int32_t numBlockedPoints,
                     const std::vector<CLandscapeRect>& blockingArea) const;
    // The n x n cell points an entity of "NumBlockedPoints" n blocks around pos
    // (n up to MaxBlockedPoints).
    std::vector<C2DVector> GetBlockedPoints(const C2DVector& pos, int32_t numBlockedPoints) const;
    C2DVector SnapToGrid(int32_t size, const C2DVector& pos) const;
    C2DVector SnapAndClamp(int32_t size, const C2DVector& pos, float radius) const;
    // Moves `to` back to the last of ten steps from `from` that is in the world and walkable.
    void GetLastFreePositionOnLine(const C2DVector& from, C2DVector& to) const;
    // The same, answered from the note while the ends and the grid are those it
    // was found for; otherwise found and noted.
    void GetLastFreePositionOnLine(const C2DVector& from, C2DVector& to, CFreeLineNote& note) const;

    // Free positions (world points of cells), searched on rings around pos.
    C2DVector FindFreePosition(const C2DVector& pos, uint8_t mask, const CGLEEntity* exceptEntity) const;
    bool FindFreePositionNear(const C2DVector& pos, float radius, IGridPositionPredicate& predicate,
                              C2DVector& out) const;
    C2DVector FindFreePositionMasked(const C2DVector& pos, float radius, uint8_t mask) const;

    // Blocking changes.
    void SetCellBlocking(int32_t x, int32_t y, uint8_t mask);
    void SetCellBlockingAt(const C2DVector& pos, uint8_t mask);
    void ClearCellBlockingAt(const C2DVector& pos, uint8_t mask);
    void SetBlockingRect(const C2DVector& pos, const C2DVector& cornerA, const C2DVector& cornerB, float angle,
                         uint8_t mask);
    void SetBlockingRects(const C2DVector& pos, const std::vector<CLandscapeRect>& rects, float angle, uint8_t mask);
    void ClearBlockingRect(const C2DVector& pos, const C2DVector& cornerA, const C2DVector& cornerB, float angle,
                           uint8_t mask);
    void ClearBlockingRects(const C2DVector& pos, const std::vector<CLandscapeRect>& rects, float angle,
                            uint8_t mask);
    bool IsRectBlocked(const C2DVector& pos, const C2DVector& cornerA, const C2DVector& cornerB, float angle,
                       uint8_t mask) const;
    bool IsAnyRectBlocked(const C2DVector& pos, const std::vector<CLandscapeRect>& rects, float angle,
                          uint8_t mask) const;

    // Terrain-derived blocking over cells [x0, x1) x [y0, y1): terrain types,
    // slopes (when asked), steep cells to blocked, water.
    void UpdateTerrainBlocking(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool withSlopes);
    void UpdateTerrainBlockingAround(int32_t x, int32_t y, int32_t r, bool withSlopes);
    // Terrain blocking in radius (world units) around pos, then the entities there re-apply theirs.
    void UpdateBlockingAround(const C2DVector& pos, float radius);
    void ResetTerrainBlocking(bool keepSlopes);
    void RebuildBlocking(bool keepSlopes);
    // Zeroes the tile grid and has the tiling build it from the blocking.
    void BuildTiling();
    void SetWaterBlocks(bool waterBlocks);
    bool GetWaterBlocks() const { return m_waterBlocks != 0; }
    void ResetLowResCellBlocking(int32_t cx, int32_t cy);
    void ResetAreaBlocking(const CIntPosition& from, const CIntPosition& to);
    // Sets the covered nodes to their mean height and re-derives steep blocking around.
    void FlattenArea(const C2DVector& pos, const C2DVector& cornerA, const C2DVector& cornerB, float angle);
    void PaintTerrainType(const C2DVector& pos, const C2DVector& cornerA, const C2DVector& cornerB, uint8_t type,
                          float angle);

    CGLETerrainHiRes& GetTerrainHiRes() { return *m_hiRes; }
    const CGLETerrainHiRes& GetTerrainHiRes() const { return *m_hiRes; }
    CGLETerrainLowRes& GetTerrainLowRes() { return *m_lowRes; }
    const CGLETerrainLowRes& GetTerrainLowRes() const { return *m_lowRes; }
    CTerrainVertexColors& GetVertexColors() { return *m_vertexColors; }

private:
    CGLELandscape();
    void Load(QN::IFormatter& formatter, uint32_t maxGridSize) override;
    void OnTerrainTypeChanged(int32_t cx, int32_t cy, uint8_t oldType, uint8_t newType) override;
    void SetExtents();
    bool TerrainBlocks(uint8_t type) const;
    bool WaterWalkable(uint8_t type) const;
    bool IsOnMap(int32_t x, int32_t y) const;
    int32_t CellsX() const;
    int32_t CellsY() const;
    void ClipToMap(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) const;
    void ApplyTypeBlocking(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void DetectSlopes(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void SteepToBlocked(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void ApplyWaterBlocking(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void FreeCell(int32_t x, int32_t y, uint8_t bits);
    void InitTiling();

    std::unique_ptr<CGLETerrainHiRes> m_hiRes;
    std::unique_ptr<CGLETerrainLowRes> m_lowRes;
    std::unique_ptr<CTerrainVertexColors> m_vertexColors;
    uint8_t m_waterBlocks = 1;
    // Only a landscape that set the extents clears them (a failed load must not).
    bool m_setExtents = false;
    CLandscapeTypeBytes m_types;
    ILandscapeEntities* m_entities;
};

}  // namespace EGL
