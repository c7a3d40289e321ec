/*
 * Tests the landscape's blocking grid, terrain edits, position searches, line walks, placement and
 * saving, mostly on a flat 65 x 65-node map with a recording tiling and recording entities. Tests
 * change heights, types or cells through the landscape, then compare grid bytes, the tiling's call
 * list and the entities' journal with expected values. Several check a fast path against a plain
 * reference written beside it. Landscapes share one global extents record, set by a new landscape
 * and cleared by its end, so creation and destruction order matters. Tiling calls are recorded
 * only after RebuildBlocking has made the tiling ready.
 */
#include "core/MemoryStream.h"
#include "logic/engine/GridPredicates.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"
#include "logic/engine/TerrainVertexColors.h"

#include "LandscapeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using EGL::C2DVector;
using EGL::CGLELandscape;
using EGL::CGrid;
using LandscapeTest::CFakeTiling;

// The landscape holds a plain pointer to m_entities, so the member order matters: m_landscape is
// declared last and destroyed first, while the entities and the installed tiling still exist.
class LandscapeFixture : public testing::Test {
protected:
    // A flat 65 x 65-node map (grid 64) at height 2000 with water level 1500.
    void SetUp() override {
        m_landscape = std::make_unique<CGLELandscape>(65, 65);
        // The type bytes decide which terrain types block. The tests rely on type 5 blocking and
        // on types 1, 6 and 7 not blocking.
        m_landscape->SetTypeBytes(LandscapeTest::TestTypeBytes());
        m_landscape->SetEntities(&m_entities);
    }

    CGLELandscape& L() { return *m_landscape; }
    uint8_t Cell(int32_t x, int32_t y) { return L().GetGrid().Get(x, y); }
    // The list is static and shared by the landscapes of a test, so tests clear it just before the
    // step whose calls they compare.
    std::vector<std::string>& Calls() { return CFakeTiling::Calls(); }

    CFakeTiling::Installed m_fakeTiling;
    LandscapeTest::CFakeEntities m_entities;
    std::unique_ptr<CGLELandscape> m_landscape;
};

TEST_F(LandscapeFixture, NewMapSizesExtentsAndWorld) {
    EXPECT_EQ(L().GetGrid().GetSize(), 64u);
    EXPECT_EQ(L().GetTileGrid().size(), 64u * 64u);
    // The sizes follow from 65 nodes: 64 cells between them, (65 - 1) / 4 + 1 = 17 low-res nodes,
    // and 65 + 2 = 67 vertex colors, one extra on each side.
    EXPECT_EQ(L().GetTerrainLowRes().GetSizeX(), 17u);
    EXPECT_EQ(L().GetVertexColors().GetSizeX(), 67u);
    EXPECT_EQ(EGL::GetLandscapeExtents().cellsX, 65);
    EXPECT_EQ(EGL::GetLandscapeExtents().lowResY, 17);
    EXPECT_EQ(L().GetWorldSize().x, 6400.0f);
    // Both world edges count as inside: 0 and 6400 pass, while 6400.5 and -0.5 fail.
    EXPECT_TRUE(L().IsInWorld({6400.0f, 6400.0f}));
    EXPECT_TRUE(L().IsInWorld({0.0f, 0.0f}));
    EXPECT_FALSE(L().IsInWorld({6400.5f, 10.0f}));
    EXPECT_FALSE(L().IsInWorld({10.0f, -0.5f}));
    C2DVector pos{-50.0f, 9000.0f};
    // The margin is taken off both ends, so -50 rises to 100 and 9000 falls to 6400 - 100 = 6300.
    L().ClampToWorld(pos, 100.0f);
    EXPECT_EQ(pos.x, 100.0f);
    EXPECT_EQ(pos.y, 6300.0f);
    m_landscape.reset();
    // The end of the landscape resets the shared extents to -1, which tells later readers that
    // there is no map.
    EXPECT_EQ(EGL::GetLandscapeExtents().cellsX, -1);
}

// The cell nearest a world coordinate: the floor of v / 100 + 0.5, clamped to
// +-10^9 (NaN to the low end), for every kind of float.
TEST_F(LandscapeFixture, CellNearestIsTheClampedFloorForAnyCoordinate) {
    const auto reference = [](float v) {
        float f = v * 0.01f + 0.5f;
        // Written as a negated comparison so that NaN, for which each comparison is false, also
        // lands on the low end. Clamping has to come before the cast, because converting a float
        // outside the int32 range is undefined.
        if (!(f > -1.0e9f))
            f = -1.0e9f;
        if (f > 1.0e9f)
            f = 1.0e9f;
        return static_cast<int32_t>(std::floor(f));
    };
    // The fixed values sit on both sides of cell borders: 49.99 belongs to cell 0 and 50 to cell
    // 1, while -50 is still cell 0 and -50.0001 is cell -1. A plain cast would truncate towards
    // zero and get the negative ones wrong.
    std::vector<float> values = {0.0f, -0.0f, 49.99f, 50.0f, 50.0001f, -50.0f, -50.0001f, -49.99f, -150.0f,
                                 -149.99f, 6399.5f, 1.0e7f, -1.0e7f, 1.6777216e9f, -1.6777218e9f, 3.0e11f,
                                 -3.0e11f, std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min()};
    std::mt19937 random(68);
    for (int i = 0; i < 200000; ++i) {
        // Random bit patterns reach floats that a range would hardly give, such as NaN, tiny and
        // huge values. memcpy turns the bits into a float without breaking the aliasing rules.
        const uint32_t bits = random();
        float v = 0.0f;
        std::memcpy(&v, &bits, sizeof(v));
        values.push_back(v);
        // Odd rounds spread over +-2 * 10^9. Even rounds are scaled down to +-20000, about 200
        // cells either way, where the map and its borders lie.
        values.push_back(std::uniform_real_distribution<float>(-2.0e9f, 2.0e9f)(random) * (i % 2 ? 1.0f : 1.0e-5f));
    }
    int mismatches = 0;
    for (float v : values) {
        const EGL::CIntPosition cell = L().ToCellNearest({v, v});
        // The counter grows only on a mismatch, and only the first five are printed, so a broken
        // rounding does not flood the log with hundreds of thousands of lines.
        if (cell.x != reference(v) && ++mismatches <= 5)
            ADD_FAILURE() << "coordinate " << v << ": cell " << cell.x << ", floor gives " << reference(v);
    }
    EXPECT_EQ(mismatches, 0);
}

