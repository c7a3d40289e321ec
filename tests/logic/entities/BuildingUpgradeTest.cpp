/*
 * Takes buildings through the upgrade that ends with a new entity in the old one's place. A start
 * sets the building's flag, raises an event and attaches a site entity; advances, made by hand or
 * by the turn, then add elapsed time measured against the type's upgrade time. At full progress
 * the successor takes over links, name and part of the state, and the old id stops resolving. The
 * results are read from attachments, script globals, player statistics and the grid.
 */
#include "GameBuildingWorld.h"

#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/events/BuildingEventIds.h"

// The upgrade that replaces a building by the next type of its category.
namespace EntitiesTest {

namespace {

class CCounter : public EGL::IEventHandler {
public:
    explicit CCounter(int& count) : m_count(count) {}
    void Handle(QN::CEvent*) override { ++m_count; }

private:
    int& m_count;
};

class Upgrade : public GameBuildings {
protected:
    void SetUp() override {
        GameBuildings::SetUp();
        m_siteType = ObjectType();
        // The successor type is made first because its id goes into upgrade.type of the starting
        // type below. Its worker limit of 6 differs from the 4 there, so a limit carried over can
        // be told from a type's own.
        GGL::CGLBuildingProps& next = NewBuildingType(m_next);
        next.maxWorkers = 6;
        GGL::CGLBuildingProps& props = NewBuildingType(m_type);
        props.maxWorkers = 4;
        props.upgrade.type = m_next;
        props.upgrade.time = 10.0f;
        props.upgradeSite = m_siteType;
        m_unit = UnitType();
    }
    // Opens the starting type's props for writing. Tests call it before they create a building of
    // the type, since the props can be changed just until then.
    GGL::CGLBuildingProps& Props() {
        return *const_cast<GGL::CGLBuildingProps*>(GGL::GetBuildingPropsOfType(m_type));
    }

