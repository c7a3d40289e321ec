#pragma once

#include <cstddef>
#include <cstdint>

namespace EGL {

// A read-only view of a grid of one bit per cell: rows of `sizeXEx` cells
// (a multiple of 32) in whole 32-bit words, cells least significant first.
// It points into the grid's storage and holds while the grid is neither
// resized nor destroyed. Every read is bounded by the words present; an
// empty view answers 0 everywhere.
struct CBitGridView {
    const uint32_t* words = nullptr;
    size_t wordCount = 0;
    uint32_t sizeX = 0;
    uint32_t sizeY = 0;
    uint32_t sizeXEx = 0;

    // The cell's bit; false outside the grid.
    bool Get(uint32_t x, uint32_t y) const {
        if (x >= sizeX || y >= sizeY)
            return false;
        const uint64_t index = (static_cast<uint64_t>(y) * sizeXEx + x) / 32;
        return index < wordCount && ((words[index] >> (x % 32)) & 1u) != 0;
    }
    // Eight cells of row y from byte `column` of the row; 0 beyond it.
    uint8_t RowByte(int32_t y, int32_t column) const {
        if (y < 0 || column < 0 || static_cast<uint32_t>(y) >= sizeY)
            return 0;
        const uint32_t rowBytes = sizeXEx / 8;
        if (static_cast<uint32_t>(column) >= rowBytes)
            return 0;
        const size_t byte = static_cast<size_t>(y) * rowBytes + static_cast<size_t>(column);
        if (byte / 4 >= wordCount)
            return 0;
        return static_cast<uint8_t>(words[byte / 4] >> (8 * (byte % 4)));
    }
};

}  // namespace EGL