// A position is blocked as the grid answers for its nearest cell (off the grid:
// blocked), for coordinates at every cell border of the map's edges and any float.
TEST_F(LandscapeFixture, PositionBlockedAsTheNearestCell) {
    // Blocked cells lie in a corner, on two edges and inside. The one with only Bit4 must answer
    // differently for the two masks, which shows that the mask is respected.
    L().SetCellBlocking(0, 0, CGrid::Blocked);
    L().SetCellBlocking(63, 5, CGrid::Blocked);
    L().SetCellBlocking(5, 63, CGrid::Bit4);
    L().SetCellBlocking(1, 1, CGrid::Blocked);
    // The interesting step is at the upper edge: 6349.99 is cell 63, the last of the grid, but
    // 6350 is cell 64 and so off the grid, although the world reaches to 6400.
    const float edges[] = {-50.0001f, -50.0f, -49.99f, -0.0f, 0.0f, 49.99f, 50.0f, 149.99f, 150.0f, 6249.99f,
                           6250.0f, 6349.99f, 6350.0f, 6350.01f, 6400.0f, 1.0e30f, -1.0e30f,
                           std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
    std::vector<C2DVector> points;
    for (float x : edges)
        for (float y : edges)
            points.push_back({x, y});
    std::mt19937 random(681);
    // The range goes past the map on both sides, from cell -3 to cell 67, so random points also
    // test the answer off the grid.
    std::uniform_real_distribution<float> spread(-300.0f, 6700.0f);
    for (int i = 0; i < 20000; ++i)
        points.push_back({spread(random), spread(random)});
    for (const C2DVector& p : points) {
        const EGL::CIntPosition cell = L().ToCellNearest(p);
        for (const uint8_t mask : {CGrid::Blocked, CGrid::Bit4}) {
            // The grid's own answer for the nearest cell is the reference. The mask is printed as
            // int because a uint8_t would be streamed as a character.
            ASSERT_EQ(L().IsPositionBlocked(p, mask), L().GetGrid().TestFlags(cell.x, cell.y, mask))
                << p.x << ", " << p.y << " mask " << int{mask};
        }
    }
}

TEST(Landscape, GridSizeRoundsDownAndFollowsTheLargerAxis) {
    // The rows fit one rule: the larger axis plus 2, rounded down to a multiple of 16. So 14 gives
    // 16, 13 gives 15 and thus 0, 40 gives 42 and thus 32, and 20 x 40 takes the 40.
    const struct {
        uint32_t sizeX;
        uint32_t sizeY;
        uint32_t grid;
    } rows[] = {{65, 65, 64}, {40, 40, 32}, {20, 40, 32}, {257, 513, 512}, {14, 14, 16}, {13, 13, 0}};
    for (const auto& row : rows) {
        CGLELandscape landscape(row.sizeX, row.sizeY);
        EXPECT_EQ(landscape.GetGrid().GetSize(), row.grid) << row.sizeX << " x " << row.sizeY;
    }
    // The limit is exclusive at 832 per axis, one axis out of range is enough to refuse, and zero
    // is refused too.
    EXPECT_FALSE(CGLELandscape::IsValidSize(832, 10));
    EXPECT_FALSE(CGLELandscape::IsValidSize(10, 0));
    EXPECT_TRUE(CGLELandscape::IsValidSize(831, 831));
}

TEST_F(LandscapeFixture, ForcedWalkableStopsBitOneAndTheRestOfTheMask) {
    // Makes the tiling ready; without it the calls compared below would not be recorded.
    L().RebuildBlocking(true);
    Calls().clear();
    L().SetCellBlocking(10, 10, CGrid::ForcedWalkable);
    // On a forced walkable cell a mask that contains Blocked is dropped as a whole, so Bit4 is not
    // set either. The same Bit4 passes when it comes alone.
    L().SetCellBlocking(10, 10, CGrid::Blocked | CGrid::Bit4);
    EXPECT_EQ(Cell(10, 10), CGrid::ForcedWalkable);
    L().SetCellBlocking(10, 10, CGrid::Bit4);
    EXPECT_EQ(Cell(10, 10), CGrid::ForcedWalkable | CGrid::Bit4);
    L().SetCellBlocking(11, 10, CGrid::Blocked);
    // Only the newly blocked cell is reported. Setting ForcedWalkable or Bit4 on (10, 10) and the
    // refused mask before it left no call.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"blocked 11 10"}));
    Calls().clear();
    // The rectangle covers 1000 to 1100, which is cells 10 to 11 on both axes. Clearing
    // ForcedWalkable reports each of the four cells, row by row, although only (10, 10) had the
    // flag.
    L().ClearBlockingRect({1000.0f, 1000.0f}, {0.0f, 0.0f}, {100.0f, 100.0f}, 0.0f, CGrid::ForcedWalkable);
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"changed 10 10", "changed 11 10", "changed 10 11", "changed 11 11"}));
    // Only the bits of the mask are cleared, so Bit4 survives.
    EXPECT_EQ(Cell(10, 10), CGrid::Bit4);
}

TEST_F(LandscapeFixture, ClearingWalkBlockingTellsTheTilingAndFiresTheSignal) {
    struct Listener {
        std::vector<C2DVector> seen;
        void OnRemoved(C2DVector pos) { seen.push_back(pos); }
    } listener;
    L().GetBlockingRemovedSignal().Connect(&listener, &Listener::OnRemoved);
    // Both coordinates round to cell 10: 10.49 + 0.5 and 9.51 + 0.5 both have the floor 10.
    L().SetCellBlockingAt({1049.0f, 951.0f}, CGrid::Blocked);
    EXPECT_EQ(Cell(10, 10), CGrid::Blocked);
    L().ClearCellBlockingAt({1049.0f, 951.0f}, CGrid::Blocked);
    EXPECT_EQ(Cell(10, 10), 0);
    EXPECT_TRUE(listener.seen.empty());  // the tiling is not ready yet
    // From here on the tiling is ready, so the same clearing that was silent above now reports the
    // freed cell and fires the signal.
    L().RebuildBlocking(true);
    L().SetCellBlockingAt({1000.0f, 1000.0f}, CGrid::Blocked);
    Calls().clear();
    L().ClearCellBlockingAt({1000.0f, 1000.0f}, CGrid::Blocked);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"freed 10 10"}));
    ASSERT_EQ(listener.seen.size(), 1u);
    EXPECT_EQ(listener.seen[0].x, 1000.0f);
    // Around (2000, 2000) this reaches from 1900 to 2100, cells 19 to 21, so the corner cells
    // checked below are the ends of a 3 x 3 block.
    const std::vector<EGL::CLandscapeRect> rects = {{{-100.0f, -100.0f}, {100.0f, 100.0f}}};
    L().SetBlockingRects({2000.0f, 2000.0f}, rects, 0.0f, CGrid::Blocked);
    EXPECT_TRUE(L().IsAnyRectBlocked({2000.0f, 2000.0f}, rects, 0.0f, CGrid::Blocked));
    EXPECT_EQ(Cell(19, 19), CGrid::Blocked);
    EXPECT_EQ(Cell(21, 21), CGrid::Blocked);
    L().ClearBlockingRects({2000.0f, 2000.0f}, rects, 0.0f, CGrid::Blocked);
    EXPECT_FALSE(L().IsAnyRectBlocked({2000.0f, 2000.0f}, rects, 0.0f, CGrid::Blocked));
    // Nine cells are freed but the signal fires once for the whole call, not per cell; an empty
    // list of rectangles fires nothing.
    EXPECT_EQ(listener.seen.size(), 2u);
    L().ClearBlockingRects({2000.0f, 2000.0f}, {}, 0.0f, CGrid::Blocked);
    EXPECT_EQ(listener.seen.size(), 2u);
}

TEST_F(LandscapeFixture, RectanglesOffTheGridAreBlockedAndNeverWritten) {
    const C2DVector edge{6350.0f, 6350.0f};
    // No cell has been blocked yet. The answer is true only because the rectangle reaches to 6550,
    // past the last grid cell 63.
    EXPECT_TRUE(L().IsRectBlocked(edge, {-100.0f, -100.0f}, {200.0f, 200.0f}, 0.0f, CGrid::Blocked));
    // Writing the same kind of rectangle must be cut at the grid's edge, and the part inside is
    // still blocked.
    L().SetBlockingRect(edge, {-100.0f, -100.0f}, {5000.0f, 5000.0f}, 0.7f, CGrid::Blocked);
    EXPECT_EQ(Cell(63, 63), CGrid::Blocked);
    // Corners and an angle this large cannot be converted to cells directly. The call has to stay
    // inside the grid and still reach cell (0, 0).
    L().SetBlockingRect({0.0f, 0.0f}, {-1.0e30f, -1.0e30f}, {1.0e30f, 1.0e30f}, 1.0e30f, CGrid::Bit4);
    EXPECT_EQ(Cell(0, 0) & CGrid::Bit4, CGrid::Bit4);
    EXPECT_TRUE(L().IsPositionBlocked({-100.0f, 0.0f}, CGrid::Blocked));
    EXPECT_TRUE(L().IsPositionBlocked({1.0e30f, 0.0f}, CGrid::Blocked));
}

