/*
 * Checks how a landscape's blocking grid is cut into tiles per 16-cell block, how tiles link to
 * neighbours, and how linked tiles form sectors. Most tests draw a small picture of free cells in
 * an otherwise blocked 64-cell grid, block or free single cells through the landscape, then read
 * tile numbers, counts and sectors back. The tile records are shared by the whole process, so a
 * newly initialised tiling takes them over and two landscapes can't be compared side by side.
 * CheckConsistent and CompareWithRebuild answer with an empty string when the updated state holds.
 * The last test drives a tiling directly on bare arrays to use up the records.
 */
#include "logic/engine/Grid.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/TerrainLowRes.h"
#include "logic/engine/Tiling.h"

#include "TilingSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using EGL::C2DVector;
using EGL::CGLELandscape;
using EGL::CGrid;
using EGL::CTiling;
using namespace TilingTest;

void Block(CGLELandscape& l, int32_t x, int32_t y) {
    l.SetCellBlocking(x, y, CGrid::Blocked);
}

// Takes a world position rather than cell indexes, at 100 units a cell: cell (5, 2) is passed as
// (500, 200).
void Free(CGLELandscape& l, int32_t x, int32_t y) {
    l.ClearCellBlockingAt({100.0f * static_cast<float>(x), 100.0f * static_cast<float>(y)}, CGrid::Blocked);
}

// Blocks the whole interior of a 64-cell grid, then frees the pictured cells from (x0, y0).
std::unique_ptr<CGLELandscape> Pictured(int32_t x0, int32_t y0, const std::vector<std::string>& rows) {
    auto l = MakeLandscape(64);
    // 62 cells a side, starting at (1, 1), is the grid without its border; cells 0 and 63 are
    // blocked by the build itself.
    std::vector<std::string> all(62, std::string(62, '#'));
    BuildFromPicture(*l, 1, 1, all);
    // Must come after the full picture: its dots free cells that the first call has just blocked.
    BuildFromPicture(*l, x0, y0, rows);
    return l;
}

TEST(Tiling, RegisteredForNewLandscapesAndOwnedByTheLastInitialised) {
    auto first = MakeLandscape(64);
    EXPECT_TRUE(first->GetTiling().IsReady());
    EXPECT_NE(dynamic_cast<CTiling*>(&first->GetTiling()), nullptr);
    auto second = MakeLandscape(32);
    // Initialising the second landscape took the shared tile records, so the first one stops being
    // ready although it is still alive.
    EXPECT_FALSE(first->GetTiling().IsReady());
    EXPECT_TRUE(second->GetTiling().IsReady());
    second.reset();
    // Destroying the owner drops the build; it does not go back to the first landscape.
    EXPECT_FALSE(CTiling::IsBuilt());
}

TEST(Tiling, BuildMarksTheBorderAndCountsCells) {
    auto l = MakeLandscape(64);
    EXPECT_TRUE(l->GetGrid().TestFlags(0, 10, CGrid::Blocked));
    EXPECT_TRUE(l->GetGrid().TestFlags(63, 63, CGrid::Blocked));
    EXPECT_FALSE(l->GetGrid().TestFlags(1, 1, CGrid::Blocked));
    auto& tiling = dynamic_cast<CTiling&>(l->GetTiling());
    EXPECT_EQ(tiling.GetCellCount(), 64u * 64u);
    EXPECT_EQ(tiling.GetNonLandCellCount(), 0u);
    // 64 / 16 gives 4 blocks a side, and each of the 16 open blocks is a single tile.
    EXPECT_EQ(CTiling::GetTilesInUse(), 16u);
    // A sector's size counts free cells, so the blocked border is left out: 62 * 62 = 3844.
    EXPECT_EQ(tiling.GetSectorSize(SectorOf(*l, 1, 1)), 62 * 62);
}

