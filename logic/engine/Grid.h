#pragma once

#include "logic/interfaces/TerrainViews.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace QN {
class IFormatter;
}

namespace EGL {

class IGridPositionPredicate;

// Names the cells' contents: a grid's version changes with every write to it,
// and no two grids share one. A result read from a grid holds while its
// version is the same.
struct CGridVersion {
    uint32_t grid = 0;  // 0: no grid
    uint64_t writes = 0;
    friend bool operator==(const CGridVersion&, const CGridVersion&) = default;
};

// The blocking grid: one byte per cell of a square Size x Size grid, cell
// (x, y) at y * Size + x. Bits: 1 walking blocked, 2 forced walkable (bit 1
// cannot be set while it is), 4 a further class set by callers' masks, 8 a
// steep cell. Writes to cells off the grid are dropped; tests of cells off
// the grid answer blocked. Whoever keeps the cell pointer and writes
// through it later calls NoteWritten.
class CGrid {
public:
    static constexpr uint8_t Blocked = SBlockingView::Blocked;
    static constexpr uint8_t ForcedWalkable = SBlockingView::ForcedWalkable;
    static constexpr uint8_t Bit4 = SBlockingView::Bit4;
    static constexpr uint8_t Steep = SBlockingView::Steep;

    // size x size cells, all 0.
    explicit CGrid(uint32_t size);
    // A copy would share the version of its original.
    CGrid(const CGrid&) = delete;
    CGrid& operator=(const CGrid&) = delete;

    uint32_t GetSize() const { return m_size; }
    // Taking the writable cells counts as a write: readers use a const grid.
    uint8_t* GetCells() {
        NoteWritten();
        return m_cells.data();
    }
    const uint8_t* GetCells() const { return m_cells.data(); }
    // The display's view of the cells (empty without cells).
    SBlockingView GetView() const { return {m_cells.empty() ? nullptr : m_cells.data(), m_size}; }

    bool IsOnGrid(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && static_cast<uint32_t>(x) < m_size && static_cast<uint32_t>(y) < m_size;
    }
    // Clamps into [0, Size - 1].
    void Clamp(int32_t& x, int32_t& y) const;
    // The cell's byte; 0 off the grid.
    uint8_t Get(int32_t x, int32_t y) const { return IsOnGrid(x, y) ? m_cells[Index(x, y)] : 0; }
    // True when the cell has a bit of the mask, or is off the grid.
    bool TestFlags(int32_t x, int32_t y, uint8_t mask) const {
        return !IsOnGrid(x, y) || (m_cells[Index(x, y)] & mask) != 0;
    }
    void SetFlags(int32_t x, int32_t y, uint8_t mask) {
        NoteWritten();
        if (IsOnGrid(x, y))
            m_cells[Index(x, y)] |= mask;
    }
    void ClearFlags(int32_t x, int32_t y, uint8_t mask) {
        NoteWritten();
        if (IsOnGrid(x, y))
            m_cells[Index(x, y)] &= static_cast<uint8_t>(~mask);
    }
    // All bytes 0.
    void Clear();

    CGridVersion GetVersion() const { return m_version; }
    void NoteWritten() { ++m_version.writes; }

    // True when a cell of [x - halfSize + 1, x + halfSize - 1] on both axes is
    // off the grid or blocked for the mask.
    bool IsSquareBlocked(int32_t x, int32_t y, int32_t halfSize, uint8_t mask) const;

    // The first accepted cell on rings around (x, y): the centre, then ring
    // r = 1 .. maxRings from (x - r, y + r) along +x, -y, -x, +y (8r cells).
    // False with (-1, -1) when none is accepted. Sets the predicate's grid.
    bool SpiralSearch(int32_t x, int32_t y, int32_t& outX, int32_t& outY, int32_t maxRings,
                      IGridPositionPredicate& predicate) const;
    // The same, accepting a cell whose square of halfSize is not blocked.
    bool SpiralSearchSquare(int32_t x, int32_t y, int32_t halfSize, int32_t& outX, int32_t& outY, uint8_t mask,
                            int32_t maxRings) const;

    // The block "CGrid": Size, then the bytes.
    void Save(QN::IFormatter& formatter) const;
    // Reads a grid written by Save; sizes up to maxSize. Throws
    // QN::CMessageException for a damaged block or a size above maxSize.
    void Load(QN::IFormatter& formatter, uint32_t maxSize);

private:
    size_t Index(int32_t x, int32_t y) const {
        return static_cast<size_t>(y) * m_size + static_cast<size_t>(x);
    }

    uint32_t m_size;
    std::vector<uint8_t> m_cells;
    CGridVersion m_version;
};

// Decides whether a cell is what a spiral search looks for.
class IGridPositionPredicate {
public:
    virtual ~IGridPositionPredicate() = default;
    virtual bool Test(int32_t x, int32_t y) = 0;
    void SetGrid(const CGrid* grid) { m_grid = grid; }

protected:
    const CGrid* m_grid = nullptr;
};

}  // namespace EGL