// One height pattern around a cell of height 3000. The names become the test names, so they must
// be unique and hold only letters, digits and underscores.
struct SlopeCase {
    const char* name;
    uint16_t neighbour;       // height of the right neighbour
    uint16_t otherNeighbour;  // height of the left neighbour
    bool steep;
};

class SlopeTest : public testing::TestWithParam<SlopeCase> {};

TEST_P(SlopeTest, SteepWhenANeighbourDiffersByMoreThan100AndNoneIsEqual) {
    const SlopeCase& c = GetParam();
    CGLELandscape landscape(33, 33);
    auto& hi = landscape.GetTerrainHiRes();
    // Cell (10, 10) at 3000; above and below it 2950, left and right as given.
    hi.SetHeight(10, 10, 3000);
    // The cells above and below differ by 50, neither equal to 3000 nor more than 100 away, so the
    // left and right heights alone decide the result.
    hi.SetHeight(10, 9, 2950);
    hi.SetHeight(10, 11, 2950);
    hi.SetHeight(11, 10, c.neighbour);
    hi.SetHeight(9, 10, c.otherNeighbour);
    landscape.ResetTerrainBlocking(false);
    const uint8_t cell = landscape.GetGrid().Get(10, 10);
    EXPECT_EQ((cell & CGrid::Steep) != 0, c.steep);
    // On this dry cell Blocked follows Steep, so both flags are expected together.
    EXPECT_EQ((cell & CGrid::Blocked) != 0, c.steep);
}

// The limit is strict: 2899 differs by 101 and is steep, 2900 differs by exactly 100 and is not.
// Higher neighbours count like lower ones, and one neighbour at 3000 cancels the steepness even
// beside one that is 101 lower.
INSTANTIATE_TEST_SUITE_P(Neighbours, SlopeTest,
                         testing::Values(SlopeCase{"By101", 2899, 2950, true}, SlopeCase{"By100", 2900, 2950, false},
                                         SlopeCase{"Above101", 3101, 2950, true},
                                         SlopeCase{"By101ButOneEqual", 2899, 3000, false}),
                         [](const testing::TestParamInfo<SlopeCase>& info) { return info.param.name; });

TEST_F(LandscapeFixture, UnderWaterCellKeepsSteepWithoutBlockedWhileWaterDoesNotBlock) {
    auto& hi = L().GetTerrainHiRes();
    // A steep pit under the water level of 1500 around cell (20, 20).
    hi.SetHeight(20, 20, 1000);
    L().SetWaterBlocks(false);
    L().ResetTerrainBlocking(false);
    // The pit is 1000 below its four neighbours, hence Steep. Being under water it does not get
    // Blocked while water does not block.
    EXPECT_EQ(Cell(20, 20), CGrid::Steep);
    EXPECT_EQ(Cell(21, 20), 0);  // the rim has a neighbour of its own height
    L().SetWaterBlocks(true);
    L().UpdateTerrainBlocking(0, 0, 64, 64, false);
    EXPECT_EQ(Cell(20, 20), CGrid::Steep | CGrid::Blocked);
    EXPECT_TRUE(L().IsBelowWater(20, 20));
    // A forced walkable cell no longer counts as below water, though its height stays under the
    // level; IsWaterOrBit2 and the range query below still see the water.
    L().SetCellBlocking(20, 20, CGrid::ForcedWalkable);
    EXPECT_FALSE(L().IsBelowWater(20, 20));
    EXPECT_TRUE(L().IsWaterOrBit2(20, 20));
    // The two points are opposite corners, here with the larger one first. The pit lies at (2000,
    // 2000), so a range from 1900 holds it and one from 2100 does not.
    EXPECT_TRUE(L().IsAnyWaterInRange({2500.0f, 2500.0f}, {1900.0f, 1900.0f}));
    EXPECT_FALSE(L().IsAnyWaterInRange({2500.0f, 2500.0f}, {2100.0f, 2100.0f}));
    // The area covers cells 19 to 20, so its only cell under water is the forced walkable pit,
    // which does not count. The area at (2900, 2900) holds the plain pit (30, 30), and that one
    // cell is enough.
    EXPECT_TRUE(L().IsAreaBelowWater({1900.0f, 1900.0f}, {0.0f, 0.0f}, {100.0f, 100.0f}, 0.0f) == false);
    hi.SetHeight(30, 30, 1000);
    EXPECT_TRUE(L().IsAreaBelowWater({2900.0f, 2900.0f}, {0.0f, 0.0f}, {100.0f, 100.0f}, 0.0f));
}

TEST_F(LandscapeFixture, TerrainHeightAndDrowningCells) {
    auto& hi = L().GetTerrainHiRes();
    hi.SetHeight(12, 7, 1234);
    hi.SetHeight(65, 65, 4321);  // the border node
    // The nearest node is read: 11.51 + 0.5 gives 12 and 7.49 + 0.5 gives 7.
    EXPECT_EQ(L().GetTerrainHeightAt({1151.0f, 749.0f}), 1234);
    // Coordinates far outside are clamped to the border nodes, which lie one step beyond the map's
    // own nodes 0 to 64, so this reads node (65, 65).
    EXPECT_EQ(L().GetTerrainHeightAt({1.0e9f, 1.0e9f}), 4321);
    EXPECT_EQ(L().GetTerrainHeightAt({-1.0e9f, 0.0f}), 2000);
    hi.SetHeight(12, 7, 1000);  // under the water level of 1500
    // Both conditions are needed. Writing a height does not update the blocking grid, so the cell
    // is under water here but not blocked until the next line.
    EXPECT_FALSE(L().IsBlockedUnderWater({1200.0f, 700.0f}));
    L().SetCellBlocking(12, 7, CGrid::Blocked);
    EXPECT_TRUE(L().IsBlockedUnderWater({1200.0f, 700.0f}));
    L().SetCellBlocking(13, 7, CGrid::Blocked);
    EXPECT_FALSE(L().IsBlockedUnderWater({1300.0f, 700.0f}));  // blocked, but dry
}

TEST_F(LandscapeFixture, BlockingTerrainTypesAndTypeChangesUpdateAround) {
    auto& lo = L().GetTerrainLowRes();
    // One low-res cell covers 4 x 4 grid cells, so (2, 3) stands for cells 8 to 11 by 12 to 15 and
    // its corner lies at 2 * 400 = 800 and 3 * 400 = 1200.
    lo.SetTerrainType(2, 3, 5);  // starts blocking: update around (800, 1200)
    EXPECT_EQ(m_entities.journal, (std::vector<std::string>{"around 800 1200 3000"}));
    for (int32_t y = 12; y < 16; ++y)
        for (int32_t x = 8; x < 12; ++x)
            EXPECT_EQ(Cell(x, y), CGrid::Blocked) << x << "," << y;
    EXPECT_EQ(Cell(7, 12), 0);
    L().SetCellBlocking(9, 13, CGrid::Bit4);
    lo.SetTerrainType(2, 3, 6);  // stops blocking: the cell is freed first
    // Freeing empties the whole cell, so the Bit4 set by hand goes together with Blocked.
    EXPECT_EQ(Cell(9, 13), 0);
    EXPECT_EQ(m_entities.journal.size(), 2u);
    lo.SetTerrainType(2, 3, 7);  // neither blocks: nothing around
    EXPECT_EQ(m_entities.journal.size(), 2u);
    // Covers grid cells 10 to 18, which belong to the low-res cells 2 to 4. The corner (18, 18) is
    // skipped, but others such as (16, 16) still paint (4, 4), while (1, 1) and (5, 5) lie
    // outside.
    L().PaintTerrainType({1000.0f, 1000.0f}, {0.0f, 0.0f}, {800.0f, 800.0f}, 5, 0.0f);
    EXPECT_EQ(lo.GetTerrainType(3, 3), 5);
    EXPECT_EQ(lo.GetTerrainType(4, 4), 5);
    EXPECT_EQ(lo.GetTerrainType(1, 1), 1);
    EXPECT_EQ(lo.GetTerrainType(5, 5), 1);
}

