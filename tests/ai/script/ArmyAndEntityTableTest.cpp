/*
 * Calls the functions of the table "AI" from Lua code, then reads armies, records, buy orders and
 * the log in C++ to see what they did. SetUp adds types and upgrade categories first, then
 * registers the functions and loads the script. Ids reach the steps through the Lua table Ids, and
 * results come back as globals. Steps build on what earlier ones left, with Ticks() between them
 * to let game time pass, so their order matters. Refused calls show as lines in the log, which
 * ScriptErrors() closes and counts.
 */
#include "../ArmyWorld.h"

#include "ai/Army.h"
#include "ai/EntityDynamic.h"
#include "ai/EntityStatic.h"
#include "ai/LogicQueries.h"
#include "ai/Manager.h"
#include "ai/Player.h"
#include "ai/script/ScriptTable.h"
#include "core/Log.h"
#include "core/Object.h"
#include "logic/behaviours/leaders/LeaderBehavior.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/StaticEntry.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/buildings/BarrackBehavior.h"
#include "logic/entities/buildings/BuildingBehavior.h"
#include "logic/game/Goods.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerAttraction.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/UpgradeManager.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/world/TestTypes.h"
#include "script/LuaCompat.h"
#include "script/ScriptRun.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The army and entity functions of the script table "AI", driven by the Lua
// script tests/data/scripts/ai/ArmyAndEntityTable.lua on a small world.
namespace AITest {
namespace {

constexpr uint32_t TowerCategory = 7;

// Notes the value of each buy order a building gets.
class COrderRecorder : public EGL::IEventHandler {
public:
    // Keeps a reference to the list, not a copy, so the list must be there whenever an order
    // arrives; the label is copied.
    COrderRecorder(std::vector<std::string>& orders, uint32_t building, const char* what)
        : m_orders(orders), m_building(building), m_what(what) {}
    void Handle(QN::CEvent* event) override {
        // The cast is not checked: register this only for events that carry an integer, as the two
        // buy orders do.
        const auto* value = static_cast<EGL::CEventValueInt*>(event);
        m_orders.push_back(m_what + " " + std::to_string(value->GetValue()) + " at " + std::to_string(m_building));
    }

private:
    std::vector<std::string>& m_orders;
    uint32_t m_building;
    std::string m_what;
};

class AIScriptArmyAndEntity : public testing::Test {
protected:
    void SetUp() override {
        // A log left open is closed first, so that errors go to the file in this test's own
        // directory.
        QN::CloseLogFile();
        QN::InitLog(m_logPath.c_str(), 0);
        // The scale for the experience checks: StepStaff leaves one leader with 750 of these 1000
        // points.
        GGL::GetLogicProperties()->maxExperiencePoints = 1000;
        AddTypes();
        GAI::RegisterScriptFunctions(w.world.Script());
        const std::string script = QNTest::ReadFile(QNTest::TestDataDir() / "scripts/ai/ArmyAndEntityTable.lua");
        // An empty text would run without an error and leave the steps undefined, so it is caught
        // here.
        ASSERT_FALSE(script.empty());
        ASSERT_TRUE(EScr::DoString(w.world.Script(), script.c_str()));
    }
    void TearDown() override {
        // The Lua state belongs to the world and dies with it, so the computer players must let go
        // of it first.
        GAI::SetScriptState(nullptr);
        // The log lies in m_dir and is closed before that directory goes.
        QN::CloseLogFile();
    }

