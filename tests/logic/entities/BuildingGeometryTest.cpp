/*
 * Checks the points a building offers to units, such as approach, leave, door, builder and attack
 * positions, and what placing it does to whatever stands there. Offsets are kept in the building's
 * own frame and turned with its orientation to give world positions, and ToFrame goes the other
 * way. Approach, leave and builder places also depend on which grid cells are free. Since placing
 * a building changes the grid and may remove entities, the order in which a test creates things
 * matters.
 */
#include "BuildingTestSupport.h"

#include "logic/engine/EntityManager.h"
#include "logic/engine/Landscape.h"
#include "logic/entities/AttachmentTypes.h"

#include <cmath>
#include <numbers>

// Where a building stands and the points it offers to units.
namespace EntitiesTest {

namespace {

using EGL::C2DVector;
using GGL::CBuilding;

constexpr float Pi = std::numbers::pi_v<float>;

class BuildingGeometry : public BuildingWorld {
protected:
    // Keeps a pointer to the registered properties, so a test can still change the type as long as
    // it does so before calling Make.
    void SetUp() override {
        BuildingWorld::SetUp();
        m_props = &m_world->NewBuildingType(m_type);
    }
    // Creates a real building for player 1, with all effects of placing: cells are marked and
    // units or objects in the way are handled.
    CBuilding& Make(C2DVector at = {3000.0f, 3000.0f}, float orientation = 0.0f) {
        return m_world->Building(m_world->Create(m_type, at, 0, 1, orientation));
    }
    EGL::CGLELandscape& Landscape() { return *m_world->world->GetLandscape(); }

