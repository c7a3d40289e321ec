/*
 * Runs Logic script functions against a small game world and checks both what they answer and what
 * they change. The tests create entities, give them canned answers or callbacks keyed by event id,
 * and then run Lua text: Eval returns the results as comma-separated text, while Run is used for
 * side effects. Some commands act at once, but walks and stand orders wait for the next tick of
 * the game logic, so those tests look both before and after it. A separate fixture replays one
 * batch of commands on two fresh worlds and compares their checksums.
 */
#include "ScriptWorld.h"

#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/engine/Players.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/entities/Dorvain.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/HeroAbilityEvents.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/UpgradeManager.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/NetEvents.h"

#include <string>
#include <vector>

namespace {

using ScriptingTest::ScriptWorld;

// Notes the id of every event it handles.
class CEventRecorder : public EGL::IEventHandler {
public:
    // Keeps a reference to the test's own vector, which must therefore outlive every event the
    // handler can still receive.
    explicit CEventRecorder(std::vector<uint32_t>& seen) : m_seen(seen) {}
    void Handle(QN::CEvent* event) override { m_seen.push_back(event->GetEventType()); }

private:
    std::vector<uint32_t>& m_seen;
};

// The arguments are pasted in unchanged, so args of "12, 0" becomes two script arguments.
std::string Call(const std::string& function, const std::string& args) {
    return "Logic." + function + "(" + args + ")";
}

// Notes the entity id of every entity command it handles.
class CCommandEntityRecorder : public EGL::IEventHandler {
public:
    explicit CCommandEntityRecorder(std::vector<uint32_t>& ids) : m_ids(ids) {}
    void Handle(QN::CEvent* event) override {
        // Events of another class are skipped, so a missing entry can also mean that the command
        // had an unexpected type.
        if (auto* command = dynamic_cast<EGL::CNetEventEntityID*>(event))
            m_ids.push_back(command->entityId);
    }

private:
    std::vector<uint32_t>& m_ids;
};

class EntityFunctions : public ScriptWorld {
protected:
    void SetList(uint32_t id, const char* list) {
        // The list is looked up by name, and the entity is used unchecked, so the id must belong
        // to a living entity.
        Entity(id)->SetTaskListByID(m_world->GetTaskListMgr().GetTaskListID(list), true);
    }
    void MakeBusy(uint32_t id) { SetList(id, "TL_BUSY"); }
    // Idleness is judged by the current task list, so the list is set explicitly instead of
    // relying on what a new serf starts with.
    uint32_t IdleSerf(int player = 1) {
        const uint32_t id = Create("PU_Serf", player);
        SetList(id, "TL_IDLE");
        return id;
    }
    std::string Id(uint32_t id) { return std::to_string(id); }
};

TEST_F(EntityFunctions, TheGameLogicRegistersTheTableWhenItIsMade) {
    EXPECT_EQ(Eval("type(Logic.IsDorvain)"), "function");
    EXPECT_EQ(Eval("type(Logic.MoveDorvain)"), "function");
    EXPECT_EQ(Eval("Diplomacy.Hostile"), "3");
    EXPECT_EQ(Eval("ResourceType.Faith"), "17");
}

TEST_F(EntityFunctions, NextIdleSerfWrapsAroundAndSkipsBusySerfs) {
    // With no serf at all the search ends with 0 and does not loop.
    EXPECT_EQ(Eval("Logic.GetNextIdleSerf(1, 0)"), "0");
    const uint32_t a = IdleSerf();
    EXPECT_EQ(Eval("Logic.GetNextIdleSerf(1, 0)"), Id(a));
    // The only idle serf is its own successor: the search runs past the end, wraps and comes back
    // to the start id.
    EXPECT_EQ(Eval("Logic.GetNextIdleSerf(1, " + Id(a) + ")"), Id(a));
    const uint32_t busy = IdleSerf();
    const uint32_t b = IdleSerf();
    // Belongs to player 2 and so must stay out of player 1's answers; with one serf made busy,
    // that leaves a and b, hence the count of 2.
    IdleSerf(2);
    MakeBusy(busy);
    EXPECT_EQ(Eval("Logic.GetNumberOfIdleSerfs(1)"), "2");
    EXPECT_EQ(Eval("Logic.GetNextIdleSerf(1, " + Id(a) + ")"), Id(b));
    // The start id need not be idle itself; it only marks where the search goes on, so the next
    // idle serf after the busy one is b.
    EXPECT_EQ(Eval("Logic.GetNextIdleSerf(1, " + Id(busy) + ")"), Id(b));
    EXPECT_EQ(Eval("Logic.GetNextIdleSerf(1, " + Id(b) + ")"), Id(a));
    // An unknown start id behaves like 0 and begins at the first serf.
    EXPECT_EQ(Eval("Logic.GetNextIdleSerf(1, 99999)"), Id(a));
    MakeBusy(a);
    MakeBusy(b);
    EXPECT_EQ(Eval("Logic.GetNextIdleSerf(1, 0)"), "0");
    EXPECT_EQ(Eval("Logic.GetNumberOfIdleSerfs(1)"), "0");
}

TEST_F(EntityFunctions, NumberOfDorvainsCountsOnlyThePersonUnitClass) {
    Create("PU_Serf", 1);
    Create("PU_Worker", 2);
    Create("PU_Leader", 2);
    Create("PU_Derived", 1);
    Create("XD_Rock", 1);
    // Serf, worker and leader make 3. PU_Derived and the rock are left out, which is why player 1
    // has only 1 below although three of the entities are its own. Player 0 means all players, the
    // same as no argument.
    EXPECT_EQ(Eval("Logic.GetNumberOfDorvains()"), "3");
    EXPECT_EQ(Eval("Logic.GetNumberOfDorvains(0)"), "3");
    EXPECT_EQ(Eval("Logic.GetNumberOfDorvains(2)"), "2");
    EXPECT_EQ(Eval("Logic.GetNumberOfDorvains(1)"), "1");
}

TEST_F(EntityFunctions, ChangeDorvainPlayerID) {
    const uint32_t leader = Create("PU_Leader");
    // Answering true to this query makes the unit count as a leader. The change is then handed to
    // the unit as an event carrying the new player, and the script gets 0, not a new id.
    AnswerBool(leader, 0x18004, true);
    std::vector<int> sent;
    OnEvent(leader, 0x12008, [&](QN::CEvent& event) {
        sent.push_back(static_cast<EGL::CEventValueInt&>(event).GetValue());
    });
    EXPECT_EQ(Eval("Logic.ChangeDorvainPlayerID(" + Id(leader) + ", 2)"), "0");
    EXPECT_EQ(sent, std::vector<int>{2});
    const uint32_t serf = Create("PU_Serf");
    // A transfer to a missing player changes nothing and answers the old id; so does a transfer to
    // the player who already owns the unit.
    m_world->GetPlayers()->RemovePlayer(7);
    EXPECT_EQ(Eval("Logic.ChangeDorvainPlayerID(" + Id(serf) + ", 7)"), Id(serf));
    EXPECT_EQ(Eval("Logic.ChangeDorvainPlayerID(" + Id(serf) + ", 1)"), Id(serf));
    EXPECT_EQ(Eval("Logic.ChangeDorvainPlayerID(0, 2)"), "0");
    // A real transfer replaces the entity: the script gets the id of a new one and the old id goes
    // dead, so callers must go on with the returned id.
    const std::string moved = Eval("Logic.ChangeDorvainPlayerID(" + Id(serf) + ", 3)");
    ASSERT_NE(moved, "0");
    EXPECT_EQ(Entity(std::stoul(moved))->GetPlayer(), 3);
    EXPECT_EQ(Entity(serf), nullptr);
}

TEST_F(EntityFunctions, RoleQueriesAnswerZeroAndValueQueriesNothingForStaleIds) {
    const uint32_t unit = Create("PU_Worker");
    AnswerBool(unit, 0x18003, true);
    AnswerInt(unit, 0x1503D, 12);
    EXPECT_EQ(Eval("Logic.IsWorker(" + Id(unit) + ")"), "1");
    EXPECT_EQ(Eval("Logic.IsSerf(" + Id(unit) + ")"), "0");
    EXPECT_EQ(Eval("Logic.GetEntityDamage(" + Id(unit) + ")"), "12");
    // The id is kept after the kill, so the calls below all work with a stale one.
    Entity(unit)->Kill(false);
    for (const char* role : {"IsWorker", "IsSerf", "IsLeader", "IsHero", "IsDorvain"})
        EXPECT_EQ(Eval(Call(role, Id(unit))), "0") << role;
    // Here a stale id gives no return value at all, unlike the role queries, which give 0.
    // Counting with select('#') tells this apart from a returned nil.
    for (const char* value : {"GetEntityDamage", "GetEntityArmor", "SentinelGetUrgency", "GetBattleSerfSecondsLeft",
                              "HeroGetActionPoints", "HeroGetMaxActionPoints", "GetCurrentTaskList"})
        EXPECT_EQ(Eval("select('#', " + Call(value, Id(unit)) + ")"), "0") << value;
    EXPECT_EQ(Eval("select('#', Logic.HeroIsAbilitySupported(" + Id(unit) + ", 1))"), "0");
}

TEST_F(EntityFunctions, HeroActionPointSettersAreOneFunction) {
    const uint32_t hero = Create("PU_Hero");
    std::vector<int> sent;
    OnEvent(hero, 0x16006, [&](QN::CEvent& event) {
        sent.push_back(static_cast<EGL::CEventValueInt&>(event).GetValue());
    });
    // Both names send the same event with the number as given: the second call sends 7, not a sum
    // of 12.
    Run("Logic.HeroSetActionPoints(" + Id(hero) + ", 5) Logic.HeroChangeActionPoints(" + Id(hero) + ", 7)");
    EXPECT_EQ(sent, (std::vector<int>{5, 7}));
    // The callback only records and no answer is set for this query, so a living hero reads 0.
    EXPECT_EQ(Eval("Logic.HeroGetActionPoints(" + Id(hero) + ")"), "0");
}

TEST_F(EntityFunctions, HeroAbilityEventsCarryTheAbility) {
    const uint32_t hero = Create("PU_Hero");
    OnEvent(hero, 0x16010, [](QN::CEvent& event) {
        auto& query = static_cast<GGL::CEventHeroAbilityGetInteger&>(event);
        // The answer is made from the ability, so 30 for ability 3 shows that the ability went in
        // and the value came back out.
        query.value = static_cast<int32_t>(query.ability) * 10;
    });
    OnEvent(hero, 0x16012, [](QN::CEvent& event) {
        auto& order = static_cast<GGL::CEventHeroAbilityInteger&>(event);
        // The script gets the value as it stands after handling: 100 plus ability 4 is 104.
        order.value = order.value + static_cast<int32_t>(order.ability);
    });
    EXPECT_EQ(Eval("Logic.HeroGetAbiltityChargeSeconds(" + Id(hero) + ", 3)"), "30");
    EXPECT_EQ(Eval("Logic.HeroIsAbilitySupported(" + Id(hero) + ", 3)"), "0");
    EXPECT_EQ(Eval("Logic.HeroSetAbilityChargeSeconds(" + Id(hero) + ", 4, 100)"), "104");
}

TEST_F(EntityFunctions, TypesInUpgradeCategoryAnswerTheCountThenTheTypes) {
    EXPECT_EQ(Eval("Logic.GetDorvainTypesInUpgradeCategory(1)"), "0");
    // Each player has an upgrade manager of its own, so the category goes into all eight;
    // otherwise the answer would be lost once player 1 is removed.
    for (int player = 1; player <= 8; ++player) {
        auto* manager = dynamic_cast<GGL::CUpgradeManager*>(Player(player).dorvainUpgradeManager);
        ASSERT_NE(manager, nullptr);
        // Only the first type is added; the answer must still list all three, in the order of
        // their upgrades.
        manager->AddCategory(1, Type("PU_Swordsman1"));
    }
    const std::string types = std::to_string(Type("PU_Swordsman1")) + "," + std::to_string(Type("PU_Swordsman2")) +
                              "," + std::to_string(Type("PU_Swordsman3"));
    EXPECT_EQ(Eval("Logic.GetDorvainTypesInUpgradeCategory(1)"), "3," + types);
    // Player 1 is not needed: the chains are the same for every player.
    m_world->GetPlayers()->RemovePlayer(1);
    EXPECT_EQ(Eval("Logic.GetDorvainTypesInUpgradeCategory(1)"), "3," + types);
    // Unlike the type list, this query depends on the player: player 2 still has the category,
    // while the removed player 1 gives 0.
    EXPECT_EQ(Eval("Logic.GetDorvainTypeByUpgradeCategory(1, 2)"), std::to_string(Type("PU_Swordsman1")));
    EXPECT_EQ(Eval("Logic.GetDorvainTypeByUpgradeCategory(1, 1)"), "0");
}

TEST_F(EntityFunctions, CostTablesOverwriteEntriesOneToSeventeenOnly) {
    // Slots 1 to 20 start at -1, so untouched ones can be told from zeros. Slots 1 and 17 are
    // overwritten with costs, while 18, 20 and the named field must survive.
    Run("t = {}\nfor i = 1, 20 do t[i] = -1 end\nt.name = 'x'\nLogic.FillSerfCostsTable(t)");
    EXPECT_EQ(Eval("t[1], t[17], t[18], t[20], t.name"), "10,170,-1,-1,x");
    Run("u = {5}\nLogic.FillDorvainUpgradeCostsTable(" + std::to_string(Type("PU_Swordsman1")) + ", u)");
    // A resource without a cost is written as 0 and not skipped, so the one-entry table grows to
    // length 17 and its old 5 is replaced.
    EXPECT_EQ(Eval("u[1], u[2], #u"), "100,0,17");
    Run("v = {}\nLogic.FillDorvainUpgradeCostsTable(" + std::to_string(Type("XD_Rock")) + ", v)");
    // A type with no upgrade costs still fills all 17 slots with zeros.
    EXPECT_EQ(Eval("v[1], #v"), "0,17");
    // Nothing is checked afterwards: the calls only have to get through with no table to fill.
    Run("Logic.FillSerfCostsTable(nil) Logic.FillDorvainUpgradeCostsTable(99999, 5)");
}

TEST_F(EntityFunctions, AttractionValuesOfTypesAndUnits) {
    const uint32_t worker = Create("PU_Worker");
    const uint32_t rock = Create("XD_Rock");
    EXPECT_EQ(Eval(Call("GetAttractionLimitValueByEntityType", std::to_string(Type("PU_Worker")))), "2");
    // Type 0, a type without an attraction value and an unknown type all read as 0.
    EXPECT_EQ(Eval(Call("GetAttractionLimitValueByEntityType", "0")), "0");
    EXPECT_EQ(Eval(Call("GetAttractionLimitValueByEntityType", std::to_string(Type("XD_Rock")))), "0");
    EXPECT_EQ(Eval(Call("GetAttractionLimitValueByEntityType", "123456")), "0");
    EXPECT_EQ(Eval(Call("GetDorvainsAttractionLimitValue", Id(worker))), "2");
    EXPECT_EQ(Eval(Call("GetDorvainsAttractionLimitValue", Id(rock))), "0");
}

TEST_F(EntityFunctions, LeaderGroupAttractionAddsTheLinkedSoldiers) {
    const uint32_t leader = Create("PU_Leader");
    const uint32_t soldierA = Create("PU_Worker");
    const uint32_t soldierB = Create("PU_Serf");
    // The type name alone does not make a leader; until the unit answers the leader query, the
    // group counts 0.
    EXPECT_EQ(Eval(Call("GetLeadersGroupAttractionLimitValue", Id(leader))), "0");
    AnswerBool(leader, 0x18004, true);
    // Link kind 31 ties a soldier to its leader and is what the group sum follows.
    EGL::AttachEntity(&Entity(soldierA)->GetAttachable(), 31, leader, 0, 0);
    EGL::AttachEntity(&Entity(soldierB)->GetAttachable(), 31, leader, 0, 0);
    // The worker counts 2, as in the test above, which leaves 2 for the leader and the serf
    // together.
    EXPECT_EQ(Eval(Call("GetLeadersGroupAttractionLimitValue", Id(leader))), "4");
}

TEST_F(EntityFunctions, GetHeroesFillsTheTableSortedByTheHeroKey) {
    const uint32_t a = Create("PU_Hero");
    const uint32_t b = Create("PU_Hero");
    const uint32_t c = Create("PU_Hero");
    Create("PU_Hero", 2);
    AnswerInt(a, 0x1602B, 5);
    AnswerInt(b, 0x1602B, 1);
    AnswerInt(c, 0x1602B, 5);
    Run("h = {0, 0, 0, 99}\nLogic.GetHeroes(1, h)");
    // Keys 5, 1 and 5 put b first, and the equal keys of a and c keep the order of creation. Three
    // heroes fill three slots, so the 99 in the fourth stays; player 2's hero is not listed.
    EXPECT_EQ(Eval("h[1], h[2], h[3], h[4]"), Id(b) + "," + Id(a) + "," + Id(c) + ",99");
}

TEST_F(EntityFunctions, NextEntityAtBuildingWalksTheStoreForTheSameTypeAndPlayer) {
    const uint32_t a = Create("PU_Worker");
    const uint32_t b = Create("PU_Worker");
    Create("PU_Worker", 2);
    Create("PU_Serf");
    // Building 0 sets no condition on the building. From a the walk reaches b, and from b it wraps
    // to a, passing over player 2's worker and the serf.
    EXPECT_EQ(Eval(Call("GetNextEntityOfPlayerOfTypeAtBuilding", Id(a) + ", 0")), Id(b));
    EXPECT_EQ(Eval(Call("GetNextEntityOfPlayerOfTypeAtBuilding", Id(b) + ", 0")), Id(a));
    EXPECT_EQ(Eval(Call("GetNextEntityOfPlayerOfTypeAtBuilding", "0, 0")), "0");
    const uint32_t farm = Create("XD_Rock");
    // The farm exists but no worker is linked to it yet, so nobody matches.
    EXPECT_EQ(Eval(Call("GetNextEntityOfPlayerOfTypeAtBuilding", Id(a) + ", " + Id(farm))), "0");
    EGL::AttachEntity(&Entity(a)->GetAttachable(), 21, farm, 0, 0);
    EXPECT_EQ(Eval(Call("GetNextEntityOfPlayerOfTypeAtBuilding", Id(b) + ", " + Id(farm))), Id(a));
    EXPECT_EQ(Eval(Call("GetDorvainsFarm", Id(a))), Id(farm));
    EXPECT_EQ(Eval(Call("GetDorvainsResidence", Id(a))), "0");
    // Link 21 makes this the worker's farm but does not put the worker there; only link 9, added
    // next, turns the answer to 1.
    EXPECT_EQ(Eval(Call("IsDorvainAtFarm", Id(a))), "0");
    EGL::AttachEntity(&Entity(a)->GetAttachable(), 9, farm, 0, 0);
    EXPECT_EQ(Eval(Call("IsDorvainAtFarm", Id(a))), "1");
    // Worker a now has a farm, so b is the first one without.
    EXPECT_EQ(Eval(Call("GetNextWorkerWithoutFarm", "1, 0")), Id(b));
    // Lacking either one is enough: a has a farm but no residence and is still found after b.
    EXPECT_EQ(Eval(Call("GetNextWorkerWithoutFarmOrResidence", "1, " + Id(b))), Id(a));
}

TEST_F(EntityFunctions, StanceCommandsReachTheGameLogic) {
    const uint32_t unit = Create("PU_Serf");
    std::vector<uint32_t> seen;
    for (uint32_t id : {0x11022u, 0x11023u, 0x1100Au})
        m_logic->AddEventHandler(id, new CEventRecorder(seen));
    // No tick is needed here: the handlers have seen all three commands, in script order, as soon
    // as Run returns.
    Run("Logic.DorvainAggressive(" + Id(unit) + ") Logic.DorvainDefend(" + Id(unit) + ") "
        "Logic.UpgradeDorvainCategory(4, 2)");
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x11022, 0x11023, 0x1100A}));
}

