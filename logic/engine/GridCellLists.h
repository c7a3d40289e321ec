#pragma once

#include "logic/interfaces/C2DVector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace EGL {

class CGLEEntity;

// Entities filed by the map cell (100 x 100 world units) of their position,
// with the region they are filed in: one singly linked list per cell over a
// pool of entries, so that a path search reads the units standing on a cell
// without walking a region. The region lists keep it in step with their
// person units. Order inside a cell is not meaningful.
class CGridCellLists {
public:
    static constexpr int32_t None = -1;

    struct CEntry {
        CGLEEntity* entity;
        int32_t next;
        int32_t cell;  // None when the position lies off the cells
        int16_t regionColumn;
        int16_t regionRow;
        // The entity's id and player, which stay while it is filed, and its
        // answer to HasLeftStartPosition, kept in step by Refresh: a path
        // search reads them without reading the entity.
        uint32_t id;
        int32_t player;
        bool hasLeft;
    };

    // A cell's list: its first entry, and how many of its entries have not
    // left their turn start, side by side so that a search reads both at once.
    struct CHead {
        int32_t first;
        int32_t standing;
    };

    // floor(v / 100), as the searches compute a position's cell.
    static int32_t CellOf(float v);

    // Empties the lists and sizes them to the cells.
    void Reset(int32_t cellsX, int32_t cellsY);
    void Insert(CGLEEntity& entity, int32_t regionColumn, int32_t regionRow);
    // The entity as filed from its position `at`. False when absent.
    bool Remove(const CGLEEntity& entity, const C2DVector& at);
    // The entity's position changed from `from`; its region stayed.
    void Move(CGLEEntity& entity, const C2DVector& from);
    // After a change to what the entity's HasLeftStartPosition reads besides
    // its position (turn start, movement behaviour, suspension).
    void Refresh(const CGLEEntity& entity);

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // The first entry of a cell; None off the cells or when empty.
    int32_t First(int32_t x, int32_t y) const {
        const int32_t cell = Index(x, y);
        return cell == None ? None : m_heads[static_cast<size_t>(cell)].first;
    }
    // The heads of a block of cells read many times over, such as a path
    // search's window: its cell (column, row) is the map cell (x0 + column,
    // y0 + row). Valid until the lists are reset.
    class CBlock {
    public:
        // The cell's head; an empty one off the cells.
        CHead Cell(int32_t column, int32_t row) const {
            const uint32_t x = static_cast<uint32_t>(column + m_x);
            const uint32_t y = static_cast<uint32_t>(row + m_y);
            return x < m_columns && y < m_rows ? m_heads[y * m_columns + x] : CHead{None, 0};
        }
        // As the lists' First.
        int32_t First(int32_t column, int32_t row) const { return Cell(column, row).first; }

    private:
        friend class CGridCellLists;
        const CHead* m_heads = nullptr;
        // Where the block's cell (0, 0) falls in the heads, which run from cell -1.
        int32_t m_x = 0;
        int32_t m_y = 0;
        uint32_t m_columns = 0;
        uint32_t m_rows = 0;
    };
    CBlock Block(int32_t x0, int32_t y0) const {
        CBlock block;
        if (m_width > 0) {
            block.m_heads = m_heads.data();
            block.m_x = x0 + 1;
            block.m_y = y0 + 1;
            block.m_columns = static_cast<uint32_t>(m_width + 1);
            block.m_rows = static_cast<uint32_t>(m_height + 1);
        }
        return block;
    }
    // One bit per cell of the row y, from cell x: bit i is set when cell
    // (x + i, y) has entries that have not left their turn start. 0 for
    // cells off the lists.
    uint64_t OccupiedRun(int32_t x, int32_t y) const {
        if (m_width <= 0 || y < -1 || y >= m_height)
            return 0;
        const uint64_t* row = &m_occupied[static_cast<size_t>((y + 1) * m_rowWords)];
        // Bits past the last cell of a row are never set.
        const int32_t column = x + 1;
        if (column <= -64 || column >= m_rowWords * 64)
            return 0;
        if (column < 0)
            return row[0] << -column;
        const int32_t word = column / 64;
        const int32_t shift = column % 64;
        uint64_t run = row[word] >> shift;
        if (shift != 0 && word + 1 < m_rowWords)
            run |= row[word + 1] << (64 - shift);
        return run;
    }
    const CEntry& At(int32_t entry) const { return m_entries[static_cast<size_t>(entry)]; }
    // Entry indices stay below this; an entry keeps its index while its entity stays filed.
    int32_t GetEntryLimit() const { return static_cast<int32_t>(m_entries.size()); }
    int32_t GetCount() const { return m_count; }

private:
    // The cells run from -1 (a position a rounding step below 0) to the size.
    int32_t Index(int32_t x, int32_t y) const {
        return m_width > 0 && x >= -1 && y >= -1 && x < m_width && y < m_height ? (y + 1) * (m_width + 1) + x + 1 : None;
    }
    int32_t CellIndexAt(const C2DVector& position) const;
    // Files the entry on the cell's list, counted there with its hasLeft.
    void Link(int32_t entry, int32_t cell);
    // Sets the entry's hasLeft, its cell's count in step.
    void SetHasLeft(CEntry& e, bool hasLeft) {
        if (e.hasLeft != hasLeft && e.cell != None) {
            m_heads[static_cast<size_t>(e.cell)].standing += hasLeft ? -1 : 1;
            MarkOccupied(e.cell);
        }
        e.hasLeft = hasLeft;
    }
    // Keeps the cell's bit in m_occupied in step with its count.
    void MarkOccupied(int32_t cell);
    // Unlinks the entity's entry, looked for first in the cell, and takes it
    // off the cell's count; its index or None.
    int32_t Unlink(const CGLEEntity& entity, int32_t cell);
    // The entry a moving entity keeps for itself, when it is still the
    // entity's and was filed from `at`: its cell is then the cell of `at`.
    // None otherwise.
    int32_t KnownEntry(const CGLEEntity& entity, const C2DVector& at) const;
    // Lets a moving entity keep its entry, filed from its position.
    void Remember(CGLEEntity& entity, int32_t entry);
    // Refreshes the entity's entry when it is on the cell's list.
    void RefreshInCell(const CGLEEntity& entity, int32_t cell);

    std::vector<CHead> m_heads;
    // A bit per cell, rows and columns as the heads, set while the cell has
    // entries that have not left their turn start: a search reads a row of
    // 64 cells in one or two words, and passes cells of walking units.
    std::vector<uint64_t> m_occupied;
    int32_t m_rowWords = 0;
    std::vector<CEntry> m_entries;
    int32_t m_free = None;
    int32_t m_count = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

}  // namespace EGL