TEST_F(LandscapeFixture, PaintingSkipsTheCornerCells) {
    // A 1 x 1 cell rectangle: its four cells are all corners.
    L().PaintTerrainType({400.0f, 400.0f}, {0.0f, 0.0f}, {100.0f, 100.0f}, 9, 0.0f);
    EXPECT_EQ(L().GetTerrainLowRes().GetTerrainType(1, 1), 1);
    // Now cells 4 to 6 are covered, so cells that are not corners lie in low-res cell (1, 1),
    // which spans 4 to 7.
    L().PaintTerrainType({400.0f, 400.0f}, {0.0f, 0.0f}, {200.0f, 200.0f}, 9, 0.0f);
    EXPECT_EQ(L().GetTerrainLowRes().GetTerrainType(1, 1), 9);  // the middle cell (5, 5)
}

TEST_F(LandscapeFixture, FreePositions) {
    const C2DVector pos{1020.0f, 1010.0f};
    // When the cell of the position is already free, the position comes back as given and is not
    // snapped to the cell's 1000.
    EXPECT_EQ(L().FindFreePositionMasked(pos, 500.0f, CGrid::Blocked).x, 1020.0f);
    L().SetCellBlocking(10, 10, CGrid::Blocked);
    // With its own cell blocked the search goes round in rings and returns a cell's position, not
    // the offset input.
    const C2DVector moved = L().FindFreePositionMasked(pos, 500.0f, CGrid::Blocked);
    EXPECT_EQ(moved.x, 900.0f);  // ring 1 starts at (9, 11)
    EXPECT_EQ(moved.y, 1100.0f);
    C2DVector found = L().FindFreePosition(pos, CGrid::Blocked, nullptr);
    EXPECT_EQ(found.x, 900.0f);
    // A moving entity's target is 10 units from the first candidate. FindFreePosition passes over
    // that cell, whereas FindFreePositionNear below still returns it.
    m_entities.movingTargets.push_back({890.0f, 1100.0f});
    found = L().FindFreePosition(pos, CGrid::Blocked, nullptr);
    EXPECT_EQ(found.x, 1000.0f);  // the next cell of the ring
    EXPECT_EQ(found.y, 1100.0f);
    EGL::CBlockingStatusPredicate walkable(CGrid::Blocked, false);
    C2DVector out;
    // A radius of 10 still finds a cell of ring 1, so the radius is no exact limit on the
    // distance.
    EXPECT_TRUE(L().FindFreePositionNear(pos, 10.0f, walkable, out));
    EXPECT_EQ(out.x, 900.0f);
    // Everything blocked: the inputs come back.
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            L().SetCellBlocking(x, y, CGrid::Blocked);
    EXPECT_EQ(L().FindFreePosition(pos, CGrid::Blocked, nullptr).x, 1020.0f);
    // The huge radius must not make the search run on past the grid; it ends and gives back the
    // input. FindFreePositionNear reports failure by its return value instead.
    EXPECT_EQ(L().FindFreePositionMasked(pos, 1.0e30f, CGrid::Blocked).y, 1010.0f);
    EXPECT_FALSE(L().FindFreePositionNear(pos, 300.0f, walkable, out));
}

TEST_F(LandscapeFixture, SectorPredicatesReadTheTiles) {
    // Tiles are stored row by row with 64 per row, so these are cells (12, 10) and (13, 10).
    L().GetTileGrid()[10 * 64 + 12] = 7;
    L().GetTileGrid()[10 * 64 + 13] = 8;
    EXPECT_EQ(L().GetSectorAt({1200.0f, 1000.0f}), 7u);
    // The packed form holds y in the upper 16 bits and x in the lower ones. An index off the grid,
    // such as x = 64, reads as 0.
    EXPECT_EQ(L().GetTileIndexPacked(10u << 16 | 13u), 8);
    EXPECT_EQ(L().GetTileIndex(64, 0), 0);
    // The start cell is free but belongs to sector 7, so the search has to move on to the
    // neighbour in sector 8.
    EGL::CUnblockedInSectorPredicate inSector(CGrid::Blocked, 8, L());
    C2DVector out;
    ASSERT_TRUE(L().FindFreePositionNear({1200.0f, 1000.0f}, 100.0f, inSector, out));
    EXPECT_EQ(out.x, 1300.0f);
    EGL::CUnblockedInLargeSectorPredicate large(10, L());
    ASSERT_TRUE(L().FindFreePositionNear({1300.0f, 1000.0f}, 100.0f, large, out));
    EXPECT_EQ(out.x, 1200.0f);  // sector 7 has 40 cells, sector 8 only 3
}

TEST_F(LandscapeFixture, PlacementByPointsRectanglesAndPosition) {
    m_entities.blockingType = 4;
    EXPECT_FALSE(L().IsEntityTypePlaceable(3, {1000.0f, 1000.0f}, 0.0f, 1));  // no props
    EXPECT_TRUE(L().IsEntityTypePlaceable(4, {1000.0f, 1000.0f}, 0.0f, 1));
    EXPECT_FALSE(L().IsEntityTypePlaceable(4, {-1.0f, 1000.0f}, 0.0f, 1));
    // An odd count is centred on a cell and gives 900, 1000 and 1100 per axis. An even count is
    // centred between cells and gives 850, 950, 1050 and 1150.
    const std::vector<C2DVector> odd = L().GetBlockedPoints({1000.0f, 1000.0f}, 3);
    ASSERT_EQ(odd.size(), 9u);
    EXPECT_EQ(odd.front().x, 900.0f);
    EXPECT_EQ(odd.back().y, 1100.0f);
    const std::vector<C2DVector> even = L().GetBlockedPoints({1000.0f, 1000.0f}, 4);
    ASSERT_EQ(even.size(), 16u);
    EXPECT_EQ(even.front().x, 850.0f);
    EXPECT_EQ(even.back().x, 1150.0f);
    m_entities.numBlockedPoints = 3;
    // The blocked cell lies at the corner point (1100, 1100) of the 3 x 3 points around (1000,
    // 1000). Around x = 700 the points end at 800 and miss it; around x = 50 they start at -50.
    L().SetCellBlocking(11, 11, CGrid::Blocked);
    EXPECT_FALSE(L().IsEntityTypePlaceable(4, {1000.0f, 1000.0f}, 0.0f, 1));
    EXPECT_TRUE(L().IsEntityTypePlaceable(4, {700.0f, 1000.0f}, 0.0f, 1));
    EXPECT_FALSE(L().IsEntityTypePlaceable(4, {50.0f, 1000.0f}, 0.0f, 1));  // a point leaves the world
    // Without blocked points the placement is judged by the area's rectangles.
    m_entities.numBlockedPoints = 0;
    m_entities.area = {{{-250.0f, -50.0f}, {250.0f, 50.0f}}};
    // The rectangle spans x 850 to 1350 and y 1050 to 1150 and so hits the blocked cell (11, 11);
    // at y = 1500 it is clear of it.
    EXPECT_FALSE(L().IsEntityTypePlaceable(4, {1100.0f, 1100.0f}, 0.0f, 1));
    EXPECT_TRUE(L().IsEntityTypePlaceable(4, {1100.0f, 1500.0f}, 0.0f, 1));
    EXPECT_FALSE(L().IsEntityTypePlaceable(4, {200.0f, 1500.0f}, 0.0f, 1));
    // Unturned, the rectangle reaches 200 - 250 = -50, outside the world. A quarter turn swaps its
    // sides, and then x runs only from about 150 to 250.
    EXPECT_TRUE(L().IsEntityTypePlaceable(4, {200.0f, 1500.0f}, 1.5707964f, 1));  // turned, it fits
}