TEST(Tiling, FreeBlockIsOneTileOf256Cells) {
    auto l = MakeLandscape(64);
    const uint16_t tile = TileOf(*l, 16, 16);
    for (int32_t y = 16; y < 32; ++y)
        for (int32_t x = 16; x < 32; ++x)
            ASSERT_EQ(TileOf(*l, x, y), tile);
    EXPECT_EQ(CTiling::GetTile(tile).Count(), 256u);
    // The block spans cells 16 to 31, whose middle falls between 23 and 24; the lower cell is
    // expected on both axes, packed as two 16-bit halves.
    EXPECT_EQ(CTiling::GetTile(tile).centre, (23u << 16) | 23u);
    // Four side neighbours and four diagonal ones.
    EXPECT_EQ(CTiling::GetLinkCount(tile), 8u);
    EXPECT_EQ(CheckConsistent(*l), "");
}

TEST(Tiling, LAcrossABlockBorderIsTwoLinkedTilesOfOneSector) {
    // The block border runs between x = 15 and x = 16. Left of it lie 2 rows of 4 cells and 4 rows
    // of 2, so 16; right of it 2 rows of 2, so 4. Together they make the sector's 20.
    auto l = Pictured(12, 8, {"......", "......", "..####", "..####", "..####", "..####"});
    const uint16_t left = TileOf(*l, 12, 8);
    const uint16_t right = TileOf(*l, 16, 8);
    EXPECT_NE(left, right);
    EXPECT_EQ(TileOf(*l, 13, 13), left);
    EXPECT_EQ(CTiling::GetTile(right).Count(), 4u);
    EXPECT_EQ(CTiling::GetTile(left).Count(), 16u);
    EXPECT_TRUE(AreLinked(left, right));
    EXPECT_TRUE(AreLinked(right, left));
    EXPECT_EQ(SectorOf(*l, 12, 13), SectorOf(*l, 17, 9));
    EXPECT_EQ(l->GetTiling().GetSectorSize(SectorOf(*l, 12, 8)), 20);
    auto& tiling = dynamic_cast<CTiling&>(l->GetTiling());
    // These are block coordinates, not cells. Block (1, 1) has no free cell here, so nothing can
    // link to it.
    EXPECT_TRUE(tiling.AreBlocksLinked(0, 0, 1, 0));
    EXPECT_FALSE(tiling.AreBlocksLinked(0, 0, 1, 1));
    EXPECT_EQ(CheckConsistent(*l), "");
}

TEST(Tiling, PatchesTouchingDiagonallyAreLinked) {
    // Cells (15, 15) and (16, 16) meet at the corner shared by four blocks, so the link is purely
    // diagonal.
    auto l = Pictured(14, 14, {"..##", "..##", "##..", "##.."});
    const uint16_t a = TileOf(*l, 15, 15);
    const uint16_t b = TileOf(*l, 16, 16);
    ASSERT_NE(a, b);
    EXPECT_TRUE(AreLinked(a, b));
    EXPECT_EQ(SectorOf(*l, 14, 14), SectorOf(*l, 17, 17));
    // Inside one block a diagonal touch is one tile.
    auto m = Pictured(4, 4, {"..##", "..##", "##..", "##.."});
    EXPECT_EQ(TileOf(*m, 4, 4), TileOf(*m, 7, 7));
}