    // A foundry and three levels of one tower category; player 1's unit
    // upgrades start "LeaderSword" with the leader type of that name.
    void AddTypes() {
        foundryType = w.world.AddType("PB_Foundry1", EntitiesTest::TestBuildingProps());
        // From the top down, since a level names the type above it as its upgrade: tower[2] names
        // none, tower[1] names tower[2], tower[0] names tower[1].
        for (int level = 2; level >= 0; --level) {
            auto props = EntitiesTest::TestBuildingProps();
            auto behavior = std::make_unique<EGL::CGLEBehaviorProps>();
            behavior->behaviorClass = GGL::CBuildingBehavior::ClassId;
            props->AddBehaviorProps(std::move(behavior));
            props->upgrade.category = TowerCategory;
            props->upgrade.type = level < 2 ? tower[level + 1] : 0;
            const std::string name = "PB_Tower" + std::to_string(level + 1);
            tower[level] = w.world.AddType(name.c_str(), std::move(props));
        }
        EGL::ResolveStaticIDs();
        GGL::CLogicProperties::SBuildingUpgradeCategory record;
        record.category = TowerCategory;
        record.firstBuilding = tower[0];
        GGL::GetLogicProperties()->buildingUpgrades.push_back(record);
        auto* units = dynamic_cast<GGL::CUpgradeManager*>(w.world.Player(1).dorvainUpgradeManager);
        units->AddCategory(w.swordCategory, w.swordLeaderType);
    }

    // A barracks that trains leaders (one second in "TL_TEST_TRAIN", then
    // out by "TL_TEST_LEAVE"); its name makes it one to the computer players.
    uint32_t TrainingBarracksType() {
        auto behavior = std::make_unique<GGL::CBarrackBehaviorProperties>();
        behavior->behaviorClass = GGL::CBarrackBehavior::ClassId;
        // One list for all entries, so a leader trains with it whichever entry the barracks picks.
        for (uint32_t& list : behavior->trainingTaskList)
            list = w.ListId("TL_TEST_TRAIN");
        behavior->leaveTaskList = w.ListId("TL_TEST_LEAVE");
        behavior->trainingTime = 1.0f;
        auto props = EntitiesTest::TestBuildingProps();
        props->doorPos = {0.0f, -300.0f};
        props->leavePos = {0.0f, -500.0f};
        props->AddBehaviorProps(std::move(behavior));
        const uint32_t type = w.world.AddType("PB_Barracks2", std::move(props));
        // The type is added after SetUp has resolved the ids, so this is done again.
        EGL::ResolveStaticIDs();
        return type;
    }

    // A building of player 1 with its record and (unless it answers them
    // itself) the buy orders it gets noted.
    uint32_t Building(uint32_t type, float x, float y, bool noted = true) {
        const uint32_t id = w.Create(type, CAIWorld::Cell(x, y));
        if (!GAI::CManager::GetInstance().FindEntityRecord(id))
            GAI::CManager::GetInstance().CreateStaticEntityRecord(id, 1);
        if (!noted)
            return id;
        w.world.Entity(id)->AddEventHandler(0x15035, new COrderRecorder(orders, id, "leader"));
        w.world.Entity(id)->AddEventHandler(0x17016, new COrderRecorder(orders, id, "cannon"));
        return id;
    }

    // A failed step is reported by name, but ASSERT_TRUE returns only from this helper; the test
    // goes on to its next line.
    void Run(const std::string& step) { ASSERT_TRUE(EScr::DoString(w.world.Script(), (step + "()").c_str())) << step; }
    void SetId(const char* name, double value) {
        // std::to_string writes a double with six decimals, so 300 arrives as 300.000000, which
        // Lua reads as the same number. The table Ids must exist before.
        ASSERT_TRUE(EScr::DoString(w.world.Script(), ("Ids." + std::string(name) + " = " + std::to_string(value)).c_str()));
    }
    // A global that is not set is nil, which lua_tonumber gives as 0.
    double Number(const char* global) {
        lua_getglobal(w.world.Script(), global);
        const double value = lua_tonumber(w.world.Script(), -1);
        lua_pop(w.world.Script(), 1);
        return value;
    }
    std::string Text(const char* global) {
        lua_getglobal(w.world.Script(), global);
        // Null for nil, from which a std::string must not be built; the text is copied before the
        // pop, while the stack still holds it.
        const char* text = lua_tostring(w.world.Script(), -1);
        std::string value = text ? text : "";
        lua_pop(w.world.Script(), 1);
        return value;
    }
    // The lines logged so far that report a script error of the table.
    int ScriptErrors() {
        // Closing puts what was logged into the file before it is read. The log stays closed after
        // that: call InitLog() again before the next calls to be counted, which then start from 0.
        QN::CloseLogFile();
        const std::string log = QNTest::ReadFile(m_logPath);
        int count = 0;
        for (size_t at = log.find("Script error: AI."); at != std::string::npos; at = log.find("Script error: AI.", at + 1))
            ++count;
        return count;
    }
    GAI::CEntityDynamic& Record(uint32_t id) { return w.Record(id); }
    GAI::CArmyFighting& Army(int index) { return w.Army(1, index); }
    int32_t Experience(uint32_t leader) { return w.Behavior(leader).experiencePoints; }
    // A leader of the army refills: it has left its line for that.
    bool AnyMemberRefreshing(int army) {
        // The first refilling record with this slot decides: true if it has left its line, false
        // if it still stands in one. The slot is used because such a leader no longer has a line
        // to tell its army.
        for (const auto& record : GAI::CManager::GetInstance().GetDynamicRecords())
            if (record->GetArmySlot() == static_cast<uint32_t>(army) &&
                record->GetRefresh().GetState() == GAI::CEntityComponentRefresh::Refreshing)
                return !record->GetLineLink().IsInLine();
        return false;
    }