TEST_F(LandscapeFixture, SnappingAndTheLastFreePositionOnALine) {
    // Odd sizes snap to multiples of 100, so 1049 and 1051 part ways. Even sizes snap to the
    // middle between cells, 1050 for both.
    const C2DVector snappedOdd = L().SnapToGrid(3, {1049.0f, 1051.0f});
    EXPECT_EQ(snappedOdd.x, 1000.0f);
    EXPECT_EQ(snappedOdd.y, 1100.0f);
    const C2DVector snappedEven = L().SnapToGrid(2, {1049.0f, 1051.0f});
    EXPECT_EQ(snappedEven.x, 1050.0f);
    EXPECT_EQ(snappedEven.y, 1050.0f);
    // The snapped point is (1000, 1100). The offsets of the given point from it, 49 and 20, are
    // each cut to 10 and added back.
    const C2DVector clamped = L().SnapAndClamp(3, {1049.0f, 1120.0f}, 10.0f);
    EXPECT_EQ(clamped.x, 1010.0f);
    EXPECT_EQ(clamped.y, 1110.0f);
    L().SetCellBlocking(16, 10, CGrid::Blocked);
    C2DVector to{2000.0f, 1000.0f};
    // The line is walked in ten steps of 100. The step to 1600 meets the blocked cell (16, 10), so
    // 1500 is the last free position.
    L().GetLastFreePositionOnLine({1000.0f, 1000.0f}, to);
    EXPECT_EQ(to.x, 1500.0f);
    to = {9000.0f, 1000.0f};  // clamped to 6300 first
    L().GetLastFreePositionOnLine({6000.0f, 1000.0f}, to);
    EXPECT_EQ(to.x, 6300.0f);
}

// The last free position found by testing each of the ten steps with IsInWorld and IsPositionBlocked.
C2DVector StepByStepLastFree(const CGLELandscape& landscape, const C2DVector& from, const C2DVector& to) {
    C2DVector end = to;
    landscape.ClampToWorld(end, 100.0f);
    // The step is taken from the clamped end, so a target outside the world shortens the steps
    // instead of cutting the walk off early.
    const C2DVector step{(end.x - from.x) / 10.0f, (end.y - from.y) / 10.0f};
    // The start itself is not tested. If the first step fails, the start comes back even when it
    // is blocked or outside the world.
    C2DVector expected = from;
    C2DVector p = from;
    for (int i = 0; i < 10; ++i) {
        // The position is built up by repeated addition. The callers compare floats exactly, and
        // computing from + i * step could differ in the last bit.
        p = {p.x + step.x, p.y + step.y};
        // Both tests are made because their limits differ: positions from 6350 to 6400 are in the
        // world but already off the grid, which counts as blocked.
        if (!landscape.IsInWorld(p) || landscape.IsPositionBlocked(p, CGrid::Blocked))
            break;
        expected = p;
    }
    return expected;
}

TEST_F(LandscapeFixture, LastFreePositionMatchesTheStepByStepTests) {
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{16, 10}, {0, 30}, {63, 40}, {30, 63}, {45, 45}})
        L().SetCellBlocking(x, y, CGrid::Blocked);
    L().SetCellBlocking(20, 20, CGrid::Steep);  // another bit: not blocking here
    struct Line {
        C2DVector from, to;
    };
    // Inside, onto and off the edges (the grid ends a cell short of the world), from outside
    // the world, past blocked cells, halfway between cells and of no length.
    const std::vector<Line> lines = {
        {{1000.0f, 1000.0f}, {2000.0f, 1000.0f}}, {{1000.0f, 1000.0f}, {1000.0f, 6000.0f}},
        {{100.0f, 3000.0f}, {-500.0f, 3000.0f}},  {{5000.0f, 4000.0f}, {9000.0f, 4000.0f}},
        {{6350.0f, 6350.0f}, {6500.0f, 6500.0f}}, {{3000.0f, 5000.0f}, {3000.0f, 7000.0f}},
        {{-300.0f, -300.0f}, {1000.0f, 1000.0f}}, {{7000.0f, 3000.0f}, {5000.0f, 3000.0f}},
        {{1550.0f, 950.0f}, {1650.0f, 1049.0f}},  {{1449.9f, 1050.0f}, {1750.1f, 950.0f}},
        {{2000.0f, 2000.0f}, {5000.0f, 5000.0f}}, {{4000.0f, 4000.0f}, {4000.0f, 4000.0f}},
        {{0.0f, 0.0f}, {6400.0f, 6400.0f}},       {{6300.0f, 100.0f}, {6399.0f, 6399.0f}},
    };
    // Two examples: 5000 to 9000 at y = 4000 clamps to 6300, goes in steps of 130 and meets
    // blocked cell (63, 40) on the tenth, leaving 6170. From (2000, 2000) to (5000, 5000) the walk
    // jumps from 4400 to 4700, past blocked cell (45, 45), and reaches its end.
    for (const Line& line : lines) {
        C2DVector to = line.to;
        L().GetLastFreePositionOnLine(line.from, to);

        const C2DVector expected = StepByStepLastFree(L(), line.from, line.to);
        EXPECT_EQ(to.x, expected.x) << line.from.x << "," << line.from.y << " -> " << line.to.x << "," << line.to.y;
        EXPECT_EQ(to.y, expected.y) << line.from.x << "," << line.from.y << " -> " << line.to.x << "," << line.to.y;
    }
}

TEST_F(LandscapeFixture, LastFreePositionMatchesTheStepByStepTestsNearEdgesAndBlockedCells) {
    // Scattered blocked cells, and the grid's last row and column free up to the edge.
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            if ((x * 7 + y * 3) % 11 == 0)
                L().SetCellBlocking(x, y, CGrid::Blocked);
    // Off, on and near the world's edges (at 0 and 6400; the grid's last cell is 63),
    // on cell borders and inside; every pair of these as start and end.
    const float coordinates[] = {-150.0f, 0.0f, 49.99f, 50.0f, 100.0f, 2345.6f, 6249.0f, 6350.0f, 6400.0f, 6450.0f};
    // Ten values in four loops give 10000 lines, so the first difference stops the test instead of
    // reporting each one.
    for (const float fx : coordinates)
        for (const float fy : coordinates)
            for (const float tx : coordinates)
                for (const float ty : coordinates) {
                    C2DVector to{tx, ty};
                    L().GetLastFreePositionOnLine({fx, fy}, to);
                    const C2DVector expected = StepByStepLastFree(L(), {fx, fy}, {tx, ty});
                    ASSERT_TRUE(to.x == expected.x && to.y == expected.y)
                        << fx << "," << fy << " -> " << tx << "," << ty << ": " << to.x << "," << to.y;
                }
}