TEST(Tiling, BlockingACutMakesANewTileAndANewSector) {
    // A corridor in one block, cut in the middle: two tiles; the sides are
    // only joined through it, so two sectors.
    auto l = Pictured(2, 8, {"..........."});
    const uint16_t tile = TileOf(*l, 2, 8);
    Block(*l, 7, 8);
    EXPECT_EQ(CheckConsistent(*l), "");
    // The centre was the cut cell and moved right, so the left part is the new tile.
    EXPECT_EQ(TileOf(*l, 12, 8), tile);
    EXPECT_NE(TileOf(*l, 2, 8), tile);
    EXPECT_EQ(CTiling::GetTile(tile).centre, (8u << 16) | 8u);
    EXPECT_EQ(CTiling::GetTile(TileOf(*l, 12, 8)).Count(), 5u);
    EXPECT_NE(SectorOf(*l, 2, 8), SectorOf(*l, 12, 8));
    // The corridor had 11 cells, 2 to 12. Blocking cell 7 leaves 2 to 6 and 8 to 12, five on each
    // side.
    EXPECT_EQ(l->GetTiling().GetSectorSize(SectorOf(*l, 12, 8)), 5);
    EXPECT_EQ(l->GetTiling().GetSectorSize(SectorOf(*l, 2, 8)), 5);

    // A ring in one block cut once: still one tile and one sector; the second cut splits the tile.
    auto r = Pictured(3, 3, {".....", ".###.", ".###.", ".###.", "....."});
    const uint32_t sector = SectorOf(*r, 3, 3);
    // (5, 3) is the middle of the ring's top edge; its two sides still meet round the bottom,
    // until (5, 7) is blocked as well.
    Block(*r, 5, 3);
    EXPECT_EQ(TileOf(*r, 4, 3), TileOf(*r, 6, 3));
    Block(*r, 5, 7);
    EXPECT_NE(TileOf(*r, 3, 5), TileOf(*r, 7, 5));
    EXPECT_NE(SectorOf(*r, 3, 5), SectorOf(*r, 7, 5));
    // Which half keeps the old sector number is left open; one of them has to.
    EXPECT_TRUE(SectorOf(*r, 3, 5) == sector || SectorOf(*r, 7, 5) == sector);
    EXPECT_EQ(CompareWithRebuild(*r), "");
}

TEST(Tiling, CuttingOnlyTheTileKeepsTheSectorThroughAnotherBlock) {
    // A U whose bottom lies in the next block: cutting the left arm's top
    // splits the tile but the area stays connected below.
    auto l = Pictured(10, 10, {"#....#", "#.##.#", "#.##.#", "#.##.#", "#.##.#", "#.##.#", "#....#"});
    const uint32_t sector = SectorOf(*l, 11, 11);
    // The picture's last row is y = 16, in the block below. Blocking (12, 10) parts the arms at x
    // = 11 and x = 14 within the upper block, and (13, 10) then trims the right part; the row at y
    // = 16 still joins them.
    Block(*l, 12, 10);
    Block(*l, 13, 10);
    EXPECT_EQ(CheckConsistent(*l), "");
    EXPECT_EQ(SectorOf(*l, 11, 11), sector);
    EXPECT_EQ(SectorOf(*l, 14, 11), sector);
    EXPECT_EQ(CompareWithRebuild(*l), "");
}

TEST(Tiling, FreeingACellBetweenTwoTilesOfABlockMergesThem) {
    auto l = Pictured(2, 2, {"...#..."});
    const uint16_t a = TileOf(*l, 2, 2);
    const uint16_t b = TileOf(*l, 6, 2);
    ASSERT_NE(a, b);
    // Taken before the cell is freed, so that the merge can be seen to give exactly one record
    // back.
    const uint32_t tiles = CTiling::GetTilesInUse();
    Free(*l, 5, 2);
    EXPECT_EQ(TileOf(*l, 2, 2), TileOf(*l, 8, 2));
    EXPECT_EQ(CTiling::GetTile(TileOf(*l, 2, 2)).Count(), 7u);
    EXPECT_EQ(CTiling::GetTilesInUse(), tiles - 1);
    EXPECT_EQ(l->GetTiling().GetSectorSize(SectorOf(*l, 2, 2)), 7);
    EXPECT_EQ(CheckConsistent(*l), "");
}

TEST(Tiling, FreeingACellBesideTwoSectorsMergesThem) {
    // Two areas in different blocks, one cell apart across the border.
    auto l = Pictured(12, 4, {"....#....."});
    ASSERT_NE(SectorOf(*l, 12, 4), SectorOf(*l, 21, 4));
    // Cell 16 lies in the right-hand block. It joins the cells 17 to 21 there and touches cell 15
    // across the border, giving 4 + 1 + 5 = 10.
    Free(*l, 16, 4);
    EXPECT_EQ(SectorOf(*l, 12, 4), SectorOf(*l, 21, 4));
    EXPECT_EQ(l->GetTiling().GetSectorSize(SectorOf(*l, 12, 4)), 10);
}

