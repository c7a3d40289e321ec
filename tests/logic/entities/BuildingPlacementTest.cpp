/*
 * Checks whether a building type may be placed at a position for a given player, and whether that
 * player can pay for it. Each case changes one condition, such as a resource pile, the world's
 * edge, blocked cells or nearby units, and asks CanPlaceBuildingAt again. The last part covers the
 * consistency checks on buildings that already stand, which hang on a switch outside the test
 * world. Numbers follow from the plain type's block, which reaches 300 to each side of the centre.
 */
#include "GameBuildingWorld.h"

#include "logic/engine/EntityManager.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/entities/BuildingPlacement.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/StaticCategoryIDs.h"

// Whether a building may stand at a place, and the checks of standing buildings.
namespace EntitiesTest {

namespace {

class Placement : public GameBuildings {
protected:
    // The pile type must exist before the mine's buildOn list can name it. These are types without
    // entities; each test creates what it needs.
    void SetUp() override {
        GameBuildings::SetUp();
        NewBuildingType(m_type);
        m_pile = ObjectType();
        GGL::CGLBuildingProps& mine = NewBuildingType(m_mine);
        mine.buildOn = {m_pile};
        m_unit = UnitType();
    }

    uint32_t m_type = 0;
    uint32_t m_pile = 0;
    uint32_t m_mine = 0;
    uint32_t m_unit = 0;
};

// A type with a buildOn list needs a matching pile at almost exactly the same place: 1.5 away is
// too far. Once a mine stands there the pile is taken, which blocks a second mine.
TEST_F(Placement, AMineNeedsAFreePileWithinOneUnit) {
    const uint32_t pile = Create(m_pile, {3000.0f, 3000.0f}, 0, 0);
    ASSERT_NE(pile, 0u);
    EXPECT_FALSE(GGL::CanPlaceBuildingAt(m_mine, 1, {3001.5f, 3000.0f}, 0.0f));
    EXPECT_TRUE(GGL::CanPlaceBuildingAt(m_mine, 1, {3000.0f, 3000.0f}, 0.0f));
    EXPECT_TRUE(GGL::IsBuildOnBaseFree(pile));
    ASSERT_NE(Create(m_mine, {3000.0f, 3000.0f}), 0u);
    EXPECT_FALSE(GGL::IsBuildOnBaseFree(pile));
    EXPECT_FALSE(GGL::CanPlaceBuildingAt(m_mine, 1, {3000.0f, 3000.0f}, 0.0f));
    // Ids that name no entity are answered with false and not treated as a free base.
    EXPECT_FALSE(GGL::IsBuildOnBaseFree(0));
    EXPECT_FALSE(GGL::IsBuildOnBaseFree(0xFFFFF));
}

// A centre at 300 puts the block's edge exactly on 0, which is allowed; 299 would put it at -1.
// The far side works the same way.
TEST_F(Placement, TheBuildBlockMustLieInsideTheWorld) {
    const float edge = m_world->GetLandscape()->GetWorldSize().x;
    struct Row {
        EGL::C2DVector position;
        bool placeable;
    };
    const Row rows[] = {{{300.0f, 3000.0f}, true},
                        {{299.0f, 3000.0f}, false},
                        {{3000.0f, 299.0f}, false},
                        {{edge - 300.0f, 3000.0f}, true},
                        {{edge - 299.0f, 3000.0f}, false}};
    for (const Row& row : rows)
        EXPECT_EQ(GGL::CanPlaceBuildingAt(m_type, 1, row.position, 0.0f), row.placeable)
            << row.position.x << "," << row.position.y;
}

TEST_F(Placement, StandingBuildingsAndBlockedCellsRefuseThePlace) {
    ASSERT_TRUE(GGL::CanPlaceBuildingAt(m_type, 1, {3000.0f, 3000.0f}, 0.0f));
    Create(m_type, {3000.0f, 3000.0f});
    EXPECT_FALSE(GGL::CanPlaceBuildingAt(m_type, 1, {3000.0f, 3000.0f}, 0.0f));
    // Centred on 3500 the block starts at 3200 and overlaps the standing one, which ends at 3300.
    // At 3700 it starts at 3400 and is clear.
    EXPECT_FALSE(GGL::CanPlaceBuildingAt(m_type, 1, {3500.0f, 3000.0f}, 0.0f));
    EXPECT_TRUE(GGL::CanPlaceBuildingAt(m_type, 1, {3700.0f, 3000.0f}, 0.0f));
    m_world->GetLandscape()->SetBlockingRect({1500.0f, 1500.0f}, {-100.0f, -100.0f}, {100.0f, 100.0f}, 0.0f,
                                              EGL::CGrid::Blocked);
    // Confirms that the blocking reached the cell, so the refusal below has a known cause.
    ASSERT_NE(m_world->GetLandscape()->GetGrid().Get(15, 15) & EGL::CGrid::Blocked, 0);
    EXPECT_FALSE(GGL::CanPlaceBuildingAt(m_type, 1, {1500.0f, 1500.0f}, 0.0f));
}

// Decided by the asking player's relation to the unit's owner, and just for units inside the
// rectangle: (0, 250) is within 300 and refuses, (350, 350) is not. Asking as player 0 fails over
// any unit inside but succeeds on empty ground.
TEST_F(Placement, OwnAndAlliedUnitsAllowThePlaceOthersInsideDoNot) {
    struct Row {
        const char* name;
        int asking;
        int unitPlayer;
        int32_t relation;  // of the asking player towards the unit's; 0: left as it is
        EGL::C2DVector offset;
        bool placeable;
    };
    const Row rows[] = {
        {"own", 1, 1, 0, {0.0f, 0.0f}, true},
        {"allied", 1, 2, GGL::DiplomacyFriendly, {100.0f, 0.0f}, true},
        {"neutral", 1, 3, GGL::DiplomacyNeutral, {100.0f, 0.0f}, false},
        {"hostile", 1, 4, GGL::DiplomacyHostile, {0.0f, 250.0f}, false},
        {"neutral player 0", 1, 0, 0, {0.0f, 0.0f}, false},
        {"hostile outside the rectangle", 1, 4, GGL::DiplomacyHostile, {350.0f, 350.0f}, true},
        {"not present asking", 0, 2, 0, {0.0f, 0.0f}, false},
        {"not present asking, no one there", 0, 2, 0, {5000.0f, 0.0f}, true},
    };
    const EGL::C2DVector place{3000.0f, 3000.0f};
    for (const Row& row : rows) {
        // The relation is set from the asker's side and stays for the rows that follow, as they
        // share one world.
        if (row.relation != 0)
            Player(row.asking).GetDiplomacy().SetState(row.unitPlayer, row.relation);
        const uint32_t unit = Create(m_unit, {place.x + row.offset.x, place.y + row.offset.y}, 0, row.unitPlayer);
        ASSERT_NE(unit, 0u) << row.name;
        EXPECT_EQ(GGL::CanPlaceBuildingAt(m_type, row.asking, place, 0.0f), row.placeable) << row.name;
        // The unit must be gone before the next row, or it would still stand at the place and
        // decide that case too. The tick lets the world remove it.
        EGL::GetEntityByID(unit)->Kill(false);
        Ticks(1);
    }
}

// A unit whose battle behaviour says it blocks building places.
class CBlocksPlaces : public EGL::IEventHandler {
public:
    // The cast is unchecked, so this handler may be registered only for an event that carries a
    // bool answer.
    void Handle(QN::CEvent* event) override { static_cast<EGL::CEventGetValueBool*>(event)->SetValue(true); }
};

// The unit belongs to the asking player and stands 50 outside the rectangle, so it is no obstacle
// at first. Its answer to the event outweighs both facts.
TEST_F(Placement, AUnitAnsweringThatItBlocksRefusesThePlaceEvenOutsideTheRectangle) {
    const uint32_t unit = Create(m_unit, {3350.0f, 3000.0f}, 0, 1);
    ASSERT_TRUE(GGL::CanPlaceBuildingAt(m_type, 1, {3000.0f, 3000.0f}, 0.0f));
    EGL::GetEntityByID(unit)->AddEventHandler(0x15049, new CBlocksPlaces);
    EXPECT_FALSE(GGL::CanPlaceBuildingAt(m_type, 1, {3000.0f, 3000.0f}, 0.0f));
}

// A type that is built on something takes the exact position of its base and is not snapped. The
// village centre category is the exception, and types without a buildOn list snap as well.
TEST_F(Placement, VillageCentresSnapToTheGridMinesDoNot) {
    uint32_t centre = 0;
    GGL::CGLBuildingProps& props = NewBuildingType(centre);
    props.buildOn = {m_pile};
    props.categories.push_back(GGL::CategoryVillageCenter.GetID());
    // An id of 0 would mean that the category is not known, and the check below would then prove
    // nothing.
    ASSERT_NE(GGL::CategoryVillageCenter.GetID(), 0u);
    EXPECT_TRUE(GGL::SnapsToGrid(centre));
    EXPECT_FALSE(GGL::SnapsToGrid(m_mine));
    EXPECT_TRUE(GGL::SnapsToGrid(m_type));
}

// The stored and the raw amount are added before comparing with the cost of 10: 4 + 6 is enough, 4
// + 5 is not, and raw stone alone will do. Player 0 cannot afford anything.
TEST_F(Placement, RawGoodsCountWithTheirRefinedGoods) {
    // The cast reaches the type's shared properties, so the cost applies to every building of this
    // type in the test.
    GGL::CGLBuildingProps& props = *const_cast<GGL::CGLBuildingProps*>(GGL::GetBuildingPropsOfType(m_type));
    props.constructionInfo.cost.Set(5, 10.0f);  // stone
    struct Row {
        float stone;
        float rawStone;
        bool affordable;
    };
    const Row rows[] = {{4.0f, 6.0f, true}, {4.0f, 5.0f, false}, {10.0f, 0.0f, true}, {0.0f, 10.0f, true}};
    for (const Row& row : rows) {
        Player(1).resources.Set(5, row.stone);
        Player(1).resources.Set(6, row.rawStone);
        EXPECT_EQ(GGL::CanPlayerAffordBuilding(m_type, 1), row.affordable) << row.stone << "+" << row.rawStone;
    }
    EXPECT_FALSE(GGL::CanPlayerAffordBuilding(m_type, 0));
}

// Taking flag 4 away under a standing building makes grid and building disagree. With the switch
// off the check still answers true; with it on, the cell and approach checks fail, while
// CheckAllBuildings still returns true.
TEST_F(Placement, ConsistencyChecksRunOnlyWhileSwitchedOn) {
    GGL::CBuilding& building = Building(Create(m_type, {3000.0f, 3000.0f}));
    m_world->GetLandscape()->ClearBlockingRect({3000.0f, 3000.0f}, {-300.0f, -300.0f}, {300.0f, 300.0f}, 0.0f,
                                                EGL::CGrid::Bit4);
    ASSERT_FALSE(GGL::AreBuildingPlacementChecksOn());
    EXPECT_TRUE(GGL::CheckBuildingCells(building));
    GGL::SetBuildingPlacementChecks(true);
    EXPECT_FALSE(GGL::CheckBuildingCells(building));
    EXPECT_FALSE(GGL::CheckBuildingApproach(building));
    EXPECT_TRUE(GGL::CheckAllBuildings());
    // Blocking and build block are separate marks, and both are put back before the cells are
    // checked again.
    building.ApplyBlocking();
    GGL::CGLBuildingProps& props = *const_cast<GGL::CGLBuildingProps*>(GGL::GetBuildingPropsOfType(m_type));
    props.SetBuildBlock(building);
    EXPECT_TRUE(GGL::CheckBuildingCells(building));
    // The switch is not part of the world, so it has to be turned off here or it would stay on for
    // later tests.
    GGL::SetBuildingPlacementChecks(false);
}

// A point on an edge or corner is inside, which agrees with a block being allowed to touch the
// world's border.
TEST(PlacementRect, BoundsAreIncluded) {
    EXPECT_TRUE(GGL::IsInRect({0.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}));
    EXPECT_TRUE(GGL::IsInRect({1.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}));
    EXPECT_FALSE(GGL::IsInRect({1.01f, 0.5f}, {0.0f, 0.0f}, {1.0f, 1.0f}));
    EXPECT_FALSE(GGL::IsInRect({0.5f, -0.01f}, {0.0f, 0.0f}, {1.0f, 1.0f}));
}

}  // namespace

}  // namespace EntitiesTest