TEST_F(EntityFunctions, ScriptInformationAndTaskListName) {
    const uint32_t serf = Create("PU_Serf");
    const uint32_t rock = Create("XD_Rock");
    Run("Logic.SetOnScreenInformation(" + Id(serf) + ", 7) Logic.SetOnScreenInformation(" + Id(rock) + ", 7)");
    EXPECT_EQ(GGL::CDorvain::FromEntity(Entity(serf))->GetScriptInformation(), 7);
    MakeBusy(serf);
    EXPECT_EQ(Eval(Call("GetCurrentTaskList", Id(serf))), "TL_BUSY");
    // An entity without a task list gives no value, not an empty name.
    EXPECT_EQ(Eval("select('#', " + Call("GetCurrentTaskList", Id(rock)) + ")"), "0");
}

TEST_F(EntityFunctions, ChangeAllEntitiesPlayerIDMovesLeadersFirstAndRejoinsTheirSoldiers) {
    const uint32_t serf = Create("PU_Serf");
    const uint32_t leader = Create("PU_Leader");
    const uint32_t soldiers[] = {Create("PU_Worker"), Create("PU_Worker")};
    const uint32_t rock = Create("XD_Rock");
    // This flag on the type keeps its entities out of the mass transfer, so the rock must stay
    // with player 1.
    m_props->GetProps(Type("XD_Rock"))->mapFileDontSave = true;
    AnswerBool(leader, 0x18004, true);
    for (uint32_t soldier : soldiers)
        EGL::AttachEntity(&Entity(soldier)->GetAttachable(), 31, leader, 0, 0);
    std::vector<uint32_t> joins;
    m_logic->AddEventHandler(0x11013, new CCommandEntityRecorder(joins));
    // With the target player gone, the whole transfer must do nothing, so the serf keeps its id.
    m_world->GetPlayers()->RemovePlayer(5);
    Run("Logic.ChangeAllEntitiesPlayerID(1, 5)");
    EXPECT_NE(Entity(serf), nullptr);
    Run("Logic.ChangeAllEntitiesPlayerID(1, 2)");
    EXPECT_EQ(Entity(serf), nullptr);
    EXPECT_EQ(Entity(leader), nullptr);
    ASSERT_NE(Entity(rock), nullptr);
    EXPECT_EQ(Entity(rock)->GetPlayer(), 1);
    std::vector<uint32_t> types;
    EGL::CPlayerEntityIterator it(2, 0u);
    uint32_t newLeader = 0;
    while (it.Next()) {
        types.push_back(it.Current()->GetType());
        if (it.Current()->GetType() == Type("PU_Leader"))
            newLeader = it.Current()->GetID();
    }
    // One serf, one leader and two workers have arrived under player 2.
    EXPECT_EQ(types.size(), 4u);
    ASSERT_NE(newLeader, 0u);
    // Both join commands name the new leader. Its id exists only once the leader has been moved,
    // so the leader has to go before its soldiers can be joined to it.
    EXPECT_EQ(joins, (std::vector<uint32_t>{newLeader, newLeader}));
}

