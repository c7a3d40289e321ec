/*
 * Files entities under the 100-unit cell they stand in. Each cell heads a linked list that runs
 * through one shared entry array, and removed entries form a free list through the same next
 * field. Link and Unlink keep the lists, each cell's count of entries that have not left their
 * start position and its occupancy bit in step. A moving entity also remembers its entry and the
 * position it was filed at, which lets Move and Refresh skip the list search while both still
 * hold.
 */
#include "logic/engine/GridCellLists.h"

#include "logic/engine/MovingEntity.h"

#include <cmath>

namespace EGL {

int32_t CGridCellLists::CellOf(float v) {
    // The quotient truncated, one less where that rounded up a negative quotient.
    const float q = v / 100.0f;
    // For -250 the quotient -2.5 truncates to -2, which is larger, so the cell is -3; -200 gives
    // exactly -2 and stays.
    const int32_t t = static_cast<int32_t>(q);
    return static_cast<float>(t) > q ? t - 1 : t;
}

void CGridCellLists::Reset(int32_t cellsX, int32_t cellsY) {
    // If either count is not positive both become 0, and no cells are made.
    m_width = cellsX > 0 && cellsY > 0 ? cellsX : 0;
    m_height = m_width > 0 ? cellsY : 0;
    m_heads.assign(m_width > 0 ? static_cast<size_t>(m_width + 1) * static_cast<size_t>(m_height + 1) : 0,
                   CHead{None, 0});
    // Rounded up to whole 64-bit words: a width of 64 has 65 columns and takes 2 words per row.
    m_rowWords = m_width > 0 ? (m_width + 1 + 63) / 64 : 0;
    m_occupied.assign(static_cast<size_t>(m_rowWords) * static_cast<size_t>(m_height + 1), 0);
    // Entry numbers remembered by moving entities go stale here; KnownEntry checks the range and
    // the entity before it uses one.
    m_entries.clear();
    m_free = None;
    m_count = 0;
}

int32_t CGridCellLists::CellIndexAt(const C2DVector& position) const {
    // Far positions would overflow the conversion; they lie off the cells anyway.
    if (!(std::fabs(position.x) < 1.0e9f && std::fabs(position.y) < 1.0e9f))
        return None;
    return Index(CellOf(position.x), CellOf(position.y));
}

// The bit is set while the cell's standing count is above 0, so this must follow each change of
// the count. With width 99, cell 265 is row 2, column 65: word 2 * 2 + 1 = 5, bit 1.
void CGridCellLists::MarkOccupied(int32_t cell) {
    const int32_t row = cell / (m_width + 1);
    const int32_t column = cell % (m_width + 1);
    uint64_t& word = m_occupied[static_cast<size_t>(row * m_rowWords + column / 64)];
    const uint64_t bit = uint64_t{1} << (column % 64);
    word = m_heads[static_cast<size_t>(cell)].standing > 0 ? word | bit : word & ~bit;
}

// Puts the entry at the front of the cell's list. The entry must be in no list, and its hasLeft
// must be final, as it decides whether the entry is counted. With None it stays in the array but
// in no list.
void CGridCellLists::Link(int32_t entry, int32_t cell) {
    CEntry& e = m_entries[static_cast<size_t>(entry)];
    e.cell = cell;
    e.next = None;
    if (cell == None)
        return;
    CHead& head = m_heads[static_cast<size_t>(cell)];
    e.next = head.first;
    head.first = entry;
    head.standing += e.hasLeft ? 0 : 1;
    MarkOccupied(cell);
}

void CGridCellLists::Insert(CGLEEntity& entity, int32_t regionColumn, int32_t regionRow) {
    int32_t entry = m_free;
    if (entry == None) {
        entry = static_cast<int32_t>(m_entries.size());
        m_entries.push_back({});
    } else {
        m_free = m_entries[static_cast<size_t>(entry)].next;
    }
    // Taken only after push_back, which may move the entries.
    CEntry& e = m_entries[static_cast<size_t>(entry)];
    e.entity = &entity;
    e.id = entity.GetID();
    e.player = entity.GetPlayer();
    e.hasLeft = entity.HasLeftStartPosition();
    e.regionColumn = static_cast<int16_t>(regionColumn);
    e.regionRow = static_cast<int16_t>(regionRow);
    Link(entry, CellIndexAt(entity.GetPosition()));
    Remember(entity, entry);
    ++m_count;
}

int32_t CGridCellLists::KnownEntry(const CGLEEntity& entity, const C2DVector& at) const {
    const CMovingEntity* moving = entity.AsMovingEntity();
    if (!moving)
        return None;
    const int32_t entry = moving->GetCellEntry();
    // Equal coordinates have the same cell (a NaN equals nothing).
    const C2DVector& filedAt = moving->GetCellFiledAt();
    return entry >= 0 && entry < GetEntryLimit() && m_entries[static_cast<size_t>(entry)].entity == &entity &&
                   filedAt.x == at.x && filedAt.y == at.y
               ? entry
               : None;
}

void CGridCellLists::Remember(CGLEEntity& entity, int32_t entry) {
    if (CMovingEntity* moving = entity.AsMovingEntity())
        moving->SetCellEntry(entry, entity.GetPosition());
}

// Takes the entity's entry out of its list and answers its number, or None. The entry keeps its
// old cell and next, so the caller has to link it again or free it.
int32_t CGridCellLists::Unlink(const CGLEEntity& entity, int32_t cell) {
    if (cell != None) {
        CHead& head = m_heads[static_cast<size_t>(cell)];
        // link points at the number that leads to the entry, in the head or in the entry before,
        // so the first one needs no special case.
        for (int32_t* link = &head.first; *link != None; link = &m_entries[static_cast<size_t>(*link)].next) {
            const int32_t entry = *link;
            const CEntry& e = m_entries[static_cast<size_t>(entry)];
            if (e.entity == &entity) {
                *link = e.next;
                // Goes by the stored hasLeft, not the entity's present one, so the count loses
                // just what this entry added.
                head.standing -= e.hasLeft ? 0 : 1;
                MarkOccupied(cell);
                return entry;
            }
        }
    }
    // Off the cells, or not where the position says: looked for among all.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        CEntry& e = m_entries[i];
        if (e.entity != &entity)
            continue;
        if (e.cell != None) {
            CHead& head = m_heads[static_cast<size_t>(e.cell)];
            int32_t* link = &head.first;
            while (*link != None && *link != static_cast<int32_t>(i))
                link = &m_entries[static_cast<size_t>(*link)].next;
            if (*link != None) {
                *link = e.next;
                head.standing -= e.hasLeft ? 0 : 1;
            }
            MarkOccupied(e.cell);
        }
        return static_cast<int32_t>(i);
    }
    return None;
}

