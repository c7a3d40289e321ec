/*
 * Checks the cell grid: flag access on and off the grid, the version that tells whether cells may
 * have changed, the ring-by-ring search from a centre, and predicates that test a whole shape. A
 * search asks its predicate cell by cell, outwards and in a fixed order, and stops at the first
 * one accepted. Flags are bit masks, several to a cell.
 */
#include "logic/engine/Grid.h"
#include "logic/engine/GridPredicates.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

// Accepts nothing and records the cells it was asked about.
class CRecorder : public EGL::IGridPositionPredicate {
public:
    std::vector<std::pair<int32_t, int32_t>> asked;
    bool Test(int32_t x, int32_t y) override {
        asked.emplace_back(x, y);
        // Refusing each cell makes the search run through its full number of rings.
        return false;
    }
};

TEST(Grid, FlagsAndOffGridCells) {
    EGL::CGrid grid(16);
    grid.SetFlags(3, 4, 1 | 4);
    EXPECT_EQ(grid.Get(3, 4), 5);
    // Cells lie row by row: 4 * 16 + 3 is x 3 in row 4.
    EXPECT_EQ(grid.GetCells()[4 * 16 + 3], 5);
    EXPECT_TRUE(grid.TestFlags(3, 4, 4));
    EXPECT_FALSE(grid.TestFlags(3, 4, 2));
    grid.ClearFlags(3, 4, 1);
    EXPECT_EQ(grid.Get(3, 4), 4);
    // Off the grid: tests answer blocked, writes are dropped.
    EXPECT_TRUE(grid.TestFlags(16, 0, 1));
    EXPECT_TRUE(grid.TestFlags(-1, 0, 1));
    grid.SetFlags(16, 0, 1);
    grid.SetFlags(0, -1, 1);
    EXPECT_FALSE(grid.IsOnGrid(16, 0));
    int32_t x = -5;
    int32_t y = 99;
    grid.Clamp(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 15);
    grid.Clear();
    EXPECT_EQ(grid.Get(3, 4), 0);
}

TEST(Grid, EveryWriteChangesTheVersionAndGridsNeverShareOne) {
    EGL::CGrid grid(16);
    const EGL::CGrid other(16);
    EXPECT_FALSE(grid.GetVersion() == other.GetVersion());
    EXPECT_FALSE(grid.GetVersion() == EGL::CGridVersion{});
    // A new version means that cells may have changed: a write dropped off the grid counts, and so
    // does handing out a writable cell pointer.
    const std::pair<const char*, void (*)(EGL::CGrid&)> writes[] = {
        {"set", [](EGL::CGrid& g) { g.SetFlags(1, 2, 1); }},
        {"set off the grid", [](EGL::CGrid& g) { g.SetFlags(-1, 2, 1); }},
        {"clear", [](EGL::CGrid& g) { g.ClearFlags(1, 2, 1); }},
        {"clear all", [](EGL::CGrid& g) { g.Clear(); }},
        {"cell pointer", [](EGL::CGrid& g) { g.GetCells()[5] = 1; }},
        {"noted", [](EGL::CGrid& g) { g.NoteWritten(); }},
    };
    for (const auto& [name, write] : writes) {
        const EGL::CGridVersion before = grid.GetVersion();
        write(grid);
        EXPECT_FALSE(grid.GetVersion() == before) << name;
    }
    // Reads leave it.
    const EGL::CGridVersion before = grid.GetVersion();
    // The const reference picks the reading GetCells; on grid itself the call would count as a
    // write. The sum is 1 because cell 5 was set after the full clear and is the only one of the
    // three that is not 0.
    const EGL::CGrid& reader = grid;
    EXPECT_EQ(reader.Get(1, 2) + reader.GetCells()[5] + (reader.TestFlags(3, 3, 1) ? 1 : 0), 1);
    EXPECT_TRUE(grid.GetVersion() == before);
}

