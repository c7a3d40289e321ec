/*
 * Checks the rectangle that a building claims on the grid with flag 4: how its corners follow the
 * angle, which cells it marks and clears, and how the ground below is levelled. Buildings are
 * created in the shared test world, and the outcome is read from cells and terrain heights. The
 * predicate that searches for building places is tried directly on the same grid, cell by cell.
 * Type properties are changed before a building is created from them, because creation already
 * marks the block and levels the ground.
 */
#include "BuildingTestSupport.h"

#include "logic/engine/Grid.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/entities/FreeBuildingPosPredicate.h"

#include <numbers>

// The build block of buildings and resource piles, and the predicate that
// finds places where a building fits.
namespace EntitiesTest {

namespace {

using EGL::C2DVector;
using GGL::CBuildBlockProperties;

// Kept as a double so that the rows are computed precisely and rounded to float once, at the call.
constexpr double Pi = std::numbers::pi;

// Four angles count as right: 0, a quarter, a half and three quarters of a turn. Angles are not
// wrapped, so a full turn and minus a quarter are treated as oblique. An offset of 1e-6 is several
// float steps at this size and survives the rounding.
TEST(BuildBlock, RightAnglesHoldWithinAHairOnly) {
    struct Row {
        double angle;
        bool right;
    };
    const Row rows[] = {{0.0, true},      {Pi / 2, true}, {Pi, true},  {3 * Pi / 2, true},
                        {Pi / 2 + 1e-6, false}, {0.5, false},   {2 * Pi, false}, {-Pi / 2, false}};
    for (const Row& row : rows)
        EXPECT_EQ(CBuildBlockProperties::IsRightAngle(static_cast<float>(row.angle)), row.right) << row.angle;
}

// At a right angle the first corner is returned as stored, even though its x is the larger one. At
// other angles the corners are sorted and moved out by 100: the smaller x is -300 and becomes
// -400, the smaller y is -200 and becomes -300.
TEST(BuildBlock, CornersWidenByOneCellAtOtherAngles) {
    CBuildBlockProperties props;
    props.terrainPos1 = {300.0f, -200.0f};
    props.terrainPos2 = {-300.0f, 200.0f};
    const C2DVector lowerRight = props.GetBuildBlockLower(0.0f);
    EXPECT_FLOAT_EQ(lowerRight.x, 300.0f);
    EXPECT_FLOAT_EQ(lowerRight.y, -200.0f);
    const C2DVector lower = props.GetBuildBlockLower(0.5f);
    const C2DVector upper = props.GetBuildBlockUpper(0.5f);
    EXPECT_FLOAT_EQ(lower.x, -400.0f);
    EXPECT_FLOAT_EQ(lower.y, -300.0f);
    EXPECT_FLOAT_EQ(upper.x, 400.0f);
    EXPECT_FLOAT_EQ(upper.y, 300.0f);
}

class BuildBlocks : public BuildingWorld {
protected:
    // Counts over cells 0 to 63 in both directions, so marks left anywhere in that range are
    // noticed, not just those near the building.
    int CountBit4() {
        int count = 0;
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
                count += (m_world->Cell(x, y) & 4) != 0;
        return count;
    }
};

// Equal corners mean that the type has no build block, so creating, setting, levelling and
// clearing must all leave the world as it was.
TEST_F(BuildBlocks, EqualCornersSetClearAndLevelNothing) {
    uint32_t type = 0;
    GGL::CGLBuildingProps& props = m_world->NewBuildingType(type);
    props.terrainPos1 = {100.0f, 100.0f};
    props.terrainPos2 = {100.0f, 100.0f};
    props.blockingArea.clear();
    EGL::CGLETerrainHiRes& terrain = m_world->world->GetLandscape()->GetTerrainHiRes();
    terrain.SetHeight(30, 30, 500);
    const uint32_t id = m_world->Create(type, {3000.0f, 3000.0f});
    GGL::CBuilding& building = m_world->Building(id);
    EXPECT_EQ(CountBit4(), 0);
    props.SetBuildBlock(building);
    EXPECT_EQ(CountBit4(), 0);
    props.LevelBuildBlock(building);
    EXPECT_EQ(terrain.GetHeight(30, 30), 500);
    // The mark is put down by hand on the building's own cell; clearing an empty block must not
    // take it away.
    m_world->world->GetLandscape()->SetCellBlocking(30, 30, 4);
    props.ClearBuildBlock(building);
    EXPECT_EQ(CountBit4(), 1);
}

TEST_F(BuildBlocks, SetAndClearMarkTheTurnedRectangle) {
    uint32_t type = 0;
    GGL::CGLBuildingProps& props = m_world->NewBuildingType(type);
    const uint32_t id = m_world->Create(type, {3000.0f, 3000.0f}, 0, 1, static_cast<float>(Pi / 2));
    // The block reaches 300 to each side, which is cells 27 to 33, seven in each direction. A
    // quarter turn of a square covers the same 49 cells.
    EXPECT_EQ(CountBit4(), 7 * 7);
    props.ClearBuildBlock(m_world->Building(id));
    EXPECT_EQ(CountBit4(), 0);
    m_world->Building(id).Kill(false);
    const uint32_t turned = m_world->Create(type, {3000.0f, 3000.0f}, 0, 1, 0.5f);
    // Widened by a cell on every side, then turned.
    EXPECT_GT(CountBit4(), 7 * 7 + 20);
    m_world->Building(turned).Kill(false);
    // Clearing has to use the same widened and turned shape as setting, or marks would be left at
    // the rim.
    EXPECT_EQ(CountBit4(), 0);
}

TEST_F(BuildBlocks, PlacingLevelsTheGroundUnderTheBlock) {
    uint32_t type = 0;
    m_world->NewBuildingType(type);
    EGL::CGLETerrainHiRes& terrain = m_world->world->GetLandscape()->GetTerrainHiRes();
    // Raises a single point in the middle of the block. After placing, it must be as high as (28,
    // 28), which also lies under the block.
    terrain.SetHeight(30, 30, 4900);
    m_world->Create(type, {3000.0f, 3000.0f});
    EXPECT_EQ(terrain.GetHeight(30, 30), terrain.GetHeight(28, 28));
    EXPECT_LT(terrain.GetHeight(30, 30), 4900);
}

// Test takes the cell of the building's centre. The shape reaches three cells each way, so x = 3
// touches column 0 and still fits, while y = 61 would need row 64.
TEST_F(BuildBlocks, TheFreePositionPredicateWantsTheShapeOnTheGridAndOffBit4) {
    const std::vector<EGL::CLandscapeRect> blocking{{{-200.0f, -200.0f}, {200.0f, 200.0f}}};
    GGL::CFreeBuildingPosPredicate predicate({-300.0f, -300.0f}, {300.0f, 300.0f}, blocking, 0.0f);
    EGL::CGLELandscape& landscape = *m_world->world->GetLandscape();
    // The grid is needed before the first Test. Later changes to cells are seen without setting it
    // again.
    predicate.SetGrid(&landscape.GetGrid());
    EXPECT_TRUE(predicate.Test(30, 30));
    EXPECT_TRUE(predicate.Test(3, 30));
    EXPECT_FALSE(predicate.Test(2, 30));  // the shape reaches x = -1
    EXPECT_FALSE(predicate.Test(30, 61));
    // Cell 33 is the outermost column of a shape centred on 30. Centred on 29 the shape ends at 32
    // and fits.
    landscape.SetCellBlocking(33, 30, 4);
    EXPECT_EQ(m_world->Cell(33, 30) & 1, 0);
    EXPECT_FALSE(predicate.Test(30, 30));
    EXPECT_TRUE(predicate.Test(29, 30));
    // The type's blocking reaches two cells each way, so around 29 it covers 27 to 31 and hits
    // this cell.
    landscape.SetCellBlocking(27, 30, 1);
    EXPECT_FALSE(predicate.Test(29, 30));  // walking blocked under the type's blocking
    EXPECT_TRUE(predicate.Test(25, 36));
}

// Unturned, the shape covers x 27 to 33 and y 29 to 31; after a quarter turn these ranges change
// places. Cell (33, 30) therefore stops the first predicate alone, and (30, 28) stops the turned
// one.
TEST_F(BuildBlocks, TheTurnedPredicateShapeFollowsTheAngle) {
    const std::vector<EGL::CLandscapeRect> none;
    GGL::CFreeBuildingPosPredicate straight({-300.0f, -100.0f}, {300.0f, 100.0f}, none, 0.0f);
    GGL::CFreeBuildingPosPredicate turned({-300.0f, -100.0f}, {300.0f, 100.0f}, none, static_cast<float>(Pi / 2));
    EGL::CGLELandscape& landscape = *m_world->world->GetLandscape();
    straight.SetGrid(&landscape.GetGrid());
    turned.SetGrid(&landscape.GetGrid());
    landscape.SetCellBlocking(33, 30, 4);
    EXPECT_FALSE(straight.Test(30, 30));
    EXPECT_TRUE(turned.Test(30, 30));
    landscape.SetCellBlocking(30, 28, 4);
    EXPECT_FALSE(turned.Test(30, 30));
}

}  // namespace

}  // namespace EntitiesTest