TEST_F(LandscapeFixture, NotedFreeLineHoldsUntilTheGridOrAnEndChanges) {
    // The note keeps the last answer with what it was found for. The caller owns it and passes it
    // again to the next query.
    EGL::CFreeLineNote note;
    const C2DVector from{1000.0f, 1000.0f};
    const auto ask = [&](const C2DVector& start, const C2DVector& end) {
        C2DVector to = end;
        L().GetLastFreePositionOnLine(start, to, note);
        return to;
    };
    EXPECT_EQ(ask(from, {2000.0f, 1000.0f}).x, 2000.0f);
    // Answered from the note while nothing changed (a planted answer shows it); queries change nothing.
    note.free = {1.0f, 2.0f};
    EXPECT_FALSE(L().IsPositionBlocked({1500.0f, 1000.0f}, CGrid::Blocked));
    EXPECT_TRUE(L().IsInWorld({1500.0f, 1000.0f}));
    EXPECT_EQ(L().FindFreePositionMasked({1500.0f, 1000.0f}, 300.0f, CGrid::Blocked).x, 1500.0f);
    // The answer 1 could not come from walking the line, so it proves that the note was used and
    // that the queries in between did not invalidate it.
    EXPECT_EQ(ask(from, {2000.0f, 1000.0f}).x, 1.0f);
    // Another end, or the same end of another sign, is found again.
    EXPECT_EQ(ask(from, {2000.0f, 1500.0f}).y, 1500.0f);
    // Fills the note for a start of +0. The planted answer that follows must then not be given for
    // -0, although the two compare equal as floats, so the ends cannot be matched with a plain ==.
    EXPECT_EQ(ask({0.0f, 1000.0f}, {2000.0f, 1000.0f}).x, 2000.0f);
    note.free = {1.0f, 2.0f};
    EXPECT_EQ(ask({-0.0f, 1000.0f}, {2000.0f, 1000.0f}).x, 2000.0f);
    // Each blocking change on the line is seen (each one moves the answer).
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"cell blocked", [&] { L().SetCellBlocking(16, 10, CGrid::Blocked); }},
        {"cell freed", [&] { L().ClearCellBlockingAt({1600.0f, 1000.0f}, CGrid::Blocked); }},
        {"rect blocked", [&] { L().SetBlockingRect({1800.0f, 1000.0f}, {-50.0f, -50.0f}, {50.0f, 50.0f}, 0.0f, 1); }},
        {"rect freed", [&] { L().ClearBlockingRect({1800.0f, 1000.0f}, {-50.0f, -50.0f}, {50.0f, 50.0f}, 0.0f, 1); }},
        {"cell written", [&] { L().GetGrid().SetFlags(14, 10, CGrid::Blocked); }},
        {"grid cleared", [&] { L().GetGrid().Clear(); }},
    };
    // The order matters, since each freeing undoes the blocking before it. Blocking (16, 10) moves
    // the answer from 2000 to 1500, writing (14, 10) moves it to 1300, and freeing brings back
    // 2000. The last two changes go straight to the grid, so its own writes have to invalidate the
    // note as well.
    for (const auto& [name, change] : changes) {
        const C2DVector before = ask(from, {2000.0f, 1000.0f});
        change();
        C2DVector fresh{2000.0f, 1000.0f};
        L().GetLastFreePositionOnLine(from, fresh);
        // Makes sure the change really moved the answer; otherwise a stale note would pass the
        // comparison below.
        EXPECT_NE(fresh.x, before.x) << name;
        const C2DVector noted = ask(from, {2000.0f, 1000.0f});
        EXPECT_TRUE(noted.x == fresh.x && noted.y == fresh.y) << name << ": " << noted.x << " vs " << fresh.x;
    }
}

TEST_F(LandscapeFixture, ResetsAndRebuilds) {
    L().SetCellBlocking(5, 5, CGrid::Blocked | CGrid::ForcedWalkable | CGrid::Bit4 | CGrid::Steep);
    L().GetTerrainLowRes().SetTerrainType(0, 0, 5);
    // Changing the terrain type has already written to the journal, so both records are emptied to
    // show the rebuild alone.
    m_entities.journal.clear();
    Calls().clear();
    // With true the Steep flags already in the grid are kept and give Blocked again, while Bit4
    // and ForcedWalkable are dropped. With false, further down, steepness is found anew from the
    // flat heights and the cell ends at 0.
    L().RebuildBlocking(true);
    EXPECT_EQ(Cell(5, 5), CGrid::Steep | CGrid::Blocked);
    EXPECT_EQ(Cell(1, 1), CGrid::Blocked);
    EXPECT_EQ(m_entities.journal, (std::vector<std::string>{"all"}));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"init 64", "build"}));
    L().RebuildBlocking(false);
    EXPECT_EQ(Cell(5, 5), 0);
    L().SetCellBlocking(5, 5, CGrid::Bit4);
    // Water blocks by default, so this sets the same value. The surviving Bit4 shows that nothing
    // was rebuilt, as a rebuild would have dropped it.
    L().SetWaterBlocks(true);  // unchanged: no rebuild
    EXPECT_EQ(Cell(5, 5), CGrid::Bit4);
    Calls().clear();
    // Frees the 4 x 4 cells of the low-res cell except those on the grid's edge, so the first cell
    // reported is (1, 1), not (0, 0).
    L().ResetLowResCellBlocking(0, 0);
    EXPECT_EQ(Cell(0, 0), CGrid::Blocked);  // the grid's edge is kept
    EXPECT_EQ(Cell(1, 1), 0);
    EXPECT_EQ(Calls().front(), "freed 1 1");
    L().SetCellBlocking(30, 30, CGrid::Steep | CGrid::Blocked | CGrid::Bit4);
    m_entities.journal.clear();
    L().ResetAreaBlocking({28, 28}, {33, 33});
    // The reset finds steepness anew for the area, so on flat ground the Steep flag set by hand
    // disappears too.
    EXPECT_EQ(Cell(30, 30), 0);
    EXPECT_EQ(m_entities.journal, (std::vector<std::string>{"regions 28 28 33 33 126"}));
}

TEST_F(LandscapeFixture, UpdateBlockingAroundIsLocal) {
    L().GetTerrainLowRes().SetTerrainType(0, 0, 5);
    L().GetTerrainLowRes().SetTerrainType(12, 12, 5);
    L().RebuildBlocking(false);
    // Both blocking types have been entered by the rebuild. Emptying the grid leaves only what the
    // local update writes back.
    L().GetGrid().Clear();
    m_entities.journal.clear();
    // The radius reaches from 4600 to 5200. Low-res cell (12, 12) starts at 4800 and is inside,
    // while (0, 0) is far away.
    L().UpdateBlockingAround({4900.0f, 4900.0f}, 300.0f);
    EXPECT_EQ(Cell(48, 48), CGrid::Blocked);
    EXPECT_EQ(Cell(1, 1), 0);  // outside the radius
    EXPECT_EQ(m_entities.journal, (std::vector<std::string>{"around 4900 4900 300"}));
    // A centre outside the world is ignored, so the entities hear nothing more.
    L().UpdateBlockingAround({-10.0f, 0.0f}, 300.0f);
    EXPECT_EQ(m_entities.journal.size(), 1u);
}

TEST_F(LandscapeFixture, FlattenAreaSetsTheMeanAndBlocksSteepEdges) {
    auto& hi = L().GetTerrainHiRes();
    hi.SetHeight(10, 10, 2900);
    hi.SetHeight(11, 10, 3100);
    // These flags are written without Blocked to show how far the update around the flattened
    // cells goes: (15, 10) is near enough to gain Blocked, (30, 10) stays as it was. Steep itself
    // is kept, not found anew.
    L().GetGrid().SetFlags(15, 10, CGrid::Steep);
    L().GetGrid().SetFlags(30, 10, CGrid::Steep);
    L().FlattenArea({1000.0f, 1000.0f}, {0.0f, 0.0f}, {100.0f, 100.0f}, 0.0f);
    // Cells (10..11, 10..11): 2900 + 3100 + 2000 + 2000 = 10000, mean 2500.
    EXPECT_EQ(hi.GetHeight(10, 10), 2500);
    EXPECT_EQ(hi.GetHeight(11, 11), 2500);
    EXPECT_EQ(hi.GetHeight(12, 10), 2000);
    EXPECT_EQ(Cell(15, 10), CGrid::Steep | CGrid::Blocked);
    EXPECT_EQ(Cell(30, 10), CGrid::Steep);
    EXPECT_TRUE(hi.GetChanges().HasChanges());
    // This area holds no cell, so there is nothing to take a mean of; the call must simply return.
    L().FlattenArea({-5000.0f, -5000.0f}, {0.0f, 0.0f}, {100.0f, 100.0f}, 0.0f);  // nothing on the terrain
}

