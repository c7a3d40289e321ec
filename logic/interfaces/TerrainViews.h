#pragma once

#include <cstddef>
#include <cstdint>

namespace EGL {

// Read-only views of the terrain grids, for loops that read a grid node by
// node without a call per node: a pointer to the grid's storage and its
// sizes. A view holds while its grid is neither replaced nor read anew; take
// a fresh one for each pass. A view without storage is empty (no grid, or a
// grid without nodes) and must not be read. Accessors do not test bounds,
// as the grids' own do not.

// The high-resolution node heights: SizeX x SizeY nodes with one border node
// on every side, node (x, y) for -1 <= x <= SizeX, -1 <= y <= SizeY.
struct STerrainHeightsView {
    const uint16_t* nodes = nullptr;
    uint32_t sizeX = 0;
    uint32_t sizeY = 0;
    uint32_t totalSizeX = 0;

    bool IsEmpty() const { return nodes == nullptr; }
    uint16_t GetHeight(int32_t x, int32_t y) const { return nodes[Index(x, y)]; }
    bool IsOnHiRes(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && static_cast<uint32_t>(x) < sizeX && static_cast<uint32_t>(y) < sizeY;
    }

private:
    size_t Index(int32_t x, int32_t y) const {
        return static_cast<size_t>(y + 1) * totalSizeX + static_cast<size_t>(x + 1);
    }
};

// The low-resolution cells (one per 4 x 4 high-resolution cells), bordered
// like the heights. Cell word: bits 0-7 terrain type, 8-13 water type, 14-29
// water level.
struct STerrainLowResView {
    const uint32_t* cells = nullptr;
    uint32_t sizeX = 0;
    uint32_t sizeY = 0;
    uint32_t totalSizeX = 0;

    static uint8_t TerrainTypeOf(uint32_t cell) { return static_cast<uint8_t>(cell); }
    static uint8_t WaterTypeOf(uint32_t cell) { return (cell >> 8) & 0x3F; }
    static uint16_t WaterLevelOf(uint32_t cell) { return static_cast<uint16_t>(cell >> 14); }

    bool IsEmpty() const { return cells == nullptr; }
    // The index of cell (cx, cy) in the bordered layout.
    size_t Index(int32_t cx, int32_t cy) const {
        return static_cast<size_t>(cy + 1) * totalSizeX + static_cast<size_t>(cx + 1);
    }
    uint32_t GetCell(int32_t cx, int32_t cy) const { return cells[Index(cx, cy)]; }
    uint8_t GetTerrainType(int32_t cx, int32_t cy) const { return TerrainTypeOf(GetCell(cx, cy)); }
    uint8_t GetWaterType(int32_t cx, int32_t cy) const { return WaterTypeOf(GetCell(cx, cy)); }
    uint16_t GetWaterLevel(int32_t cx, int32_t cy) const { return WaterLevelOf(GetCell(cx, cy)); }
    bool IsOnLowRes(int32_t cx, int32_t cy) const {
        return cx >= 0 && cy >= 0 && static_cast<uint32_t>(cx) < sizeX && static_cast<uint32_t>(cy) < sizeY;
    }
};

// The vertex colours: a square of SizeX x SizeY words, node (x, y) for x and
// y from -1 to SizeX - 2 (SizeY - 2). An empty view answers neutral grey.
struct SVertexColorsView {
    static constexpr uint32_t Neutral = 0x80808080;

    const uint32_t* colors = nullptr;
    uint32_t sizeX = 0;
    uint32_t sizeY = 0;

    bool IsEmpty() const { return colors == nullptr; }
    // Neutral grey outside the grid.
    uint32_t GetColor(int32_t x, int32_t y) const {
        if (static_cast<uint32_t>(x + 1) >= sizeX || static_cast<uint32_t>(y + 1) >= sizeY)
            return Neutral;
        return colors[static_cast<size_t>(y + 1) * sizeX + static_cast<size_t>(x + 1)];
    }
};

// The blocking grid: one byte per cell of a square Size x Size grid.
struct SBlockingView {
    static constexpr uint8_t Blocked = 1;
    static constexpr uint8_t ForcedWalkable = 2;
    static constexpr uint8_t Bit4 = 4;
    static constexpr uint8_t Steep = 8;

    const uint8_t* cells = nullptr;
    uint32_t size = 0;

    bool IsEmpty() const { return cells == nullptr; }
    bool IsOnGrid(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && static_cast<uint32_t>(x) < size && static_cast<uint32_t>(y) < size;
    }
    // The cell's byte; 0 off the grid.
    uint8_t Get(int32_t x, int32_t y) const {
        return IsOnGrid(x, y) ? cells[static_cast<size_t>(y) * size + static_cast<size_t>(x)] : 0;
    }
};

}  // namespace EGL
