#include "DorvainTestSupport.h"

#include "logic/engine/EntityManager.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/DorvainQueries.h"
#include "logic/entities/GameTaskArgs.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/UnitEventIds.h"
#include "script/LuaCompat.h"

#include <cmath>
#include <string>

// Entering and leaving buildings, going idle and the spawn callback.
namespace EntitiesTest {
namespace {

using GGL::CDorvain;
namespace Ev = GGL::DorvainEvent;

class DorvainBuildingTest : public DorvainWorld {
protected:
    // Runs one task at once, outside any task list, and hands back its result. The same argument
    // class serves each id; tasks that need no target type leave it at 0.
    int Task(uint32_t id, int taskId, uint32_t targetType = 0) {
        GGL::CGLTaskArgsTargetType task;
        task.taskType = static_cast<uint32_t>(taskId);
        task.targetType = targetType;
        return Dorvain(id).ExecuteTask(task);
    }
    // Returns the entity at the other end of the first link of that type, or 0 when there is none.
    uint32_t LinkOf(uint32_t id, uint32_t type) {
        const auto& links = Dorvain(id).GetAttachable().LinksToEntities();
        const auto found = links.find(type);
        return found == links.end() ? 0 : found->second.id;
    }
    // A building at (2000, 2000) turned by a quarter and a worker of it.
    void MakeBuildingAndWorker() {
        // The building is a plain unit that counts as one because its id is in the services' set.
        // Emptying the set turns it back into something that cannot be entered.
        m_building = CreateUnit(DorvainType(), {2000, 2000});
        Dorvain(m_building).SetOrientation(1.5707964f);
        m_services.buildings.insert(m_building);
        m_worker = CreateUnit(DorvainType(), {1000, 1000});
        // The worker finds the building through this link: task 26 is given the attachment type,
        // not an entity id.
        EGL::AttachEntity(&Dorvain(m_worker).GetAttachable(), GGL::ATTACHMENT_WORKER_WORKPLACE.GetFixedID(),
                          m_building, 0, 0);
    }

