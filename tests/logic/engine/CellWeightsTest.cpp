/*
 * Compares the search window's bulk weight fill with a plain cell-by-cell computation, over
 * windows that lie inside the grid, touch its edges or fill just a band of rows. The window's
 * origin and its weights live in the global s_state, so a case sets the origin before calling the
 * fill and reads the result from there. A second test covers how a single stored weight is
 * replaced.
 */
#include "logic/engine/AStar64Search.h"
#include "logic/engine/Grid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using EGL::AStar64Window::CCellWeights;
using EGL::AStar64Window::CWindowGrid;
using EGL::AStar64Window::s_state;

constexpr uint16_t Open = 64;

struct SFillCase {
    const char* name;
    uint32_t columns;  // left of the grid's right edge from the window's origin
    uint32_t rows;
    bool marks;  // with Unknown rows, else every open cell Unknown
    uint32_t firstRow = 0;  // the rows filled; the others are left as they were
    uint32_t endRow = 64;
};

// Every cell of the window, the grid's edges and the window's last row and
// column included: the fill runs row by row in wide steps, over the rows asked.
TEST(CellWeights, TheFillClosesBlockedCellsAndThoseBeyondTheGrid) {
    constexpr uint32_t Width = 150;
    // The fixed seed gives the same grid in each run, so a failing index can be reproduced.
    std::mt19937 random(7);
    std::vector<uint8_t> blocking(Width * Width);
    for (uint8_t& cell : blocking)
        cell = random() % 4 == 0 ? EGL::CGrid::Blocked : static_cast<uint8_t>(random() % 2 ? 0x40 : 0);
    uint64_t unknown[64];
    // ANDing two random words leaves about a quarter of the bits set. Bit c of word r marks column
    // c of window row r.
    for (uint64_t& row : unknown)
        row = (uint64_t{random()} << 32 | random()) & (uint64_t{random()} << 32 | random());
    const uint32_t savedOrigin = s_state.originIndex;
    for (const SFillCase& c : {SFillCase{"inside", 64, 64, true}, SFillCase{"no marks", 64, 64, false},
                               SFillCase{"right edge", 40, 64, true}, SFillCase{"bottom edge", 64, 9, true},
                               SFillCase{"corner", 1, 1, true}, SFillCase{"wider grid", 86, 86, true},
                               SFillCase{"a band", 64, 64, true, 8, 16},
                               SFillCase{"a band across the bottom edge", 64, 12, true, 8, 16},
                               SFillCase{"the last band", 40, 64, false, 56, 64}}) {
        // With 40 columns originX is 110, so window column 40 would be grid column 150, the first
        // one outside.
        const uint32_t originX = Width - c.columns, originY = Width - c.rows;
        s_state.originIndex = originY * Width + originX;
        // The 1 is a sentinel: rows outside firstRow to endRow must still hold it after the fill.
        std::fill(std::begin(s_state.weights.entries), std::end(s_state.weights.entries), uint16_t{1});
        const CWindowGrid grid{Width, c.columns, c.rows};
        EGL::AStar64Window::FillWeights(blocking.data(), grid, Open, c.marks ? unknown : nullptr, c.firstRow,
                                        c.endRow);
        for (uint32_t n = 0; n < EGL::AStar64Window::Indices; ++n) {
            const uint32_t column = n & 63, row = n >> 6;
            if (row < c.firstRow || row >= c.endRow) {
                ASSERT_EQ(s_state.weights.entries[n], 1u) << c.name << ", index " << n;
                continue;
            }
            uint32_t expected = CCellWeights::Closed;
            // The bounds must be tested before the lookup; otherwise the index would run into the
            // next grid row or past the end of the vector.
            if (column < c.columns && row < c.rows &&
                (blocking[(originY + row) * Width + originX + column] & EGL::CGrid::Blocked) == 0) {
                const bool marked = !c.marks || ((unknown[row] >> column) & 1) != 0;
                expected = marked ? CCellWeights::Unknown : Open;
            }
            ASSERT_EQ(s_state.weights.entries[n], expected) << c.name << ", index " << n;
        }
    }
    s_state.originIndex = savedOrigin;
}

TEST(CellWeights, AWeightAboveClosedStaysUnknown) {
    CCellWeights& weights = s_state.weights;
    weights.entries[5] = CCellWeights::Unknown;
    weights.Keep(5, CCellWeights::Closed + 1);
    EXPECT_EQ(weights.entries[5], CCellWeights::Unknown);
    // 8 * 1008 = 8064 is stored, while the value just above Closed left the entry as it was.
    weights.Keep(5, 8 * 1008);
    EXPECT_EQ(weights.entries[5], 8 * 1008);
}

}  // namespace