TEST_F(LandscapeFixture, SavedLandscapeRoundTripsByteForByte) {
    // Each value differs from a new map's default, so a part that was not saved or loaded cannot
    // match by chance.
    L().GetTerrainHiRes().SetHeight(3, 4, 1234);
    L().GetTerrainLowRes().SetWaterLevel(2, 2, 1999);
    L().SetWaterBlocks(false);
    L().SetCellBlocking(7, 8, CGrid::Bit4);
    QN::CMemoryStream first;
    L().SaveToStream(first);
    first.SetPosition(0);
    Calls().clear();
    std::unique_ptr<CGLELandscape> loaded = CGLELandscape::LoadSaved(first);
    ASSERT_NE(loaded, nullptr);
    // Loading asks the tiling for a "rebuild", unlike RebuildBlocking, which asks for a "build".
    EXPECT_EQ(Calls(), (std::vector<std::string>{"init 64", "rebuild"}));
    EXPECT_FALSE(loaded->GetWaterBlocks());
    EXPECT_EQ(loaded->GetTerrainHiRes().GetHeight(3, 4), 1234);
    EXPECT_EQ(loaded->GetGrid().Get(7, 8), CGrid::Bit4);
    EXPECT_EQ(loaded->GetVertexColors().GetSizeX(), 67u);
    QN::CMemoryStream second;
    loaded->SaveToStream(second);
    // The sizes are asserted first, since the buffers below are read by each stream's own size.
    ASSERT_EQ(second.GetSize(), first.GetSize());
    std::vector<uint8_t> a(first.GetSize());
    std::vector<uint8_t> b(second.GetSize());
    first.SetPosition(0);
    second.SetPosition(0);
    first.Read(a.data(), static_cast<uint32_t>(a.size()));
    second.Read(b.data(), static_cast<uint32_t>(b.size()));
    EXPECT_EQ(a, b);
}

// Offsets in a saved landscape: chunk header 8, "GLELandscape" 12, "EGL::LandscapeBase" 12, "CGrid" 12.
constexpr size_t GridSizeOffset = 8 + 12 + 12 + 12;

TEST_F(LandscapeFixture, DamagedSavedLandscapesAreRefused) {
    QN::CMemoryStream saved;
    L().SaveToStream(saved);
    std::vector<uint8_t> good(saved.GetSize());
    saved.SetPosition(0);
    saved.Read(good.data(), static_cast<uint32_t>(good.size()));
    // Follows the grid's 4-byte size and its 64 * 64 cells of one byte: 44 + 4 + 4096 + 25 = 4169.
    // The row below adds 8 to reach the third 4-byte value, the total.
    const size_t hiResSizes = GridSizeOffset + 4 + 64 * 64 + 12 + 1 + 12;
    // Each row damages one thing only. 48 is a grid size that a landscape can have, but not one of
    // 65 nodes. 0x10000 squared is 2^32, which wraps to 0 in 32 bits, so a check on the product
    // alone would let it through.
    const struct {
        const char* name;
        size_t offset;  // SIZE_MAX: cut
        uint32_t value;
    } rows[] = {{"GridOfAnotherSize", GridSizeOffset, 48},
                {"HugeGrid", GridSizeOffset, 0x10000},
                {"TerrainTotalWrong", hiResSizes + 8, 99},
                {"Truncated", SIZE_MAX, 0}};
    for (const auto& row : rows) {
        std::vector<uint8_t> bytes = good;
        // Either the second half is cut off or four bytes are overwritten, lowest byte first, on a
        // fresh copy so that rows do not affect each other.
        if (row.offset == SIZE_MAX)
            bytes.resize(bytes.size() / 2);
        else
            for (int b = 0; b < 4; ++b)
                bytes[row.offset + b] = static_cast<uint8_t>(row.value >> (8 * b));
        QN::CMemoryStream stream;
        stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        stream.SetPosition(0);
        EXPECT_EQ(CGLELandscape::LoadSaved(stream), nullptr) << row.name;
    }
}

// The terrains keep bounds of their heights and water levels, from which the
// landscape tells that no cell is below water. Every change of heights, levels
// or terrains must keep them bounds; new or loaded terrains start them afresh.
TEST_F(LandscapeFixture, NoCellBelowWaterFollowsHeightsLevelsAndNewTerrains) {
    const auto scan = [this] {
        // The plain answer, cell by cell. Each low-res level serves 4 x 4 nodes, and node 64 uses
        // the last one, 64 / 4 = 16. A height equal to the level is not below water.
        for (int32_t y = 0; y < 65; ++y)
            for (int32_t x = 0; x < 65; ++x)
                if (L().GetTerrainHiRes().GetHeight(x, y) < L().GetTerrainLowRes().GetWaterLevel(x / 4, y / 4))
                    return true;
        return false;
    };
    // New terrains whose bounds were left loose by a pit and a pond written and undone.
    const auto newTerrains = [this](uint16_t level) {
        auto hiRes = std::make_unique<EGL::CGLETerrainHiRes>(65, 65);
        // The written and undone values leave the lowest height at 1000 and the highest level at
        // 2500 if bounds only widen. Taking over the terrains must find 2000 and the given level
        // instead, or a dry map would seem to have water.
        hiRes->SetHeight(3, 3, 1000);
        hiRes->SetHeight(3, 3, 2000);
        auto lowRes = std::make_unique<EGL::CGLETerrainLowRes>(17, 17);
        lowRes->SetWaterLevel(8, 8, 2500);
        lowRes->SetWaterLevel(8, 8, level);
        // Ownership of both terrains passes to the landscape. The assertion only leaves this
        // lambda, not the test.
        ASSERT_TRUE(L().SetTerrain(std::move(hiRes), std::move(lowRes)));
    };
    // The steps build on each other and must keep their order. The expected value may be true on a
    // dry map: raising the last cell back to 1500 removes the water but does not tighten the
    // bound, and the border node at x = -1 counts though the scan does not visit it.
    const struct {
        const char* name;
        std::function<void()> change;
        bool mayHave;
    } steps[] = {
        {"FlatMap", [] {}, false},
        {"PondRises", [this] { L().GetTerrainLowRes().SetWaterLevel(3, 7, 2001); }, true},
        {"DryTerrains", [&] { newTerrains(1500); }, false},
        {"LastCellSinks", [this] { L().GetTerrainHiRes().SetHeight(64, 64, 1499); }, true},
        {"LastCellRises", [this] { L().GetTerrainHiRes().SetHeight(64, 64, 1500); }, true},
        {"SavedAndLoaded", [this] {
             QN::CMemoryStream saved;
             L().SaveToStream(saved);
             saved.SetPosition(0);
             m_landscape.reset();  // the old one's end clears the extents
             m_landscape = CGLELandscape::LoadSaved(saved);
             ASSERT_NE(m_landscape, nullptr);
         }, false},
        {"PondRisesAgain", [this] { L().GetTerrainLowRes().SetWaterLevel(3, 7, 2001); }, true},
        {"DryAgain", [&] { newTerrains(1500); }, false},
        {"BorderNodeSinks", [this] { L().GetTerrainHiRes().SetHeight(-1, 20, 0); }, true},
        {"FloodedTerrains", [&] { newTerrains(2001); }, true},
    };
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(L().MayHaveCellBelowWater(), step.mayHave) << step.name;
        // Checked in one direction only. Missing real water would be wrong, while a true answer
        // without water merely costs a closer look.
        if (scan())
            EXPECT_TRUE(L().MayHaveCellBelowWater()) << step.name;
    }
}

