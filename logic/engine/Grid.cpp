/*
 * Works on the byte cells of a blocking grid: clamping, testing squares, searching outward in
 * rings, saving and loading. Both searches run through SpiralSearch, which hands the predicate the
 * grid and then asks it cell by cell; the square search's predicate calls back into
 * IsSquareBlocked. Clear and Load count as writes, so a result kept with an earlier version no
 * longer matches.
 */
#include "logic/engine/Grid.h"

#include "core/Exception.h"
#include "core/Formatter.h"

#include <algorithm>
#include <atomic>
#include <climits>

namespace EGL {

namespace {

const QN::CBlockDesc GridBlock(0x0EDA1693, 1, "CGrid");

// Accepts cells whose square is free.
class CSquareFreePredicate final : public IGridPositionPredicate {
public:
    CSquareFreePredicate(int32_t halfSize, uint8_t mask) : m_halfSize(halfSize), m_mask(mask) {}
    // Needs m_grid, which is null until SpiralSearch sets it.
    bool Test(int32_t x, int32_t y) override { return !m_grid->IsSquareBlocked(x, y, m_halfSize, m_mask); }

private:
    int32_t m_halfSize;
    uint8_t m_mask;
};

}  // namespace

CGrid::CGrid(uint32_t size) : m_size(size), m_cells(static_cast<size_t>(size) * size, 0) {
    // Grids are made on any thread (tests run worlds side by side).
    static std::atomic<uint32_t> made{0};
    // fetch_add answers the value before the addition, so the first grid gets 1 and 0 stays free
    // for "no grid".
    m_version.grid = made.fetch_add(1, std::memory_order_relaxed) + 1;
}

void CGrid::Clamp(int32_t& x, int32_t& y) const {
    const int32_t last = static_cast<int32_t>(m_size) - 1;
    // An empty grid has last = -1; std::clamp needs an upper bound not below the lower, so 0 is
    // used and the result is 0.
    x = std::clamp(x, 0, std::max(last, 0));
    y = std::clamp(y, 0, std::max(last, 0));
}

void CGrid::Clear() {
    NoteWritten();
    std::fill(m_cells.begin(), m_cells.end(), 0);
}

// With halfSize 2 at x = 10 the columns 9 to 11 are tested, 9 cells in all; halfSize 1 tests the
// centre alone, and 0 tests nothing and answers false.
bool CGrid::IsSquareBlocked(int32_t x, int32_t y, int32_t halfSize, uint8_t mask) const {
    for (int32_t cy = y - halfSize + 1; cy <= y + halfSize - 1; ++cy)
        for (int32_t cx = x - halfSize + 1; cx <= x + halfSize - 1; ++cx)
            if (TestFlags(cx, cy, mask))
                return true;
    return false;
}

bool CGrid::SpiralSearch(int32_t x, int32_t y, int32_t& outX, int32_t& outY, int32_t maxRings,
                         IGridPositionPredicate& predicate) const {
    predicate.SetGrid(this);
    const auto accept = [&](int32_t cx, int32_t cy) {
        if (!IsOnGrid(cx, cy) || !predicate.Test(cx, cy))
            return false;
        outX = cx;
        outY = cy;
        return true;
    };
    if (accept(x, y))
        return true;
    static constexpr int32_t Steps[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    // Rings that hold no cell of the grid are skipped: that leaves the result as
    // it is and bounds the work for any centre and ring count.
    const int64_t last = static_cast<int64_t>(m_size) - 1;
    // Distances along one axis from v to the nearest and the farthest coordinate of the grid. For
    // size 10 and centre (12, 4) they are 3 and 12 on x, 0 and 5 on y, so only rings 3 to 12 can
    // hold cells.
    const auto nearAxis = [last](int64_t v) { return std::max<int64_t>({0, -v, v - last}); };
    const auto farAxis = [last](int64_t v) { return std::max<int64_t>(v < 0 ? -v : v, v > last ? v : last - v); };
    const int64_t firstRing = std::max<int64_t>({1, nearAxis(x), nearAxis(y)});
    const int64_t lastRing = std::min<int64_t>(maxRings, std::max(farAxis(x), farAxis(y)));
    for (int32_t r = static_cast<int32_t>(std::min<int64_t>(firstRing, INT32_MAX)); r <= lastRing; ++r) {
        int32_t cx = x - r;
        int32_t cy = y + r;
        for (const auto& step : Steps)
            for (int32_t i = 0; i < 2 * r; ++i) {
                // Each side takes 2r steps and stops short of the corner that begins the next
                // side, so no corner is tested twice.
                if (accept(cx, cy))
                    return true;
                cx += step[0];
                cy += step[1];
            }
    }
    outX = -1;
    outY = -1;
    return false;
}

bool CGrid::SpiralSearchSquare(int32_t x, int32_t y, int32_t halfSize, int32_t& outX, int32_t& outY, uint8_t mask,
                               int32_t maxRings) const {
    CSquareFreePredicate predicate(halfSize, mask);
    return SpiralSearch(x, y, outX, outY, maxRings, predicate);
}

void CGrid::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(GridBlock);
    formatter.WriteUInt32(m_size);
    formatter.WriteData(m_cells.data(), static_cast<uint32_t>(m_cells.size()));
    formatter.WriteBlockEnd(GridBlock);
}

void CGrid::Load(QN::IFormatter& formatter, uint32_t maxSize) {
    formatter.ReadBlockBegin(GridBlock, QN::IFormatter::DescriptorVersion);
    const uint32_t size = formatter.ReadUInt32();
    if (size > maxSize)
        QN::ThrowMessageException("Invalid grid size %u in block CGrid!", size);
    // Read into a separate buffer and taken over only after the block's end was read: a throw
    // before that leaves the old size and cells in place.
    std::vector<uint8_t> cells(static_cast<size_t>(size) * size);
    formatter.ReadData(cells.data(), static_cast<uint32_t>(cells.size()));
    formatter.ReadBlockEnd(GridBlock);
    m_size = size;
    m_cells = std::move(cells);
    NoteWritten();
}

}  // namespace EGL