TEST_F(EntityFunctions, MoveDorvainQueuesTheWalkToAFreePosition) {
    const uint32_t unit = Create("PU_Serf");
    std::vector<EGL::C2DVector> targets;
    OnEvent(unit, 0x11002, [&](QN::CEvent& event) {
        targets.push_back(static_cast<EGL::CEventPosition&>(event).GetPosition());
    });
    Run("Logic.MoveDorvain(" + Id(unit) + ", 3000, 2000) Logic.MoveDorvain(0, 3000, 2000)");
    // Run has only queued the walk; the target arrives with the tick. The call with id 0 adds no
    // second one.
    EXPECT_TRUE(targets.empty());
    m_logic->Tick();
    ASSERT_EQ(targets.size(), 1u);
    // The range allows for the walk going to a free position near the requested point instead of
    // the point itself.
    EXPECT_NEAR(targets[0].x, 3000.0f, 200.0f);
    EXPECT_NEAR(targets[0].y, 2000.0f, 200.0f);
}

TEST_F(EntityFunctions, ModelAnimSetSpeedAndWorkEventsReachTheEntity) {
    const uint32_t unit = Create("PU_Worker");
    std::vector<std::string> seen;
    auto note = [&](uint32_t eventId) {
        // The event id is captured by value because the callback is called long after note has
        // returned; the list can be a reference because it lives as long as the test.
        OnEvent(unit, eventId, [&seen, eventId](QN::CEvent& event) {
            std::string line = std::to_string(eventId);
            if (auto* value = dynamic_cast<EGL::CEventValueInt*>(&event))
                line += "=" + std::to_string(value->GetValue());
            // Scaled to whole tenths, so 1.5 is noted as 15 and no float text has to match.
            if (auto* value = dynamic_cast<EGL::CEventValueFloat*>(&event))
                line += "=" + std::to_string(static_cast<int>(value->GetValue() * 10));
            seen.push_back(line);
        });
    };
    for (uint32_t eventId : {0x12007u, 0x12002u, 0x2000Eu, 0x1300Bu, 0x13014u})
        note(eventId);
    Run("Logic.SetModelAndAnimSet(" + Id(unit) + ", 42, 7)");
    // The model is set on the entity itself, while the animation set arrives as an event with the
    // value 7.
    EXPECT_EQ(Entity(unit)->GetModel(), 42u);
    Run("Logic.SetSpeedFactor(" + Id(unit) + ", 1.5) Logic.ForceWorkerToWork(" + Id(unit) + ")");
    Run("Logic.SetWorkTaskListsPerCycle(1, " + std::to_string(Type("PU_Worker")) + ", 3)");
    // Player 2 has no such worker, so the 4 must not show up in the unit's list.
    Run("Logic.SetWorkTaskListsPerCycle(2, " + std::to_string(Type("PU_Worker")) + ", 4)");
    // Entries without "=" are events that carry neither an int nor a float value. The comparison
    // covers the order too.
    const std::vector<std::string> expected = {std::to_string(0x12007) + "=7", std::to_string(0x12002),
                                               std::to_string(0x2000E) + "=15", std::to_string(0x1300B),
                                               std::to_string(0x13014) + "=3"};
    EXPECT_EQ(seen, expected);
}

}  // namespace