TEST(Grid, RingVisitsEightRCellsFromTheUpperLeft) {
    EGL::CGrid grid(64);
    for (int32_t rings = 0; rings <= 3; ++rings) {
        CRecorder recorder;
        int32_t x = 0;
        int32_t y = 0;
        EXPECT_FALSE(grid.SpiralSearch(20, 20, x, y, rings, recorder));
        EXPECT_EQ(x, -1);
        EXPECT_EQ(y, -1);
        // The centre and 8r cells per ring.
        EXPECT_EQ(recorder.asked.size(), static_cast<size_t>(1 + 4 * rings * (rings + 1))) << rings;
        const std::set<std::pair<int32_t, int32_t>> unique(recorder.asked.begin(), recorder.asked.end());
        EXPECT_EQ(unique.size(), recorder.asked.size());
        if (rings == 1) {
            const std::vector<std::pair<int32_t, int32_t>> expected = {
                {20, 20}, {19, 21}, {20, 21}, {21, 21}, {21, 20}, {21, 19}, {20, 19}, {19, 19}, {19, 20}};
            EXPECT_EQ(recorder.asked, expected);
        }
    }
}

TEST(Grid, SpiralSkipsCellsOffTheGridAndFindsTheFirstAccepted) {
    EGL::CGrid grid(16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            grid.SetFlags(x, y, 1);
    grid.ClearFlags(2, 1, 1);
    grid.ClearFlags(0, 2, 1);
    EGL::CBlockingStatusPredicate free(1, false);
    int32_t x = 0;
    int32_t y = 0;
    ASSERT_TRUE(grid.SpiralSearch(0, 0, x, y, 5, free));
    // Ring 2 starts at (-2, 2): (0, 2) comes before (2, 1).
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 2));
    // Both free cells are two rings away.
    EXPECT_FALSE(grid.SpiralSearch(0, 0, x, y, 1, free));
}

TEST(Grid, SquareSearchNeedsTheWholeSquareFree) {
    EGL::CGrid grid(16);
    grid.SetFlags(5, 5, 4);
    // A square of 2 also covers the cells one below its centre in x and y, so at (6, 6) it takes
    // in (5, 5); a square of 1 does not reach it.
    EXPECT_TRUE(grid.IsSquareBlocked(6, 6, 2, 4));
    EXPECT_FALSE(grid.IsSquareBlocked(6, 6, 1, 4));
    EXPECT_TRUE(grid.IsSquareBlocked(0, 0, 2, 4));  // reaches off the grid
    int32_t x = 0;
    int32_t y = 0;
    ASSERT_TRUE(grid.SpiralSearchSquare(5, 5, 2, x, y, 4, 3));
    EXPECT_FALSE(grid.IsSquareBlocked(x, y, 2, 4));
}

TEST(Grid, ShapePredicatesTestEveryCoveredCell) {
    EGL::CGrid grid(32);
    const std::vector<EGL::CLandscapeRect> rects = {{{-100.0f, -100.0f}, {100.0f, 100.0f}}};
    const std::vector<EGL::CCellRun> shape = EGL::MakeCellShape(rects, 0.0f);
    // There is one run of cells per row, lowest row first; this rectangle spreads one cell to each
    // side of its centre.
    ASSERT_EQ(shape.size(), 3u);
    EXPECT_EQ(shape.front().dy, -1);
    EXPECT_EQ(shape.front().dx0, -1);
    EXPECT_EQ(shape.front().dx1, 1);
    grid.SetFlags(10, 11, 1);
    EGL::CUnblockedAreasPredicate area(rects, 0.0f, 1);
    area.SetGrid(&grid);
    // Around (10, 10) the shape covers rows 9 to 11 and so the flag in (10, 11); around (10, 13)
    // it covers rows 12 to 14.
    EXPECT_FALSE(area.Test(10, 10));
    EXPECT_TRUE(area.Test(10, 13));
    EXPECT_FALSE(area.Test(0, 5));  // the shape leaves the grid
    EGL::CUnblockedBuildingAreasPredicate building(rects, 0.0f, 1);
    building.SetGrid(&grid);
    EXPECT_FALSE(building.Test(10, 13));  // the 3 x 3 block around reaches (10, 11)
    // One row further up, the widened area ends at row 12.
    EXPECT_TRUE(building.Test(10, 14));
}

}  // namespace
