#pragma once

#include <cstdint>
#include <memory>

namespace EGL {

class CGLELandscape;

// What the landscape needs of the tiling, which cuts the walkable cells into
// tiles and connected sectors and keeps them up to date cell by cell. The
// landscape owns one and calls Init whenever it makes a grid or resets its
// blocking, Build or Rebuild once its blocking is complete, and, only while
// IsReady answers true, OnCellBlocked before it sets bit 1, OnCellFreed
// before it clears bit 1 and OnCellChanged after it clears bit 2. Cells are
// grid cells; the tiling may itself set or clear bit 1 of the cells it is told of.
class ITiling {
public:
    virtual ~ITiling() = default;
    // Marks off cells and the border blocked, then builds tiles and sectors.
    virtual void Build(uint16_t* tileGrid) = 0;
    // Builds tiles and sectors from the blocking as it is.
    virtual void Rebuild(uint16_t* tileGrid) = 0;
    // Takes the row stride (the grid's Size) and the grids; not ready afterwards.
    virtual void Init(uint32_t width, uint32_t unused, uint8_t* blockingGrid, CGLELandscape* landscape) = 0;
    virtual void Reset() = 0;
    virtual void OnCellBlocked(int32_t x, int32_t y) = 0;
    virtual void OnCellFreed(int32_t x, int32_t y) = 0;
    virtual void OnCellChanged(int32_t x, int32_t y) = 0;
    // The sector's cell count; 0 for an unknown sector.
    virtual int GetSectorSize(uint32_t sector) const = 0;
    // The sector of a tile number; 0 for none.
    virtual uint32_t GetTileSector(uint16_t tile) const = 0;
    virtual bool IsReady() const = 0;
};

// Makes the tiling a new landscape owns.
using TilingFactory = std::unique_ptr<ITiling> (*)();

// The factory landscapes use from now on (tests put a fake in); null restores CTiling.
void SetTilingFactory(TilingFactory factory);
// A tiling from the factory set, else a CTiling.
std::unique_ptr<ITiling> CreateTiling();

}  // namespace EGL