    uint32_t m_building = 0;
    uint32_t m_worker = 0;
    const uint32_t Entered = GGL::ATTACHMENT_DORVAIN_ENTERED_BUILDING.GetFixedID();
    const uint32_t ToLeave = GGL::ATTACHMENT_DORVAIN_BUILDING_TO_LEAVE.GetFixedID();
    const uint32_t Workplace = GGL::ATTACHMENT_WORKER_WORKPLACE.GetFixedID();
};

TEST_F(DorvainBuildingTest, EnteringLinksTheBuildingAndReleasesAttackers) {
    MakeBuildingAndWorker();
    const uint32_t attacker = CreateUnit(DorvainType(), {1200, 1000});
    // The attacker holds a link to the worker, so entering has someone to release.
    EGL::AttachEntity(&Dorvain(attacker).GetAttachable(), GGL::ATTACHMENT_ATTACKER_TARGET.GetFixedID(), m_worker, 0, 0);
    std::vector<uint32_t>& dropped = Note(attacker, GGL::BattleEvents::TargetGone);
    std::vector<uint32_t>& moves = Note(m_worker, EGL::EventId::MoveToEntityRelative);
    // The walk to the door changes the task state once a movement behaviour takes it.
    Task(m_worker, 26, Workplace);
    EXPECT_EQ(LinkOf(m_worker, Entered), m_building);
    EXPECT_EQ(moves.size(), 1u);
    EXPECT_EQ(dropped.size(), 1u);
    // The answer is the building's id, with 0 for a unit that is outside.
    EXPECT_EQ(Dorvain(m_worker).IsInsideBuilding(), m_building);
    // Already inside: nothing more.
    EXPECT_EQ(Task(m_worker, 26, Workplace), 0);
    EXPECT_EQ(moves.size(), 1u);
}

TEST_F(DorvainBuildingTest, EnteringSomethingThatIsNoBuildingDoesNothing) {
    MakeBuildingAndWorker();
    m_services.buildings.clear();
    EXPECT_EQ(Task(m_worker, 26, Workplace), 0);
    EXPECT_EQ(LinkOf(m_worker, Entered), 0u);
    // With 0 as the target type there is no link to follow, and the task ends without effect.
    EXPECT_EQ(Task(m_worker, 26, 0), 0);
}

TEST_F(DorvainBuildingTest, LeavingWaitsForTheTurnAndAClearExit) {
    MakeBuildingAndWorker();
    Task(m_worker, 26, Workplace);
    ASSERT_EQ(LinkOf(m_worker, Entered), m_building);
    // Two separate conditions hold the unit back: a departure turn two turns ahead and an exit
    // that is not clear.
    m_services.departure = m_world->GetCurrentTurn() + 2;
    m_services.leaveClear = false;
    // The result 1 means the task goes on. The unit is already moved to the door although it has
    // not left yet.
    EXPECT_EQ(Task(m_worker, 27), 1);
    // The door offset (100, 0) turned by a quarter: (0, 100) from the building.
    EXPECT_NEAR(Dorvain(m_worker).GetPosition().x, 2000.0f, 0.01f);
    EXPECT_NEAR(Dorvain(m_worker).GetPosition().y, 2100.0f, 0.01f);
    EXPECT_EQ(Dorvain(m_worker).GetTaskState(), CDorvain::LeavingBuildingState);
    EXPECT_EQ(Dorvain(m_worker).GetLeaveBuildingTurn(), m_services.departure);
    // Three turns carry it past the departure turn, so from here the exit alone keeps it in.
    Ticks(3);
    EXPECT_EQ(LinkOf(m_worker, Entered), m_building);  // the exit is not clear
    m_services.leaveClear = true;
    m_services.departure = 0;
    Ticks(1);
    EXPECT_EQ(LinkOf(m_worker, Entered), 0u);
    // The link changes from entered to being left, and the unit still counts as inside while that
    // second link exists.
    EXPECT_EQ(LinkOf(m_worker, ToLeave), m_building);
    EXPECT_EQ(Dorvain(m_worker).IsInsideBuilding(), m_building);
    // Task 162 drops the remaining link, after which the unit is outside.
    EXPECT_EQ(Task(m_worker, 162), 0);
    EXPECT_EQ(LinkOf(m_worker, ToLeave), 0u);
    EXPECT_EQ(Dorvain(m_worker).IsInsideBuilding(), 0u);
    // Leaving without being in a building ends at once with 0.
    EXPECT_EQ(Task(m_worker, 27), 0);
}

// A unit a building made at its door and that holds it under 42 (a foundry's
// cannon): leaving lets go of the building, which then lists no unit that went.
TEST_F(DorvainBuildingTest, AUnitMadeAtTheDoorLetsGoOfItsMakerAsItLeaves) {
    MakeBuildingAndWorker();
    const uint32_t made = GGL::ATTACHMENT_FIGHTER_BARRACKS.GetFixedID();
    EGL::AttachEntity(&Dorvain(m_worker).GetAttachable(), made, m_building, 0, 0);
    std::vector<uint32_t>& moves = Note(m_worker, EGL::EventId::MoveToEntityRelative);
    // The worker never entered, so the link to its maker is what gives this task a building to
    // walk away from.
    Task(m_worker, 27);
    EXPECT_EQ(LinkOf(m_worker, made), 0u);
    // Looks from the building's side, because a link left at that end would keep the unit on its
    // list.
    EXPECT_EQ(EGL::Count(Dorvain(m_building).GetAttachable().LinksFromEntities(), made), 0u);
    EXPECT_EQ(moves.size(), 1u);
    EXPECT_EQ(Task(m_worker, 27), 0);
    EXPECT_EQ(moves.size(), 1u);
}

// The game's services with a building of the game: in by the door, out by the leave position.
TEST_F(DorvainBuildingTest, GameBuildingTakesTheUnitInAndLetsItOut) {
    GGL::SetDorvainServices(nullptr);
    auto props = std::make_unique<GGL::CGLBuildingProps>();
    props->entityClass = GGL::CBuilding::ClassId;
    props->accessCategory = 3;
    props->maxHealth = 1000;
    props->terrainPos1 = {-300.0f, -300.0f};
    props->terrainPos2 = {300.0f, 300.0f};
    // Three offsets from the centre at (3000, 3000) matter here: approach at y 2600, door at y
    // 2750 and leave position at y 2550.
    props->approachPos = {0.0f, -400.0f};
    props->doorPos = {0.0f, -250.0f};
    props->leavePos = {0.0f, -450.0f};
    const uint32_t buildingType = m_nextType++;
    // The props are moved into the table, so the local pointer must not be used after this.
    m_props.SetProps(buildingType, std::move(props));
    EGL::CGLEEntityCreator creator;
    creator.type = buildingType;
    creator.playerId = 1;
    creator.position = {3000, 3000};
    const uint32_t building = m_world->CreateEntity(creator, true);
    ASSERT_NE(dynamic_cast<GGL::CBuilding*>(EGL::GetEntityByID(building)), nullptr);
    const uint32_t unit = CreateUnit(DorvainType(), {3000, 2000});
    EGL::AttachEntity(&Dorvain(unit).GetAttachable(), Workplace, building, 0, 0);
    Task(unit, 26, Workplace);
    ASSERT_EQ(LinkOf(unit, Entered), building);
    EXPECT_EQ(Dorvain(unit).GetSector(), EGL::GetEntityByID(building)->GetSector());
    EXPECT_EQ(Task(unit, 27), 1);
    EXPECT_NEAR(Dorvain(unit).GetPosition().x, 3000.0f, 0.01f);
    // The unit appears at the door, 3000 - 250 = 2750, and not at the leave position, to which it
    // still has to walk.
    EXPECT_NEAR(Dorvain(unit).GetPosition().y, 2750.0f, 0.01f);
    Ticks(2);
    EXPECT_EQ(LinkOf(unit, Entered), 0u);
    EXPECT_EQ(LinkOf(unit, ToLeave), building);
}

TEST_F(DorvainBuildingTest, SetPosPlacesRelativeToTheWorkplaceUnturned) {
    MakeBuildingAndWorker();
    EGL::CGLETaskArgsPosAndOrientation task;
    task.taskType = 1;
    task.position = {50, -20};
    task.orientation = 0.5f;
    EXPECT_EQ(Dorvain(m_worker).ExecuteTask(task), 0);
    // The offset (50, -20) is added as it is: (2050, 1980). Turned with the building's quarter it
    // would give (2020, 2050).
    EXPECT_FLOAT_EQ(Dorvain(m_worker).GetPosition().x, 2050.0f);
    EXPECT_FLOAT_EQ(Dorvain(m_worker).GetPosition().y, 1980.0f);
    // The orientation is likewise taken as given and not added to the building's.
    EXPECT_FLOAT_EQ(Dorvain(m_worker).GetOrientation(), 0.5f);
}

TEST_F(DorvainBuildingTest, NearestBuildingOfACategoryInTheSector) {
    const uint32_t category = 3;
    const uint32_t type = DorvainType([](GGL::CGLDorvainProps& p) { p.categories = {3}; });
    const uint32_t unit = CreateUnit(DorvainType(), {1000, 1000});
    const uint32_t far = CreateUnit(type, {3000, 3000});
    const uint32_t near = CreateUnit(type, {1500, 1500});
    // This one is the closest of the three but belongs to player 2, so the search has to pass it
    // over.
    CreateUnit(type, {1100, 1100}, 0, 2);  // another player's
    EXPECT_NE(far, 0u);
    EXPECT_EQ(Dorvain(unit).FindNearestBuildingInSector(category), near);
    EXPECT_EQ(Dorvain(unit).FindNearestBuildingInSector(category + 1), 0u);
}

TEST_F(DorvainBuildingTest, ListDoneWithoutIdleListGoesIdle) {
    const uint32_t id = CreateUnit(DorvainType(), {500, 500});
    // Task state 5 and the moving state merely differ from the idle values, so that a reset can be
    // seen.
    Dorvain(id).SetTaskState(5);
    Dorvain(id).SetEntityState(EGL::CGLEEntity::StateMoving);
    EXPECT_EQ(Task(id, 23), 1);
    EXPECT_EQ(Dorvain(id).GetTaskState(), 0);
    EXPECT_EQ(Dorvain(id).GetEntityState(), EGL::CGLEEntity::StateDefault);
    // A dying unit keeps its state when told to go idle.
    Dorvain(id).SetTaskState(5);
    Dorvain(id).SetEntityState(EGL::CGLEEntity::StateDying);
    // Going idle is requested by event here, and the dying state has to win over it.
    QN::CEvent idle(GGL::UnitEvents::GoIdle);
    Dorvain(id).DispatchEvent(idle);
    EXPECT_EQ(Dorvain(id).GetTaskState(), 5);
}

TEST_F(DorvainBuildingTest, SpawnCallbackGetsPlayerAndType) {
    ASSERT_EQ(lua_dostring(m_script,
                           "Calls = '' function GameCallback_DorvainSpawned(p, t) Calls = Calls .. p .. ':' .. t .. ' ' end"),
              0);
    // The callback is looked up in this published state, so it must be set before the unit is
    // created.
    GGL::PublishedAccessors().callbackScriptState = m_script;
    const uint32_t type = DorvainType();
    CreateUnit(type, {500, 500}, 0, 3);
    // Taken back so that later creations do not call into this test's script.
    GGL::PublishedAccessors().callbackScriptState = nullptr;
    lua_getglobal(m_script, "Calls");
    // Copied before the pop, since Lua guarantees the characters only while the value is on the
    // stack.
    const std::string calls = lua_tostring(m_script, -1);
    lua_pop(m_script, 1);
    // One entry with player 3 and the type shows that the callback ran exactly once.
    EXPECT_EQ(calls, "3:" + std::to_string(type) + " ");
}

}  // namespace
}  // namespace EntitiesTest