namespace {

// The same script commands on a fresh world give the same checksums turn by turn.
class ScriptCommandReplay : public ScriptWorld {
protected:
    // Expects a world fresh from SetUp, as entities left from an earlier run would change the
    // checksums.
    std::vector<uint32_t> RunOnce() {
        std::vector<uint32_t> ids;
        // Serfs and workers alternate, 300 apart, at x = 800, 1100, 1400 and 1700.
        for (int i = 0; i < 4; ++i)
            ids.push_back(Create(i % 2 ? "PU_Worker" : "PU_Serf", 1, {800.0f + 300.0f * static_cast<float>(i), 900.0f}));
        const std::string first = std::to_string(ids[0]);
        // The whole batch runs before the first tick. The second unit goes to player 2 first, so
        // the last command, which moves player 1's entities to player 3, no longer applies to it.
        Run("Logic.MoveDorvain(" + first + ", 4000, 3000)\n"
            "Logic.SetSpeedFactor(" + first + ", 2)\n"
            "Logic.ChangeDorvainPlayerID(" + std::to_string(ids[1]) + ", 2)\n"
            "Logic.AddTribute(1, 3, 0, 2, 'Key', 1, 50)\n"
            "Logic.SetDiplomacyState(1, 2, 3)\n"
            "Logic.PlayerSetGameStateToPlaying(1)\n"
            "Logic.ChangeAllEntitiesPlayerID(1, 3)");
        std::vector<uint32_t> checksums;
        for (int turn = 0; turn < 20; ++turn) {
            m_logic->Tick();
            uint32_t checksum = 0;
            // Taken after each turn, so a difference shows in the turn where it first appears and
            // not just at the end.
            m_logic->GetSyncChecksum(&checksum);
            checksums.push_back(checksum);
        }
        return checksums;
    }
};

TEST_F(ScriptCommandReplay, TheSameCommandsTwiceGiveTheSameChecksums) {
    const std::vector<uint32_t> first = RunOnce();
    // Guards against a checksum that never changes, which would make the comparison below pass for
    // nothing.
    EXPECT_NE(first.front(), first.back());
    // Rebuilds the world by hand between the runs; the test framework's own TearDown then clears
    // the second one.
    TearDown();
    SetUp();
    EXPECT_EQ(RunOnce(), first);
}

}  // namespace

