#pragma once

#include "logic/engine/LandscapeTiling.h"

#include <cstdint>

namespace EGL {

// A tile: one 8-connected patch of walkable land inside a 16 x 16 block.
struct CTileRecord {
    static constexpr uint32_t CountShift = 13;
    static constexpr uint32_t CountMask = 0x1FFu << CountShift;
    static constexpr uint32_t ParityMask = 3u << 22;
    static constexpr uint32_t Land = 1u << 28;
    static constexpr uint32_t Water = 1u << 29;
    static constexpr uint32_t NoSector = 1u << 26;
    static constexpr uint32_t KindMask = 0x3C000000;
    static constexpr uint32_t DoubleCost = 1u << 30;
    static constexpr uint32_t Free = 0xFFFFFFFF;

    uint32_t flags;
    uint32_t sector;  // in a free record: the next free record
    uint32_t centre;  // packed cell (y << 16 | x)
    uint16_t prevInBlock;
    uint16_t nextInBlock;
    uint32_t links;  // slot of the link list in the pool; NoLinks for none

    bool InUse() const { return flags < 0xFFFFFFFD; }
    uint32_t Count() const { return (flags & CountMask) >> CountShift; }
};

// The one tiling of the program. Tiles, links and sectors are process-wide
// static data; the object that was initialised last owns them and is the
// only one that answers ready. Tile numbers 2..32766 are usable; a tile's
// links list every tile touching it (8-connected, across block borders), and
// tiles joined over links share a sector, whose size is kept in cells on
// every change. Readers (the path searches) use the static accessors.
class CTiling final : public ITiling {
public:
    static constexpr uint32_t MaxTiles = 32768;
    static constexpr uint16_t FirstTile = 2;
    static constexpr uint16_t LastTile = 32766;
    static constexpr uint32_t MaxSectors = 32768;
    static constexpr uint32_t MaxWidth = 1024;
    static constexpr uint32_t LinkPoolSlots = 0x3FFFC;
    static constexpr uint32_t NoLinks = 0xFFFFFFFF;

    CTiling() = default;
    ~CTiling() override;
    CTiling(const CTiling&) = delete;
    CTiling& operator=(const CTiling&) = delete;

    void Build(uint16_t* tileGrid) override;
    void Rebuild(uint16_t* tileGrid) override;
    // A null landscape counts every cell as land (benchmarks on bare grids).
    void Init(uint32_t width, uint32_t unused, uint8_t* blockingGrid, CGLELandscape* landscape) override;
    void Reset() override;
    // Moves up to 16 link lists down into free gaps of the pool.
    void Compact();
    void OnCellBlocked(int32_t x, int32_t y) override;
    void OnCellFreed(int32_t x, int32_t y) override;
    void OnCellChanged(int32_t x, int32_t y) override;
    bool AreBlocksLinked(int32_t bx, int32_t by, int32_t bx2, int32_t by2) const;
    int GetSectorSize(uint32_t sector) const override;
    uint32_t GetTileSector(uint16_t tile) const override;
    uint32_t GetCellCount() const;
    uint32_t GetLandCellCount() const;
    uint32_t GetNonLandCellCount() const;
    // Rows of 32-bit shape words from row y: group k (from the top nibble)
    // covers cells x + 4k .. x + 4k + 3 with bits 8, 4, 2, 1. True when no
    // covered cell is off the grid or has a blocking bit of mask.
    bool IsShapeFree(int32_t x, int32_t y, uint32_t rows, const uint32_t* shape, uint8_t mask) const;
    bool IsReady() const override;
    // Clears the tile grid, resets and builds again.
    void ClearAndBuild();

    // Readers of the live tiling (the searches); valid while IsBuilt.
    static bool IsBuilt();
    static bool IsUsable(uint32_t tile);
    static const CTileRecord& GetTile(uint16_t tile);
    static uint32_t GetLinkCount(uint16_t tile);
    static const uint16_t* GetLinks(uint16_t tile);
    // The tile of a packed cell; 0 off the grid or without a tile.
    static uint16_t TileAt(uint32_t packedCell);
    static uint32_t GetWidth();
    static const uint8_t* GetBlockingGrid();
    static CGLELandscape* GetLandscape();
    // The number of tiles in use and the slots the link lists take (tests, benchmarks).
    static uint32_t GetTilesInUse();
};

}  // namespace EGL