    CArmyWorld w;
    // Before m_logPath, whose initialiser asks it for the path.
    QNTest::TempDir m_dir;
    std::string m_logPath = (m_dir.Path() / "script.log").string();
    std::vector<std::string> orders;
    uint32_t foundryType = 0;
    uint32_t tower[3] = {};
};

TEST_F(AIScriptArmyAndEntity, AScriptStaffsAnchorsWalksAndSuppliesAnArmy) {
    // Full groups: they stay in their army; the third refills later.
    const uint32_t first = w.LeaderOf(CArmyWorld::Sword, 5.0f, 5.0f, 1, 3);
    const uint32_t second = w.LeaderOf(CArmyWorld::Sword, 6.0f, 5.0f, 1, 3);
    const uint32_t third = w.LeaderOf(CArmyWorld::Sword, 7.0f, 5.0f);
    // Workers as marks: they have a position but no record with the computer players, and their
    // cells are the waypoints checked below.
    const uint32_t markA = w.Create(w.workerType, CAIWorld::Cell(9.0f, 10.0f));
    const uint32_t markB = w.Create(w.workerType, CAIWorld::Cell(11.0f, 12.0f));
    ASSERT_EQ(GAI::CManager::GetInstance().FindEntityRecord(markA), nullptr);
    // Created before the nearer one, so the orders of StepBuy show sorting by distance and not by
    // age. From (7, 8) it is 18.7 cells to this one, 6.3 to the next.
    const uint32_t farBarracks = Building(w.barracksType1, 12.0f, 26.0f);
    const uint32_t nearBarracks = Building(w.barracksType1, 9.0f, 2.0f);
    const uint32_t unfinished = Building(w.barracksType1, 3.0f, 16.0f);
    // At 8.9 cells it lies between the other two and would get the second order if half-built
    // barracks counted.
    GGL::CBuilding::FromEntity(w.world.Entity(unfinished))->SetConstructionProgress(0.5f);
    const uint32_t foundry = Building(foundryType, 13.0f, 20.0f);
    // Built while rebuilding is off: no record is armed.
    w.AiPlayer(1).GetRebuild().SetOn(false);
    const uint32_t lowTower = Building(tower[0], 13.0f, 8.0f);
    const uint32_t highTower = Building(tower[1], 13.0f, 14.0f);
    // Gives a copy of the rebuild data as it is at the call. The cast is for ids of buildings
    // only, which have static records.
    auto rebuildOf = [](uint32_t id) {
        return static_cast<GAI::CEntityStatic*>(GAI::CManager::GetInstance().FindEntityRecord(id))->GetRebuild();
    };
    ASSERT_EQ(rebuildOf(highTower).buildingType, 0u);
    ASSERT_EQ(w.Soldiers(first).size(), 3u);

    for (auto [name, value] : std::vector<std::pair<const char*, double>>{
             {"first", first}, {"second", second}, {"third", third}, {"markA", markA}, {"markB", markB},
             {"worker", markA}, {"unknown", 9999}, {"leaderType", w.leaderType}, {"swordType", w.swordLeaderType},
             {"bowType", w.bowLeaderType}, {"cannonType", w.cannonType}, {"unknownType", 99999}}) {
        // Through int64_t the ids are written as whole numbers, 9999 and not 9999.000000. "Ids or
        // {}" creates the table for the first id and keeps it for the others.
        ASSERT_TRUE(EScr::DoString(w.world.Script(), ("Ids = Ids or {} Ids." + std::string(name) + " = " +
                                                      std::to_string(static_cast<int64_t>(value)))
                                                         .c_str()));
    }

    Run("StepSettings");
    EXPECT_EQ(Army(0).GetAnchor().GetPosition().GetPosition(), (GAI::CVector{7.0f, 8.0f}));
    EXPECT_TRUE(Army(0).GetAnchor().IsAnchored());
    EXPECT_EQ(Army(0).GetAnchor().GetRodeLength(), 15.0f);
    EXPECT_EQ(Army(0).GetFormation().GetConcentration().GetRadius(), 20.0f);  // level 6 changed nothing
    EXPECT_EQ(Army(1).GetFormation().GetLayout(), 1u);
    EXPECT_TRUE(Army(2).IsAlwaysAggressive());
    EXPECT_FALSE(Army(0).IsAlwaysAggressive());
    EXPECT_EQ(Record(first).GetRefresh().GetMaxSoldiers(), 3);  // the leader's limit
    EXPECT_EQ(Record(third).GetArmySlot(), 4u);
    EXPECT_FALSE(Record(third).GetLineLink().IsInLine());  // connected, not put into the army

    w.Ticks(2);  // the armies start
    Run("StepStaff");
    EXPECT_EQ(Record(first).GetLineLink().GetArmy(), &Army(0));
    EXPECT_EQ(Record(first).GetArmySlot(), 0u);
    EXPECT_EQ(Record(second).GetRefresh().GetMaxSoldiers(), 2);
    const uint32_t formed = static_cast<uint32_t>(Number("Formed"));
    const uint32_t plain = static_cast<uint32_t>(Number("Plain"));
    EXPECT_EQ(Experience(formed), 750);
    EXPECT_EQ(Experience(plain), 0);  // level 4: none set
    // Limit and size are separate: the group has 2 soldiers under a limit of 1.
    EXPECT_EQ(Record(formed).GetRefresh().GetMaxSoldiers(), 1);
    EXPECT_EQ(w.Soldiers(formed).size(), 2u);
    EXPECT_EQ(w.world.Entity(formed)->GetPosition().x, 1000.0f);

    w.Ticks(1);  // the new records take their cells
    Run("StepUnemployed");
    EXPECT_EQ(Record(formed).GetLineLink().GetArmy(), &Army(0));
    EXPECT_EQ(Record(formed).GetRefresh().GetMaxSoldiers(), 3);

    Run("StepRefill");
    // The turn at which a refill starts is not fixed, so the state is checked after each turn. The
    // loop stops at once, as StepRefreshing has to run while the leader still refills.
    for (int turn = 0; turn < 200 && !AnyMemberRefreshing(4); ++turn)
        w.Ticks(1);
    ASSERT_TRUE(AnyMemberRefreshing(4));
    Run("StepRefreshing");

    Run("StepWaypoints");
    // The list starts at the army's next formation update, after its wait.
    for (int turn = 0; turn < 400 && Army(0).GetFormation().GetWaypoints().GetRuns() == 0; ++turn)
        w.Ticks(1);
    // Either mark may come first, so both cells are accepted.
    const GAI::CVector& at = Army(0).GetFormation().GetDeployment().GetPosition();
    EXPECT_TRUE(at == (GAI::CVector{9.0f, 10.0f}) || at == (GAI::CVector{11.0f, 12.0f})) << at.x << "," << at.y;
    Run("StepWaypointRuns");
    EXPECT_TRUE(Army(0).GetFormation().GetWaypoints().IsEmpty());

    const uint32_t enemy = w.LeaderOf(CArmyWorld::Sword, 3.0f, 28.0f, 2);
    SetId("enemy", enemy);
    // World units, 100 to a cell: (3, 28) becomes 300 and 2800.
    SetId("enemyX", 300);
    SetId("enemyY", 2800);
    Run("StepEnemyAppears");
    EXPECT_FALSE(Record(enemy).IsLeaderAiEnabled());
    // No position yet right after the record appears; the ticks below come before StepEnemy asks
    // for the distance.
    EXPECT_FALSE(Record(enemy).IsPositionValid());
    for (int turn = 0; turn < 400 && !Army(0).GetFormation().GetTarget().HasTarget(); ++turn)
        w.Ticks(1);
    Run("StepEnemy");
    // The distance is in whole cells times 100, as GridToWorld drops the fraction: from (7, 8) to
    // (3, 28) it is 20.4 cells and so 2000. The enemy's present position is used, in case it has
    // moved.
    const GAI::CVector toEnemy =
        GAI::Difference(Record(enemy).GetPosition(), Army(0).GetAnchor().GetPosition().GetPosition());
    EXPECT_EQ(Number("Distance"), GAI::GridToWorld(GAI::Length(toEnemy)));
    EXPECT_GT(Number("Distance"), 1.0);

    Run("StepBuy");
    // The barracks get the type's upgrade category, the foundry the cannon type.
    const std::vector<std::string> expected{
        "leader " + std::to_string(w.swordCategory) + " at " + std::to_string(nearBarracks),
        "leader " + std::to_string(w.swordCategory) + " at " + std::to_string(farBarracks),
        "cannon " + std::to_string(w.cannonType) + " at " + std::to_string(foundry)};
    // Compares the order of the list too: near before far, and no entry for the unfinished
    // barracks.
    EXPECT_EQ(orders, expected);

    Run("StepRebuild");
    EXPECT_TRUE(w.AiPlayer(1).GetRebuild().IsOn());
    EXPECT_EQ(rebuildOf(highTower).buildingType, tower[1]);
    EXPECT_EQ(rebuildOf(highTower).upgradeLevel, 1u);
    EXPECT_EQ(rebuildOf(lowTower).buildingType, 0u);  // level 0 stays as it was

    EXPECT_EQ(Text("Failures"), "");
    EXPECT_EQ(ScriptErrors(), 0);

    // Refused calls: one error each, nothing changed.
    QN::InitLog(m_logPath.c_str(), 0);
    // The state as one text, so a change by a refused call can also show where no check below
    // looks.
    const std::string before = w.AiState();
    const uint32_t slotBefore = Record(plain).GetArmySlot();
    Run("StepErrors");
    EXPECT_EQ(Text("Failures"), "");
    // The script counts its bad calls and the log their error lines. A call added to StepErrors
    // must raise both numbers.
    EXPECT_EQ(Number("BadCalls"), 43.0);
    EXPECT_EQ(ScriptErrors(), 43);
    EXPECT_EQ(w.AiState(), before);
    EXPECT_EQ(Record(plain).GetArmySlot(), slotBefore);
    EXPECT_EQ(Army(0).GetAnchor().GetPosition().GetPosition(), (GAI::CVector{7.0f, 8.0f}));
    EXPECT_EQ(Army(0).GetAnchor().GetRodeLength(), 15.0f);
    EXPECT_TRUE(Record(first).IsLeaderAiEnabled());
    EXPECT_TRUE(Army(0).GetFormation().GetWaypoints().IsEmpty());
}

TEST_F(AIScriptArmyAndEntity, ALeaderBoughtByTypeIsTrainedAtTheNearestFinishedBarracks) {
    const uint32_t barracksType = TrainingBarracksType();
    const uint32_t farBarracks = Building(barracksType, 24.0f, 26.0f, false);
    const uint32_t nearBarracks = Building(barracksType, 9.0f, 14.0f, false);
    GGL::CBuilding& near = *GGL::CBuilding::FromEntity(w.world.Entity(nearBarracks));
    near.SetConstructionProgress(0.5f);
    // The sword leader costs 100 gold here; the player may have units.
    const_cast<GGL::CGLDorvainProps*>(dynamic_cast<const GGL::CGLDorvainProps*>(EGL::GetEntityTypeProps(w.swordLeaderType)))
        ->cost.Set(GGL::GoodGold, 100.0f);
    GGL::CPlayerStatus& player = w.world.Player(1);
    QN::CastByClassId<GGL::CPlayerAttractionHandler>(player.attractionHandler)->aiPlayerFlag = true;
    player.resources.Set(GGL::GoodGold, 50.0f);
    // A barracks type of no unit upgrade category of the player.
    const uint32_t poleArmType = w.world.AddType("LeaderPoleArm", EntitiesTest::TestUnitProps());
    ASSERT_TRUE(EScr::DoString(w.world.Script(), ("Ids = {swordType = " + std::to_string(w.swordLeaderType) +
                                                  ", bowType = " + std::to_string(w.bowLeaderType) +
                                                  ", poleArmType = " + std::to_string(poleArmType) +
                                                  ", unknownType = 99999}")
                                                     .c_str()));
    // Looks up the leaders attached to a barracks as its fighters. A leader in training is among
    // them, so an empty result means none was bought there.
    auto trained = [&](uint32_t barracks) {
        return GGL::CBuilding::FromEntity(w.world.Entity(barracks))
            ->GetAttachedEntities(GGL::ATTACHMENT_FIGHTER_BARRACKS.GetID());
    };
    w.AiPlayer(1).SetAiEnabled(true);
    w.Ticks(2);  // the armies start
    Run("StepRecruitAnchor");

    // No archery; the nearest barracks unfinished; too little gold: nothing.
    Run("StepRecruitNoArchery");
    // The nearest barracks is still unfinished here; in the second run only the gold is missing.
    // Neither is a script error: the call buys nothing and the log has no line.
    Run("StepRecruit");
    near.SetConstructionProgress(1.0f);
    Run("StepRecruit");
    EXPECT_TRUE(trained(nearBarracks).empty());
    EXPECT_TRUE(trained(farBarracks).empty());
    EXPECT_EQ(player.resources.Get(GGL::GoodGold), 50.0f);
    EXPECT_EQ(ScriptErrors(), 0);

    player.resources.Set(GGL::GoodGold, 150.0f);
    QN::InitLog(m_logPath.c_str(), 0);
    Run("StepRecruit");
    const std::vector<uint32_t> leaders = trained(nearBarracks);
    ASSERT_EQ(leaders.size(), 1u);
    EXPECT_TRUE(trained(farBarracks).empty());
    const uint32_t leader = leaders.front();
    EXPECT_EQ(w.world.Entity(leader)->GetType(), w.swordLeaderType);
    EXPECT_EQ(w.world.Entity(leader)->GetTaskListID(), w.ListId("TL_TEST_TRAIN"));
    // 150 less the price of 100: paid once.
    EXPECT_EQ(player.resources.Get(GGL::GoodGold), 50.0f);

    // An unknown type, and a type without the player's upgrade category: one
    // error each, nothing bought.
    Run("StepRecruitUnknown");
    EXPECT_EQ(trained(nearBarracks).size(), 1u);
    EXPECT_EQ(ScriptErrors(), 2);

    // Trained and out of the barracks, it is one the army can take.
    auto inBarracks = [&] {
        const uint32_t list = w.world.Entity(leader)->GetTaskListID();
        return list == w.ListId("TL_TEST_TRAIN") || list == w.ListId("TL_TEST_LEAVE");
    };
    // About ten turns go to the training, the rest to the way out; 100 is the limit, and the
    // assertion after the loop tells the two ends apart.
    for (int turn = 0; turn < 100 && inBarracks(); ++turn)
        w.Ticks(1);
    ASSERT_FALSE(inBarracks());
    QN::InitLog(m_logPath.c_str(), 0);
    Run("StepRecruitJoins");
    EXPECT_EQ(Text("Failures"), "");
    EXPECT_EQ(Record(leader).GetLineLink().GetArmy(), &Army(0));
    EXPECT_EQ(ScriptErrors(), 0);
}

TEST_F(AIScriptArmyAndEntity, AScriptStaffsAnArmyBeforeItStartsWithDistinctLeaders) {
    const uint32_t a = w.LeaderOf(CArmyWorld::Sword, 4.0f, 4.0f);
    const uint32_t b = w.LeaderOf(CArmyWorld::Sword, 5.0f, 4.0f);
    const uint32_t c = w.LeaderOf(CArmyWorld::Sword, 6.0f, 4.0f);
    const uint32_t d = w.LeaderOf(CArmyWorld::Sword, 7.0f, 4.0f);
    // A leader waiting for its army is employed: each call takes the next one.
    ASSERT_TRUE(EScr::DoString(w.world.Script(), "for i = 1, 3 do AI.Entity_ConnectUnemployedLeaderToArmy(1, 5, 2) end"));
    for (uint32_t leader : {a, b, c})
        EXPECT_EQ(Record(leader).GetArmySlot(), 5u);
    // Three calls for four leaders: one call takes one leader, and the last is left over.
    EXPECT_EQ(Record(d).GetArmySlot(), GAI::CEntityDynamic::NoArmy);
    // The army starts during these ticks and takes in the leaders that wait with its slot.
    w.Ticks(3);
    EXPECT_EQ(Army(5).GetFormation().GetMemberCount(), 3u);
    EXPECT_EQ(ScriptErrors(), 0);
}

TEST_F(AIScriptArmyAndEntity, ALeaderConnectedToAnotherArmyLeavesItsLineFirst) {
    const uint32_t leader = w.LeaderOf(CArmyWorld::Sword, 4.0f, 4.0f, 1, 3);
    w.Ticks(2);
    const std::string connect = "AI.Entity_ConnectLeader(" + std::to_string(leader) + ", ";
    ASSERT_TRUE(EScr::DoString(w.world.Script(), (connect + "0)").c_str()));
    ASSERT_EQ(Army(0).GetFormation().GetMemberCount(), 1u);
    // Again to the same army: it stays where it stands.
    GAI::CLine* line = Record(leader).GetLineLink().GetLine();
    ASSERT_TRUE(EScr::DoString(w.world.Script(), (connect + "0)").c_str()));
    // The same line by address: leaving and joining again could have put it elsewhere.
    EXPECT_EQ(Record(leader).GetLineLink().GetLine(), line);
    EXPECT_EQ(Army(0).GetFormation().GetMemberCount(), 1u);
    ASSERT_TRUE(EScr::DoString(w.world.Script(), (connect + "1)").c_str()));
    // A leader counts in one army at a time. If it stayed in its old line, army 0 would still have
    // 1 member here and the record two places.
    EXPECT_EQ(Army(0).GetFormation().GetMemberCount(), 0u);
    EXPECT_EQ(Army(1).GetFormation().GetMemberCount(), 1u);
    EXPECT_EQ(Record(leader).GetLineLink().GetArmy(), &Army(1));
    EXPECT_EQ(Record(leader).GetArmySlot(), 1u);
    // The record goes with its leader; no line keeps it.
    w.world.Entity(leader)->Kill(false);
    w.Ticks(2);
    EXPECT_EQ(Army(1).GetFormation().GetMemberCount(), 0u);
    // The member count could be right while a slot still points to the record that is gone, so the
    // slots of both armies are looked at one by one.
    for (int army = 0; army < 2; ++army)
        for (int index = 0; index < GAI::CLine::Count; ++index)
            for (int slot = 0; slot < GAI::CLine::SlotCount; ++slot)
                EXPECT_EQ(Army(army).GetFormation().GetLine(index).Get(slot), nullptr);
}

}  // namespace
}  // namespace AITest