TEST(Tiling, ASingleCellBridgeSplitsTheSectorWhenBlockedAndJoinsItWhenFreed) {
    // Cell (16, 16) at a block corner joins an upper and a left area that do not touch.
    auto l = Pictured(14, 14, {"###.#", "###.#", "##.##", "#.###", "#.###"});
    const uint16_t bridge = TileOf(*l, 16, 16);
    ASSERT_NE(bridge, TileOf(*l, 17, 15));
    ASSERT_EQ(SectorOf(*l, 15, 18), SectorOf(*l, 17, 14));
    Block(*l, 16, 16);
    // The bridge tile had one cell, so blocking it retires the tile instead of shrinking it.
    EXPECT_FALSE(CTiling::IsUsable(bridge));
    EXPECT_NE(SectorOf(*l, 15, 18), SectorOf(*l, 17, 14));
    EXPECT_EQ(l->GetTiling().GetSectorSize(SectorOf(*l, 15, 18)), 2);
    EXPECT_EQ(CompareWithRebuild(*l), "");
    Free(*l, 16, 16);
    EXPECT_EQ(SectorOf(*l, 15, 18), SectorOf(*l, 17, 14));
    EXPECT_EQ(SectorOf(*l, 16, 16), SectorOf(*l, 17, 14));
    EXPECT_EQ(l->GetTiling().GetSectorSize(SectorOf(*l, 15, 18)), 5);
    EXPECT_EQ(CompareWithRebuild(*l), "");
}

TEST(Tiling, WaterIsNeverTiledAndFreeingItChangesNothing) {
    auto l = MakeLandscape(64);
    l->GetTerrainLowRes().SetWaterLevel(5, 5, 3000);
    // The water level was changed after the landscape was made, so the tiling has to be built
    // again to take it in.
    l->BuildTiling();
    EXPECT_TRUE(l->GetGrid().TestFlags(20, 20, CGrid::Blocked));
    EXPECT_EQ(TileOf(*l, 20, 20), 0);
    Free(*l, 20, 20);
    EXPECT_EQ(TileOf(*l, 20, 20), 0);
    auto& tiling = dynamic_cast<CTiling&>(l->GetTiling());
    // One low-resolution cell covers 4 by 4 grid cells: (5, 5) is cells 20 to 23 on both axes, 16
    // in all.
    EXPECT_EQ(tiling.GetNonLandCellCount(), 16u);
    EXPECT_EQ(tiling.GetLandCellCount(), 64u * 64u - 16u);
    EXPECT_EQ(CompareWithRebuild(*l), "");
}

