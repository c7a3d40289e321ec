/*
 * Records which 32 x 32 areas of the map have changed, one byte per area, with byte 0 telling that
 * Mark was called at all. Mark turns a cell into an area and flags it with the neighbours that
 * share its border; IsAreaChanged reads the same bytes back.
 */
#include "logic/interfaces/TerrainChangeRecord.h"

namespace EGL {

void CChangeRecord::Mark(int32_t x, int32_t y) {
    // Areas begin 64 cells before cell 0, so border cells get an index that is not negative: x =
    // -1 gives 63 >> 5 = 1 and x = 0 gives 2. At x = 32 the area is 3, and area 2 is marked too.
    const int32_t bx = (x + 64) >> 5;
    const int32_t by = (y + 64) >> 5;
    m_bytes[0] = 1;
    MarkArea(bx, by);
    // A cell on an area border is drawn by both areas.
    const bool onColumnBorder = (x & 31) == 0;
    const bool onRowBorder = (y & 31) == 0;
    if (onColumnBorder)
        MarkArea(bx - 1, by);
    if (onRowBorder)
        MarkArea(bx, by - 1);
    // A cell on both borders is a corner of four areas; the diagonal one is not reached by the two
    // calls above.
    if (onColumnBorder && onRowBorder)
        MarkArea(bx - 1, by - 1);
}

bool CChangeRecord::IsAreaChanged(int32_t bx, int32_t by) const {
    if (bx < 0 || by < 0 || bx >= AreasPerRow || by >= AreasPerRow)
        return false;
    return m_bytes[1 + by * AreasPerRow + bx] != 0;
}

// Indices outside the record are dropped, so Mark can pass bx - 1 or by - 1 without testing them.
void CChangeRecord::MarkArea(int32_t bx, int32_t by) {
    if (bx < 0 || by < 0 || bx >= AreasPerRow || by >= AreasPerRow)
        return;
    m_bytes[1 + by * AreasPerRow + bx] = 1;
}

}  // namespace EGL