bool CGridCellLists::Remove(const CGLEEntity& entity, const C2DVector& at) {
    const int32_t entry = Unlink(entity, CellIndexAt(at));
    if (entry == None)
        return false;
    CEntry& e = m_entries[static_cast<size_t>(entry)];
    // Without its entity, the freed entry matches neither KnownEntry nor the search through all
    // entries. It is not erased, so the other entry numbers stay valid.
    e.entity = nullptr;
    e.id = 0;
    e.cell = None;
    e.next = m_free;
    m_free = entry;
    --m_count;
    return true;
}

void CGridCellLists::Move(CGLEEntity& entity, const C2DVector& from) {
    // A moving entity's own entry spares looking up its old cell and the entry.
    const int32_t known = KnownEntry(entity, from);
    const int32_t oldCell = known != None ? m_entries[static_cast<size_t>(known)].cell : CellIndexAt(from);
    const int32_t newCell = CellIndexAt(entity.GetPosition());
    // A move from x = 110 to 190 stays in column 1 and needs no relinking; 190 to 210 changes to
    // column 2. Two positions off the cells do not count as the same cell and take the longer
    // path.
    if (oldCell == newCell && oldCell != None) {
        if (known == None) {
            RefreshInCell(entity, newCell);
            return;
        }
        SetHasLeft(m_entries[static_cast<size_t>(known)], entity.HasLeftStartPosition());
        // Stores the new position, otherwise KnownEntry would not match at the next move.
        Remember(entity, known);
        return;
    }
    const int32_t entry = Unlink(entity, oldCell);
    if (entry == None)
        return;
    // Set between Unlink and Link: the old cell is counted down by the old value, the new cell up
    // by the new one.
    m_entries[static_cast<size_t>(entry)].hasLeft = entity.HasLeftStartPosition();
    Link(entry, newCell);
    Remember(entity, entry);
}

void CGridCellLists::RefreshInCell(const CGLEEntity& entity, int32_t cell) {
    if (cell == None)
        return;
    int32_t entry = m_heads[static_cast<size_t>(cell)].first;
    while (entry != None && m_entries[static_cast<size_t>(entry)].entity != &entity)
        entry = m_entries[static_cast<size_t>(entry)].next;
    if (entry != None)
        SetHasLeft(m_entries[static_cast<size_t>(entry)], entity.HasLeftStartPosition());
}

// Looks only where the entity stands now; after a change of cell, Move has to come first, or the
// entry is not found and stays as it was.
void CGridCellLists::Refresh(const CGLEEntity& entity) {
    // An entry off the cells lies in no list, and a search never reads it:
    // it is refreshed as it is linked again.
    const int32_t known = KnownEntry(entity, entity.GetPosition());
    if (known == None) {
        RefreshInCell(entity, CellIndexAt(entity.GetPosition()));
        return;
    }
    CEntry& e = m_entries[static_cast<size_t>(known)];
    if (e.cell != None)
        SetHasLeft(e, entity.HasLeftStartPosition());
}

}  // namespace EGL