TEST(Tiling, ShapesTestTheirCellsByNibble) {
    auto l = MakeLandscape(64);
    auto& tiling = dynamic_cast<CTiling&>(l->GetTiling());
    Block(*l, 13, 20);
    // The highest bit is the shape's first cell and lower bits follow to the right. From x = 10,
    // 0x04000000 is the sixth bit, so cell 10 + 5 = 15.
    const uint32_t firstFour = 0xF0000000;  // cells 10..13
    const uint32_t firstThree = 0xE0000000;  // cells 10..12
    const uint32_t secondGroup = 0x04000000;  // cell 15
    EXPECT_FALSE(tiling.IsShapeFree(10, 20, 1, &firstFour, CGrid::Blocked));
    EXPECT_TRUE(tiling.IsShapeFree(10, 20, 1, &firstThree, CGrid::Blocked));
    EXPECT_TRUE(tiling.IsShapeFree(10, 20, 1, &secondGroup, CGrid::Blocked));
    // One word for each row, both with just the first cell set: (13, 19) and (13, 20). With a
    // height of 1 the blocked second row is not looked at.
    const uint32_t rows[2] = {0x80000000, 0x80000000};
    EXPECT_TRUE(tiling.IsShapeFree(13, 19, 1, rows, CGrid::Blocked));
    EXPECT_FALSE(tiling.IsShapeFree(13, 19, 2, rows, CGrid::Blocked));
    // The same cells pass for another flag, since blocking sets no Bit4.
    EXPECT_TRUE(tiling.IsShapeFree(13, 19, 2, rows, CGrid::Bit4));
    // Cells 62 to 64 run past the last column, 63, so the shape is refused even for a flag that
    // Block did not set.
    EXPECT_FALSE(tiling.IsShapeFree(62, 30, 1, &firstThree, CGrid::Bit4));
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. The seed fixes the sequence of draws.
struct RandomCase {
    const char* name;
    uint32_t seed;
    int kind;  // 0 open, 1 maze, 2 water
};

class TilingRandomTest : public testing::TestWithParam<RandomCase> {};

// Incremental updates agree with a fresh build after random block and free sequences.
TEST_P(TilingRandomTest, UpdatesAgreeWithARebuild) {
    const RandomCase& c = GetParam();
    auto l = MakeLandscape(64);
    std::mt19937 random(c.seed);
    if (c.kind == 1) {
        std::vector<std::string> maze;
        for (int32_t y = 1; y < 63; ++y) {
            std::string row;
            // Walls stand on columns divisible by 6, with gaps where y is divisible by 11, and on
            // rows divisible by 5, with gaps where x is divisible by 13. So (6, 10) is wall, while
            // (6, 11) and (13, 5) are open.
            for (int32_t x = 1; x < 63; ++x)
                row += (x % 6 == 0 && y % 11 != 0) || (y % 5 == 0 && x % 13 != 0) ? '#' : '.';
            maze.push_back(row);
        }
        BuildFromPicture(*l, 1, 1, maze);
    } else if (c.kind == 2) {
        for (int32_t cy = 2; cy < 14; cy += 5)
            for (int32_t cx = 1; cx < 15; cx += 3)
                l->GetTerrainLowRes().SetWaterLevel(cx, cy, 3000);
        l->BuildTiling();
    }
    ASSERT_EQ(CheckConsistent(*l), "");
    // Leaves out the border cells 0 and 63, which the build keeps blocked.
    std::uniform_int_distribution<int32_t> coordinate(1, 62);
    std::uniform_int_distribution<int32_t> percent(0, 99);
    for (int step = 1; step <= 3000; ++step) {
        // Work in a few blocks most of the time so that the cells meet.
        int32_t x = coordinate(random);
        int32_t y = coordinate(random);
        if (percent(random) < 70) {
            // Folds the draw into 12 to 35, which crosses the block borders at 16 and 32; a draw
            // of 40 becomes 12 + 16 = 28.
            x = 12 + (x % 24);
            y = 12 + (y % 24);
        }
        // Slightly more blocking than freeing. Cells are drawn without a look at their state, so
        // blocking a blocked cell and freeing a free one are exercised too.
        if (percent(random) < 55)
            Block(*l, x, y);
        else
            Free(*l, x, y);
        if (step % 250 == 0)
            dynamic_cast<CTiling&>(l->GetTiling()).Compact();  // lists move down into the gaps
        // Comes after the compaction, so at step 500 the moved lists are checked at once, while
        // those moved at step 250 are checked at 260, after ten more updates.
        if (step % 20 == 0) {
            ASSERT_EQ(CheckConsistent(*l), "") << "step " << step << " cell " << x << "," << y;
        }
        if (step % 500 == 0) {
            ASSERT_EQ(CompareWithRebuild(*l), "") << "step " << step;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, TilingRandomTest,
                         testing::Values(RandomCase{"open", 1, 0}, RandomCase{"open2", 77, 0},
                                         RandomCase{"maze", 2, 1}, RandomCase{"maze2", 99, 1},
                                         RandomCase{"water", 3, 2}, RandomCase{"water2", 1234, 2}),
                         [](const testing::TestParamInfo<RandomCase>& info) { return info.param.name; });

TEST(Tiling, ClearAndBuildGivesTheSameTiles) {
    auto l = Pictured(10, 10, {"......", "..##..", "......"});
    // A copy, because the rebuild writes into the landscape's own grid.
    std::vector<uint16_t> before = l->GetTileGrid();
    dynamic_cast<CTiling&>(l->GetTiling()).ClearAndBuild();
    EXPECT_EQ(l->GetTileGrid(), before);
    EXPECT_TRUE(l->GetTiling().IsReady());
    l->GetTiling().Reset();
    EXPECT_FALSE(l->GetTiling().IsReady());
    Block(*l, 11, 10);
    // Once reset, blocking no longer updates the tiles, so the old number stays at index 10 * 64 +
    // 11 = 651.
    EXPECT_EQ(TileOf(*l, 11, 10), before[10 * 64 + 11]);
}

}  // namespace

namespace {

// A bare 768-cell grid of single free cells two apart: far more patches than
// tile records, so the build runs out of them.
struct CCrowdedGrid {
    static constexpr uint32_t Width = 768;
    CCrowdedGrid() : cells(Width * Width, CGrid::Blocked), tiles(Width * Width, 0) {
        // Even coordinates 2 to 764 give 382 a side, or 145924 cells; less the 49 in the first
        // block, 145875 patches remain, more than 16-bit tile numbers can name.
        for (uint32_t y = 2; y + 2 < Width; y += 2)
            for (uint32_t x = 2; x + 2 < Width; x += 2)
                if (x >= 16 || y >= 16)
                    cells[y * Width + x] = 0;
        // A corridor in the first block, which the build tiles first.
        for (uint32_t x = 2; x <= 4; ++x)
            cells[5 * Width + x] = 0;
        // The tiling works on these arrays in later calls as well, so the vectors must not be
        // resized once it is initialised.
        tiling.Init(Width, 0, cells.data(), nullptr);
        tiling.Build(tiles.data());
    }
    uint16_t Tile(uint32_t x, uint32_t y) const { return tiles[y * Width + x]; }

    // Declared ahead of the tiling, so that both arrays outlive it on destruction.
    std::vector<uint8_t> cells;
    std::vector<uint16_t> tiles;
    CTiling tiling;
};

TEST(TilingRecords, RunningOutLeavesCellsUntiledAndASplitBuildsAgain) {
    auto grid = std::make_unique<CCrowdedGrid>();
    EXPECT_TRUE(grid->tiling.IsReady());
    EXPECT_EQ(CTiling::GetTilesInUse(), CTiling::LastTile - CTiling::FirstTile + 1u);
    // (760, 760) is a free cell in one of the last blocks, reached after the records ran out; zero
    // means no tile.
    EXPECT_EQ(grid->Tile(760, 760), 0);
    const uint16_t corridor = grid->Tile(2, 5);
    ASSERT_NE(corridor, 0);
    EXPECT_EQ(grid->Tile(4, 5), corridor);
    // Cutting the corridor needs a new record: the tiling is built again and
    // both halves keep tiles, linked to nothing and in sectors of their own.
    grid->tiling.OnCellBlocked(3, 5);
    EXPECT_TRUE(grid->tiling.IsReady());
    EXPECT_NE(grid->Tile(2, 5), 0);
    EXPECT_NE(grid->Tile(4, 5), 0);
    EXPECT_NE(grid->Tile(2, 5), grid->Tile(4, 5));
    EXPECT_NE(grid->tiling.GetTileSector(grid->Tile(2, 5)), grid->tiling.GetTileSector(grid->Tile(4, 5)));
    // The corridor was three cells long, so each half is a single cell.
    EXPECT_EQ(grid->tiling.GetSectorSize(grid->tiling.GetTileSector(grid->Tile(4, 5))), 1);
    // A freed cell without a record left stays without a tile.
    grid->tiling.OnCellFreed(761, 761);
    EXPECT_EQ(grid->Tile(761, 761), 0);
    EXPECT_EQ(grid->cells[761 * CCrowdedGrid::Width + 761] & CGrid::Blocked, 0);
}

}  // namespace