    GGL::CGLBuildingProps* m_props = nullptr;
    uint32_t m_type = 0;
};

void ExpectNear(const C2DVector& actual, const C2DVector& expected, float tolerance = 0.01f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// Cell (29, 27) is one left of and three below the centre cell (30, 30), which gives the offset
// (-100, -300).
TEST_F(BuildingGeometry, TheApproachOffsetIsTheFirstBlockCellBesideTheBuilding) {
    CBuilding& building = Make();
    // (0, -400) lies on cell (30, 26); the first ring's first cell with bit 4 and without bit 1 is (29, 27).
    ExpectNear(building.GetApproachOffset(), {-100.0f, -300.0f});
    ExpectNear(building.GetApproachPosition(), {2900.0f, 2700.0f});
}

TEST_F(BuildingGeometry, ATurnedBuildingKeepsItsApproachOffset) {
    CBuilding& building = Make();
    const C2DVector offset = building.GetApproachOffset();
    building.SetOrientation(Pi / 2);
    ExpectNear(building.GetApproachOffset(), offset);
    // A quarter turn takes (x, y) to (-y, x), so the unchanged offset (-100, -300) now points to
    // (300, -100) from the centre.
    ExpectNear(building.GetApproachPosition(), {3000.0f + 300.0f, 3000.0f - 100.0f});
}

// When the approach cell is blocked, asking for the position searches for a free one within 500
// and stores it as the new offset. The answer can therefore differ from one call to the next.
TEST_F(BuildingGeometry, ABlockedApproachCellMovesWithin500AndStays) {
    CBuilding& building = Make();
    const C2DVector first = building.GetApproachPosition();
    Landscape().SetCellBlocking(29, 27, 1);
    const C2DVector moved = building.GetApproachPosition();
    EXPECT_GT(moved.Distance(first), 1.0f);
    EXPECT_LE(moved.Distance(first), 500.0f);
    EXPECT_FALSE(Landscape().IsPositionBlocked(moved, 1));
    ExpectNear(building.GetApproachOffset(), building.ToFrame(moved));
    // Freeing the old cell does not bring the old position back, because the stored offset has
    // been replaced.
    Landscape().ClearCellBlockingAt(first, 1);
    ExpectNear(building.GetApproachPosition(), moved);
}

TEST_F(BuildingGeometry, WithoutLeavePosUnitsLeaveAtTheApproachCell) {
    CBuilding& building = Make();
    ExpectNear(building.GetLeaveOffset(), building.GetApproachOffset());
    ExpectNear(building.GetLeavePosition(), building.GetApproachPosition());

    // The second type has its own leave point on the upper side. It is built at (1500, 1500), well
    // away from the first building, so neither disturbs the other's cells.
    uint32_t type = 0;
    m_world->NewBuildingType(type).leavePos = {0.0f, 400.0f};
    CBuilding& other = m_world->Building(m_world->Create(type, {1500.0f, 1500.0f}));
    EXPECT_GT(other.GetLeaveOffset().y, 0.0f);
    EXPECT_TRUE(other.IsLeavePositionClear());
}

// With a quarter turn the door at (0, -300) comes to (300, 0) from the centre, and builder slot 0
// at (-300, 0) comes to (0, -300).
TEST_F(BuildingGeometry, DoorAndBuilderSlotsAreInTheBuildingsFrame) {
    m_props->doorPos = {0.0f, -300.0f};
    m_props->constructionInfo.builderSlots.push_back({{-300.0f, 0.0f}, Pi});
    m_props->constructionInfo.builderSlots.push_back({{0.0f, 0.0f}, 0.0f});
    CBuilding& building = Make({3000.0f, 3000.0f}, Pi / 2);
    ExpectNear(building.GetDoorPosition(), {3300.0f, 3000.0f});
    EXPECT_EQ(building.GetNumberOfBuilderSlots(), 2);
    // The slot's angle is returned as the type gives it; the building's own quarter turn is not
    // added.
    EXPECT_FLOAT_EQ(building.GetBuilderSlotOrientation(0), Pi);
    // There are just two slots; an index beyond them is answered with a zero offset.
    ExpectNear(building.GetBuilderSlotOffset(5), {0.0f, 0.0f});
    // A slot is answered on a free cell near its place.
    const C2DVector onBlock = building.GetBuilderSlotPosition(0);
    // Slot 0 lies at (3000, 2700). One diagonal step between cells is about 141, so 150 allows a
    // move to a neighbouring cell.
    EXPECT_LE(onBlock.Distance({3000.0f, 2700.0f}), 150.0f);
    EXPECT_FALSE(Landscape().IsPositionBlocked(onBlock, 1));
    // Slot 1 is in the very middle of the building, so its position has to be moved to a cell
    // where a builder can stand.
    const C2DVector moved = building.GetBuilderSlotPosition(1);
    EXPECT_FALSE(Landscape().IsPositionBlocked(moved, 1));
}

// With true, the position is drawn from the left and lower sides; with false, the other two sides
// can come up as well. The lines at 310 lie 10 outside the block's edge at 300.
TEST_F(BuildingGeometry, AttackPositionsOfTwoSidesLieLeftAndBelow) {
    CBuilding& building = Make();
    bool otherSides = false;
    // Positions are drawn at random, so the first check must hold in each round, while the right
    // or upper side needs to appear just once in the 40 draws.
    for (int i = 0; i < 40; ++i) {
        const C2DVector p = building.ToFrame(building.GetAttackPosition(true));
        // Side 0 is x = -310, side 1 is y = -310 (both free cells here, so kept as drawn).
        EXPECT_TRUE(std::fabs(p.x + 310.0f) < 1.0f || std::fabs(p.y + 310.0f) < 1.0f) << p.x << ", " << p.y;
        const C2DVector q = building.ToFrame(building.GetAttackPosition(false));
        otherSides = otherSides || std::fabs(q.x - 310.0f) < 1.0f || std::fabs(q.y - 310.0f) < 1.0f;
    }
    EXPECT_TRUE(otherSides);
}

// For 600 by 400, half the shorter side is 200, and less one cell of 100 it is 100. The two small
// blocks have halves of 100 and 50 and keep them whole, so the radius does not shrink to zero.
TEST_F(BuildingGeometry, InnerRadiusIsHalfTheShorterSideLessACell) {
    struct Row {
        C2DVector low;
        C2DVector high;
        float radius;
    };
    const Row rows[] = {{{-300.0f, -200.0f}, {300.0f, 200.0f}, 100.0f},
                        {{-100.0f, -100.0f}, {100.0f, 100.0f}, 100.0f},
                        {{-50.0f, -50.0f}, {50.0f, 50.0f}, 50.0f}};
    float x = 1000.0f;
    for (const Row& row : rows) {
        uint32_t type = 0;
        GGL::CGLBuildingProps& props = m_world->NewBuildingType(type);
        props.terrainPos1 = row.low;
        props.terrainPos2 = row.high;
        EXPECT_FLOAT_EQ(m_world->Building(m_world->Create(type, {x, 5000.0f})).GetInnerRadius(), row.radius);
        // The buildings stand 1500 apart, so no block reaches into the next one.
        x += 1500.0f;
    }
}

// The block's edge at 300 is widened by one cell to 400, and the border itself still counts: 3400
// is inside and 3401 is not.
TEST_F(BuildingGeometry, APointOnTheWidenedBorderIsInside) {
    CBuilding& building = Make();
    EXPECT_TRUE(building.IsPositionInArea({3400.0f, 3000.0f}));
    EXPECT_TRUE(building.IsPositionInArea({2600.0f, 2600.0f}));
    EXPECT_FALSE(building.IsPositionInArea({3401.0f, 3000.0f}));
    building.SetOrientation(Pi / 4);
    // Turned by an eighth, the corner point (400, 400) lies on an axis of the building about 566
    // from the centre, beyond the 400 limit.
    EXPECT_FALSE(building.IsPositionInArea({3400.0f, 3400.0f}));
}

// Everything is put in place first and the building is created on top of it. Units are moved to
// free cells, while objects are deleted unless another entity holds them through a link.
TEST_F(BuildingGeometry, PlacingMovesUnitsOutAndRemovesObjectsNotHeld) {
    const uint32_t unitType = m_world->UnitType();
    const uint32_t objectType = m_world->ObjectType();
    const uint32_t units[] = {m_world->Create(unitType, {3000.0f, 3000.0f}),
                              m_world->Create(unitType, {3100.0f, 2900.0f})};
    const uint32_t loose = m_world->Create(objectType, {3000.0f, 3100.0f});
    const uint32_t held = m_world->Create(objectType, {2900.0f, 3000.0f});
    const uint32_t holder = m_world->Create(unitType, {1000.0f, 1000.0f});
    EGL::AttachEntity(&EGL::GetEntityByID(holder)->GetAttachable(), GGL::ATTACHMENT_HERO_HAWK, held, 0, 0);
    CBuilding& building = Make();
    for (uint32_t id : units) {
        // Looked up again by id, because a pointer taken before placing could belong to an entity
        // that was removed.
        EGL::CGLEEntity* unit = EGL::GetEntityByID(id);
        ASSERT_NE(unit, nullptr);
        EXPECT_FALSE(Landscape().IsPositionBlocked(unit->GetPosition(), 1)) << id;
        EXPECT_GT(unit->GetPosition().Distance(building.GetPosition()), 200.0f) << id;
    }
    EXPECT_EQ(EGL::GetEntityByID(loose), nullptr);
    EXPECT_NE(EGL::GetEntityByID(held), nullptr);
}

// Setting the position has to clear the marks at the old place as well as set them at the new one;
// otherwise the old ground would stay closed to building.
TEST_F(BuildingGeometry, MovingTheBuildingMovesItsBuildBlock) {
    CBuilding& building = Make();
    building.SetPosition({1500.0f, 1500.0f});
    EXPECT_EQ(m_world->Cell(30, 30) & 4, 0);
    EXPECT_NE(m_world->Cell(15, 15) & 4, 0);
}

// The answer lies on the block's rim on the side of the asking point: 3000 - 300 for a point to
// the left, 3000 + 300 for one above.
TEST_F(BuildingGeometry, FreePositionNearIsTheClosestFreeCellOfTheRectangle) {
    CBuilding& building = Make();
    ExpectNear(building.GetFreePositionNear({2000.0f, 3000.0f}), {2700.0f, 3000.0f});
    ExpectNear(building.GetFreePositionNear({3000.0f, 4000.0f}), {3000.0f, 3300.0f});
}

}  // namespace

}  // namespace EntitiesTest

namespace EntitiesTest {

namespace {

// A decoration goes if its type allows deletion and it blocks nothing. The grass at 400 from the
// centre is outside the block's edge at 300 and still removed, while the one at 1000 is out of
// reach.
TEST_F(BuildingGeometry, BuildingOverRemovesOnlyUnblockingDecorations) {
    auto decoration = [&](bool deleteWhenBuiltOn, bool blocking) {
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        props->accessCategory = 6;
        props->deleteWhenBuiltOn = deleteWhenBuiltOn;
        if (blocking)
            props->blockingArea.push_back({{-50.0f, -50.0f}, {50.0f, 50.0f}});
        // The counter outlives each call, so every decoration gets a type number of its own and
        // does not overwrite the properties of an earlier one.
        static uint32_t next = 100;
        const uint32_t type = next++;
        m_world->props->SetProps(type, std::move(props));
        return type;
    };
    const uint32_t grass = m_world->Create(decoration(true, false), {3400.0f, 3000.0f});
    const uint32_t kept = m_world->Create(decoration(false, false), {3000.0f, 3400.0f});
    const uint32_t rock = m_world->Create(decoration(true, true), {2600.0f, 3000.0f});
    const uint32_t far = m_world->Create(decoration(true, false), {4000.0f, 3000.0f});
    Make();
    EXPECT_EQ(EGL::GetEntityByID(grass), nullptr);
    EXPECT_NE(EGL::GetEntityByID(kept), nullptr);
    EXPECT_NE(EGL::GetEntityByID(rock), nullptr);
    EXPECT_NE(EGL::GetEntityByID(far), nullptr);
}

// A unit standing on the leave point does not make it unclear by itself. It does once another unit
// is linked to it for evasion, even though that other unit is far away.
TEST_F(BuildingGeometry, TheLeavePointIsNotClearWhileAUnitThereWaitsInEvasion) {
    CBuilding& building = Make();
    const uint32_t unitType = m_world->UnitType();
    const uint32_t waiting = m_world->Create(unitType, building.GetLeavePosition());
    const uint32_t other = m_world->Create(unitType, {1000.0f, 1000.0f});
    EXPECT_TRUE(building.IsLeavePositionClear());
    EGL::AttachEntity(&EGL::GetEntityByID(other)->GetAttachable(), GGL::AttachmentEvasion, waiting, 0, 0);
    EXPECT_FALSE(building.IsLeavePositionClear());
}

}  // namespace

}  // namespace EntitiesTest