TEST(Landscape, SetTerrainRefusesGridsThatDoNotFit) {
    CGLELandscape landscape(33, 33);
    // A 65-node axis needs (65 - 1) / 4 + 1 = 17 low-res nodes, so 10 does not fit. Terrain
    // without a size is refused as well, and after both refusals the old grid is still in place.
    EXPECT_FALSE(landscape.SetTerrain(std::make_unique<EGL::CGLETerrainHiRes>(65, 65),
                                      std::make_unique<EGL::CGLETerrainLowRes>(10, 17)));
    EXPECT_FALSE(landscape.SetTerrain(std::make_unique<EGL::CGLETerrainHiRes>(),
                                      std::make_unique<EGL::CGLETerrainLowRes>(17, 17)));
    EXPECT_EQ(landscape.GetGrid().GetSize(), 32u);
    // The map need not be square: 97 nodes need 25 low-res ones, and the larger axis gives the
    // grid of 96.
    EXPECT_TRUE(landscape.SetTerrain(std::make_unique<EGL::CGLETerrainHiRes>(65, 97),
                                     std::make_unique<EGL::CGLETerrainLowRes>(17, 25)));
    EXPECT_EQ(landscape.GetGrid().GetSize(), 96u);
    EXPECT_EQ(EGL::GetLandscapeExtents().cellsY, 97);
}

}  // namespace

namespace {

// One step of a scripted sequence of edits.
void Edit(CGLELandscape& landscape, int step) {
    // Everything is computed from the step number, with no random source, so equal steps give
    // equal edits on different landscapes.
    const float angle = 0.37f * static_cast<float>(step);
    // The moduli keep the centre inside a 65-node world, x up to 5342 and y up to 5744, while the
    // pairs of positions take long to repeat.
    const C2DVector pos{700.0f + 211.0f * static_cast<float>(step % 23),
                        900.0f + 173.0f * static_cast<float>(step % 29)};
    const std::vector<EGL::CLandscapeRect> rects = {{{-250.0f, -120.0f}, {260.0f, 140.0f}}};
    switch (step % 4) {
    case 0:
        landscape.SetBlockingRects(pos, rects, angle, CGrid::Blocked);
        break;
    case 1:
        landscape.FlattenArea(pos, {-200.0f, -200.0f}, {200.0f, 200.0f}, angle);
        break;
    case 2:
        // Painting alternates between the blocking type 5 and type 2, so later edits also turn
        // blocked terrain back.
        landscape.PaintTerrainType(pos, {-300.0f, -300.0f}, {300.0f, 300.0f}, step % 8 == 2 ? 5 : 2, angle);
        break;
    default:
        landscape.ClearBlockingRects(pos, rects, angle * 0.5f, CGrid::Blocked);
        // The height stays far inside 16 bits: the last step, 79, gives 1500 + 37 * 79 = 4423.
        landscape.GetTerrainHiRes().SetHeight(step % 60, step % 50, static_cast<uint16_t>(1500 + 37 * step));
        // Needed after SetHeight, which changes the height but leaves the blocking grid as it was.
        landscape.UpdateTerrainBlockingAround(step % 60, step % 50, 4, true);
        break;
    }
}

// Gives the whole saved form as bytes, so that two landscapes can be compared at once in
// everything that is saved.
std::vector<uint8_t> Saved(const CGLELandscape& landscape) {
    QN::CMemoryStream stream;
    landscape.SaveToStream(stream);
    std::vector<uint8_t> bytes(stream.GetSize());
    stream.SetPosition(0);
    stream.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

TEST(Landscape, SameEditsGiveTheSameLandscapeAlsoAcrossASave) {
    CGLELandscape straight(65, 65);
    straight.SetTypeBytes(LandscapeTest::TestTypeBytes());
    CGLELandscape again(65, 65);
    again.SetTypeBytes(LandscapeTest::TestTypeBytes());
    for (int step = 0; step < 40; ++step) {
        Edit(straight, step);
        Edit(again, step);
    }
    // Has to hold before the save is tested; if equal edits could differ, a difference after
    // loading would prove nothing.
    ASSERT_EQ(Saved(straight), Saved(again));
    const std::vector<uint8_t> midway = Saved(straight);
    QN::CMemoryStream stream;
    stream.Write(midway.data(), static_cast<uint32_t>(midway.size()));
    stream.SetPosition(0);
    std::unique_ptr<CGLELandscape> loaded = CGLELandscape::LoadSaved(stream);
    ASSERT_NE(loaded, nullptr);
    // Set before editing goes on, since the type bytes decide whether the painted types block.
    loaded->SetTypeBytes(LandscapeTest::TestTypeBytes());
    for (int step = 40; step < 80; ++step) {
        Edit(straight, step);
        Edit(*loaded, step);
    }
    // Forty more edits bring out state that affects later results but was lost in the save, which
    // comparing right after loading could miss.
    EXPECT_EQ(Saved(*loaded), Saved(straight));
}

TEST(Landscape, StandInTilingMarksOffCellsAndTheBorder) {
    CGLELandscape landscape(49, 40);  // grid 48: row 40 and below lie off the map
    landscape.SetTypeBytes(LandscapeTest::TestTypeBytes());
    auto& lo = landscape.GetTerrainLowRes();
    // Low-res cells (5, 5) and (7, 5) cover x from 20 to 23 and from 28 to 31. Their level of 2500
    // is above the flat height of 2000.
    lo.SetWaterLevel(5, 5, 2500);  // cells 20..23 under water, water type 1
    lo.SetWaterLevel(7, 5, 2500);
    lo.SetWaterType(7, 5, 3);  // walkable
    landscape.RebuildBlocking(true);
    const CGrid& grid = landscape.GetGrid();
    // The outermost columns 0 and 47 are blocked on dry land, as is row 44, which the grid has but
    // the 40-node axis does not.
    EXPECT_TRUE(grid.TestFlags(0, 10, CGrid::Blocked));
    EXPECT_TRUE(grid.TestFlags(47, 10, CGrid::Blocked));
    EXPECT_TRUE(grid.TestFlags(10, 44, CGrid::Blocked));
    EXPECT_FALSE(grid.TestFlags(10, 10, CGrid::Blocked));
    EXPECT_TRUE(grid.TestFlags(21, 21, CGrid::Blocked));
    EXPECT_TRUE(grid.TestFlags(29, 21, CGrid::Blocked));
    // Changing the setting updates the grid by itself, so the reference taken above shows the new
    // flags without another call to RebuildBlocking.
    landscape.SetWaterBlocks(false);
    EXPECT_TRUE(grid.TestFlags(21, 21, CGrid::Blocked));    // water type 1 is not walkable
    EXPECT_FALSE(grid.TestFlags(29, 21, CGrid::Blocked));   // water type 3 is
    EXPECT_FALSE(grid.TestFlags(10, 44, CGrid::Blocked));   // off the map, but water does not block
    EXPECT_TRUE(landscape.IsOffCell(21, 21));
    EXPECT_FALSE(landscape.IsOffCell(29, 21));
}

TEST(Landscape, AFailedLoadLeavesTheExtentsOfTheLandscapeInUse) {
    CGLELandscape landscape(65, 65);
    QN::CMemoryStream empty;
    EXPECT_EQ(CGLELandscape::LoadSaved(empty), nullptr);
    // The extents are shared by the landscapes, so a load that fails must not leave them cleared
    // or changed while another landscape is alive.
    EXPECT_EQ(EGL::GetLandscapeExtents().cellsX, 65);
}

}  // namespace