namespace {

TEST_F(EntityFunctions, RuleValuesAndTheBlessCost) {
    // A reference, so the changes below reach the same rules that the script functions read.
    GGL::CLogicProperties& rules = *GGL::GetLogicProperties();
    rules.battleSerfMaxSeconds = 45;
    rules.maximumFaith = 5000.0f;
    rules.blessCategories.emplace_back();
    // The category is asked for by this number; 4 is not defined and therefore costs 0.
    rules.blessCategories.back().name = 3;
    rules.blessCategories.back().requiredFaith = 1250.0f;
    EXPECT_EQ(Eval("Logic.GetBattleSerfMaxSeconds()"), "45");
    EXPECT_EQ(Eval("Logic.GetMaximumFaith()"), "5000");
    EXPECT_EQ(Eval("Logic.GetBlessCostByBlessCategory(3)"), "1250");
    EXPECT_EQ(Eval("Logic.GetBlessCostByBlessCategory(4)"), "0");
}

TEST_F(EntityFunctions, MerchantBuildingByIdOrScriptName) {
    const uint32_t trader = Create("PU_Worker");
    Entity(trader)->SetName("Trader");
    // The 77 comes from the trader's answer, so both forms of the call must first find the trader:
    // a string is taken as its name, a number as its id.
    AnswerInt(trader, 0x1302A, 77);
    EXPECT_EQ(Eval("Logic.GetMerchantBuildingId('Trader')"), "77");
    EXPECT_EQ(Eval("Logic.GetMerchantBuildingId(" + Id(trader) + ")"), "77");
    EXPECT_EQ(Eval("Logic.GetMerchantBuildingId('Nobody')"), "0");
    // A nil argument ends in 0 just like an unknown name.
    EXPECT_EQ(Eval("Logic.GetMerchantBuildingId(nil)"), "0");
}

TEST_F(EntityFunctions, StandIsQueuedForTheNextTurn) {
    const uint32_t unit = Create("PU_Leader");
    int stands = 0;
    OnEvent(unit, 0x1502F, [&](QN::CEvent&) { ++stands; });
    Run("Logic.DorvainStand(" + Id(unit) + ") Logic.DorvainStand(0)");
    // Still 0 after Run, and exactly 1 after the tick: the order for id 0 reaches nobody.
    EXPECT_EQ(stands, 0);
    m_logic->Tick();
    EXPECT_EQ(stands, 1);
}

}  // namespace
