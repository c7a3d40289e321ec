/*
 * Marks two regions in a visibility grid, then resets it, checking the bounds and entries after
 * each step.
 */
#include "display/VisibleRegionGrid.h"

#include <gtest/gtest.h>

namespace {

// A frame's marks widen the region and cell bounds; the next reset empties
// them and leaves earlier regions unseen.
TEST(VisibleRegionGrid, MarksWidenBoundsUntilTheNextReset) {
    ED::CVisibleRegionGrid grid;
    EXPECT_FALSE(grid.IsVisible(0, 0));
    grid.Reset();
    grid.Mark(2, 3, {4, 0, 32, 16}, 0xFFFF);
    grid.Mark(5, 1, {0, 8, 10, 32}, 0x0003);
    EXPECT_TRUE(grid.IsVisible(2, 3));
    EXPECT_TRUE(grid.IsVisible(5, 1));
    EXPECT_FALSE(grid.IsVisible(3, 3));
    EXPECT_EQ(grid.GetMinRegionX(), 2);
    EXPECT_EQ(grid.GetMaxRegionX(), 5);
    EXPECT_EQ(grid.GetMinRegionY(), 1);
    EXPECT_EQ(grid.GetMaxRegionY(), 3);
    // The rectangle is left, top, right, bottom in cells of its region: region 2 starts at 68 and
    // region 5 ends at 170, with the end exclusive.
    EXPECT_EQ(grid.GetMinCellX(), 2 * 32 + 4);
    EXPECT_EQ(grid.GetEndCellX(), 5 * 32 + 10);
    EXPECT_EQ(grid.GetMinCellY(), 1 * 32 + 8);
    EXPECT_EQ(grid.GetEndCellY(), 3 * 32 + 16);
    ASSERT_EQ(grid.GetEntries().size(), 2u);
    EXPECT_EQ(grid.GetEntries()[1].mask, 0x0003u);

    grid.Reset();
    EXPECT_FALSE(grid.IsVisible(2, 3));
    EXPECT_TRUE(grid.GetEntries().empty());
    // Empty bounds are inverted, so a loop from 24 up to -1 visits nothing.
    EXPECT_EQ(grid.GetMinRegionX(), 24);
    EXPECT_EQ(grid.GetMaxRegionX(), -1);
    EXPECT_EQ(grid.GetMinCellX(), 769);
    EXPECT_EQ(grid.GetEndCellY(), -1);
}

}  // namespace