    uint32_t m_siteType = 0;
    uint32_t m_next = 0;
    uint32_t m_type = 0;
    uint32_t m_unit = 0;
};

TEST_F(Upgrade, ASecondStartWhileAnUpgradeRunsDoesNothing) {
    GGL::CBuilding& building = Building(Create(m_type, {3000.0f, 3000.0f}));
    int started = 0;
    building.AddEventHandler(GGL::BuildingEvents::UpgradeStarted, new CCounter(started));
    ASSERT_TRUE(building.IsUpgradePossible());
    ASSERT_TRUE(building.CanStartUpgrade());
    building.StartUpgrade();
    EXPECT_TRUE(building.isBeingUpgraded);
    EXPECT_EQ(started, 1);
    // Kept for comparison: the second start must leave this same site attached and not make
    // another.
    const uint32_t site = building.GetAttachedTo(GGL::ATTACHMENT_BUILDING_UPGRADE_SITE);
    ASSERT_NE(EGL::GetEntityByID(site), nullptr);
    EXPECT_EQ(EGL::GetEntityByID(site)->GetType(), m_siteType);

    EXPECT_FALSE(building.CanStartUpgrade());
    building.StartUpgrade();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(building.GetAttachedTo(GGL::ATTACHMENT_BUILDING_UPGRADE_SITE), site);

    // 2.5 of the 10 seconds give a progress of 0.25, which leaves 10 * (1 - 0.25) = 7.5 seconds.
    building.AdvanceUpgrade(2.5f);
    EXPECT_FLOAT_EQ(building.upgradeProgress, 0.25f);
    EXPECT_FLOAT_EQ(building.GetRemainingUpgradeTime(), 7.5f);
    building.CancelUpgrade();
    EXPECT_FALSE(building.isBeingUpgraded);
    EXPECT_EQ(building.upgradeProgress, 0.0f);
    // The site goes with the cancel itself, with no turn in between.
    EXPECT_EQ(EGL::GetEntityByID(site), nullptr);
    EXPECT_TRUE(building.CanStartUpgrade());
    EXPECT_EQ(building.GetUpgradeLevel(), 0);
}

TEST_F(Upgrade, WithTimeZeroOneAdvanceReplacesTheBuildingWithItsLinksAndState) {
    Props().upgrade.time = 0.0f;
    EGL::CGLEEntityCreator creator;
    creator.type = m_type;
    creator.playerId = 1;
    creator.position = {3000.0f, 3000.0f};
    creator.name = "Mill";
    const uint32_t oldId = m_world->CreateEntity(creator, true);
    GGL::CBuilding& old = Building(oldId);
    const uint32_t worker = Create(m_unit, {1500.0f, 1500.0f});
    ASSERT_EQ(old.AddWorker(worker), 0);
    old.mostRecentDepartureTurn = 77;
    // 3 lies below the limits of both types, 4 and 6, so finding it in the successor shows that
    // the value was carried over and not set afresh.
    old.SetCurrentMaxNumWorkers(3);
    old.isOvertimeActive = true;
    const int completedBefore = ScriptInt("completed");

    old.StartUpgrade();
    // With an upgrade time of zero one small step completes the upgrade within this call.
    old.AdvanceUpgrade(0.1f);

    EXPECT_EQ(EGL::GetEntityByID(oldId), nullptr);
    // The old id no longer resolves, so the new building is found through the worker, whose
    // workplace link now leads to it.
    const std::vector<uint32_t> holders = {
        EGL::GetFirst(EGL::GetEntityByID(worker)->GetAttachable().LinksToEntities(), GGL::ATTACHMENT_WORKER_WORKPLACE)};
    const uint32_t newId = holders.front();
    ASSERT_NE(newId, 0u);
    ASSERT_NE(newId, oldId);
    GGL::CBuilding& successor = Building(newId);
    EXPECT_EQ(successor.GetType(), m_next);
    EXPECT_EQ(successor.GetAttachedEntities(GGL::ATTACHMENT_WORKER_WORKPLACE), std::vector<uint32_t>{worker});
    EXPECT_EQ(successor.GetAttachedTo(GGL::ATTACHMENT_BUILDING_UPGRADE_SITE), 0u);
    EXPECT_TRUE(successor.IsConstructionFinished());
    EXPECT_EQ(successor.maxNumWorkers, 3);
    EXPECT_EQ(successor.mostRecentDepartureTurn, 77);
    EXPECT_FALSE(successor.isBeingUpgraded);
    // Unlike the worker limit and the departure turn, running overtime is not carried over.
    EXPECT_FALSE(successor.isOvertimeActive);
    EXPECT_EQ(m_world->GetEntityManager().GetEntityIDByName("Mill"), newId);
    EXPECT_EQ(ScriptString("upgrades"), std::to_string(oldId) + ">" + std::to_string(newId) + ";");
    EXPECT_EQ(ScriptInt("completed"), completedBefore + 1);
    ASSERT_EQ(Player(1).statistics.upgradedBuildings.size(), 1u);
    EXPECT_EQ(Player(1).statistics.upgradedBuildings[0].buildingType, m_next);
    Ticks(2);
    EXPECT_EQ(EGL::GetEntityByID(oldId), nullptr);
    EXPECT_NE(EGL::GetEntityByID(newId), nullptr);
    // The new building keeps its ground: build block and blocking.
    const EGL::CGrid& grid = m_world->GetLandscape()->GetGrid();
    // Cells are 100 units wide, so the build block of 300 around 3000 spans cells 27 to 33: both
    // edges and the middle are probed. Cell 30 also lies inside the smaller blocking area.
    for (int32_t x : {27, 30, 33})
        EXPECT_NE(grid.Get(x, 30) & EGL::CGrid::Bit4, 0) << x;
    EXPECT_NE(grid.Get(30, 30) & EGL::CGrid::Blocked, 0);
}

TEST_F(Upgrade, TheTurnAdvancesARunningUpgradeUntilItCompletes) {
    Props().upgrade.time = 0.3f;
    const uint32_t oldId = Create(m_type, {3000.0f, 3000.0f});
    Building(oldId).StartUpgrade();
    // A turn is a tenth of a second: two turns give 0.2 / 0.3, about 0.67, and the third fills the
    // rest, so the next two turns are enough.
    Ticks(2);
    ASSERT_NE(EGL::GetEntityByID(oldId), nullptr);
    EXPECT_GT(Building(oldId).upgradeProgress, 0.6f);
    Ticks(2);
    EXPECT_EQ(EGL::GetEntityByID(oldId), nullptr);
    EXPECT_NE(ScriptString("upgrades"), "");
}

TEST_F(Upgrade, AForbiddingAnswerOrAFighterInTrainingStopsTheStart) {
    GGL::CBuilding& building = Building(Create(m_type, {3000.0f, 3000.0f}));
    const uint32_t fighter = Create(m_unit, {1500.0f, 1500.0f});
    // The barracks link alone counts as a fighter in training; the building needs no other setup.
    // StartUpgrade makes the check itself, so calling it in spite of the refusal changes nothing.
    EGL::AttachEntity(&EGL::GetEntityByID(fighter)->GetAttachable(), GGL::ATTACHMENT_FIGHTER_BARRACKS,
                      building.GetID(), 0, 0);
    EXPECT_FALSE(building.IsUpgradePossible());
    EXPECT_FALSE(building.CanStartUpgrade());
    building.StartUpgrade();
    EXPECT_FALSE(building.isBeingUpgraded);
}

}  // namespace

}  // namespace EntitiesTest
