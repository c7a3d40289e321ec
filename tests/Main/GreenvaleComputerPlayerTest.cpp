// Greenvale's computer player as its map script sets it up through the
// table AI: player 2 buys serfs up to its limit, builds its residence and
// farm and then its plan, anchors its army, staffs it with a leader and
// soldiers the script made, and walks its waypoints as its callback says;
// its second army buys leaders of four kinds and attacks Eastfold. A game saved at turn
// 1,500 ("ai.bin" with it) and loaded into a fresh game runs to turn 3,000
// with the straight run's checksums.
#include "GreenvaleGame.h"
#include "ai/Army.h"
#include "ai/EntityDynamic.h"
#include "ai/EntityKinds.h"
#include "ai/Formation.h"
#include "ai/Manager.h"
#include "ai/Player.h"
#include "ai/Village.h"
#include "core/IDManager.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "script/LuaCompat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int32_t SaveTurn = 1500;
constexpr int32_t LastTurn = 3000;

// Player 2's finished buildings of the type.
int Finished(const char* type) {
    int count = 0;
    EGL::CPlayerEntityIterator it(2, QNTest::EntityTypeId(type));
    while (it.Next()) {
        const auto* building = GGL::CBuilding::FromEntity(it.Current());
        count += building && building->GetConstructionProgress() >= 1.0f ? 1 : 0;
    }
    return count;
}

// Player 2's finished buildings of a category at any of its levels.
int FinishedAtAnyLevel(const std::string& category, int levels) {
    int count = 0;
    for (int level = 1; level <= levels; ++level)
        count += Finished(("PB_" + category + std::to_string(level)).c_str());
    return count;
}

class GreenvaleComputerPlayer : public QNTest::GreenvaleGame {
protected:
    int Global(const char* name) {
        lua_getglobal(m_script, name);
        const int value = static_cast<int>(lua_tonumber(m_script, -1));
        lua_pop(m_script, 1);
        return value;
    }
    static GAI::CPlayer& Computer() {
        GAI::CPlayer* player = GAI::CManager::GetInstance().FindPlayer(2);
        if (!player) {
            ADD_FAILURE() << "player 2 has no computer player";
            std::abort();
        }
        return *player;
    }
};

TEST_F(GreenvaleComputerPlayer, DoesWhatTheMapScriptAsksAndGoesOnAlikeAfterALoad) {
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    EXPECT_TRUE(Computer().IsAiEnabled());
    // Player 2 starts with one residence and one farm.
    const int residences = Finished("PB_Residence1");
    const int farms = Finished("PB_Farm1");
    const std::vector<std::string> first = RunTo(SaveTurn);
    const std::filesystem::path save = m_dir.Path() / "Save";
    std::filesystem::create_directories(save);
    ASSERT_TRUE(SaveGame(save.string().c_str()));
    EXPECT_TRUE(std::filesystem::exists(save / "ai.bin"));
    const std::vector<std::string> straight = RunTo(LastTurn);

    // The plan raised the serf limit to 10 at 90 seconds.
    EXPECT_EQ(Computer().GetEntityLists().Get(GAI::CPlayerComponentEntityLists::Serfs).size(), 10u);
    // The first two requests and the plan's residence (upgraded once it stands).
    EXPECT_GE(FinishedAtAnyLevel("Residence", 3), residences + 2);
    // One farm may have gone up to the next level by the time line's upgrade.
    EXPECT_GE(FinishedAtAnyLevel("Farm", 3), farms + 1);
    EXPECT_GE(Finished("PB_Barracks1"), 1);
    GAI::CArmyFighting& army = Computer().GetArmy(0);
    EXPECT_TRUE(army.GetAnchor().IsAnchored());
    // The formation the script made walked the round twice; its callback
    // answered 1 four times (before the start, at both waypoints, at the
    // first again) and keeps it at the field, where its soldiers stand by it.
    EXPECT_EQ(army.GetFormation().GetMemberCount(), 1u);
    EXPECT_EQ(army.GetFormation().GetWaypoints().GetRuns(), 1);
    EXPECT_EQ(army.GetFormation().GetWaypoints().GetIndex(), 1);
    EXPECT_EQ(Global("Westmoor_WaypointsReached"), 4);
    EGL::CGLEEntity* leader = EGL::GetEntityByID(static_cast<uint32_t>(Global("Westmoor_Leader")));
    const EGL::CGLEEntity* field = EGL::GetEntityByID(EGL::GetEntityManager()->GetEntityIDByName("Field1"));
    ASSERT_NE(leader, nullptr);
    ASSERT_NE(field, nullptr);
    EXPECT_LT(leader->GetPosition().Distance(field->GetPosition()), 600.0f);
    EXPECT_EQ(EGL::Count(leader->GetAttachable().LinksToEntities(), GGL::ATTACHMENT_LEADER_SOLDIER.GetID()), 3u);
    for (const auto& [type, link] : leader->GetAttachable().LinksToEntities()) {
        if (type == GGL::ATTACHMENT_LEADER_SOLDIER.GetID()) {
            const EGL::CGLEEntity* soldier = EGL::GetEntityByID(link.id);
            ASSERT_NE(soldier, nullptr);
            EXPECT_LT(soldier->GetPosition().Distance(leader->GetPosition()), 400.0f);
        }
    }
    End();

    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    EXPECT_EQ(RunTo(SaveTurn), first);
    End();

    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(LoadGame(save.string().c_str()));
    EXPECT_EQ(m_logic->GetTurn(), SaveTurn);
    EXPECT_EQ(RunTo(LastTurn), straight);
}

}  // namespace

namespace {

constexpr int32_t PlanSaveTurn = 3000;
constexpr int32_t PlanLastTurn = 8000;

// The leader types of player 2 that have at least one entity.
std::vector<std::string> LeaderTypesOfPlayer2() {
    std::vector<std::string> names;
    for (const char* name : {"PU_LeaderSword1", "PU_LeaderBow1", "PU_LeaderCavalry1", "PU_LeaderSpear1", "LeaderSword",
                             "LeaderBow", "LeaderCavalry", "LeaderPoleArm"}) {
        EGL::CPlayerEntityIterator it(2, QNTest::EntityTypeId(name));
        if (it.Next())
            names.emplace_back(name);
    }
    return names;
}


// From 90 seconds Westmoor's village works through its plan, and from 120
// seconds army 1 buys leaders of four kinds; at 420 seconds the army is sent
// against Eastfold. At turn 8,000 the whole plan stands, the mines on the
// pile and the pit east of the river with it, and army 1 fights in
// Eastfold's village. A game saved at turn 3,000 goes on with the straight
// run's checksums.
TEST_F(GreenvaleComputerPlayer, GrowsAlongItsPlanBuysSeveralKindsAndAttacksAlikeAfterALoad) {
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    RunTo(PlanSaveTurn);
    const std::filesystem::path save = m_dir.Path() / "PlanSave";
    std::filesystem::create_directories(save);
    ASSERT_TRUE(SaveGame(save.string().c_str()));
    const std::vector<std::string> straight = RunTo(PlanLastTurn);

    EXPECT_GE(Finished("PB_Barracks1"), 1);
    EXPECT_GE(Finished("PB_Archery1"), 1);
    EXPECT_GE(Finished("PB_Stable1"), 1);
    EXPECT_GE(Finished("PB_StoneMine1"), 1);
    EXPECT_GE(FinishedAtAnyLevel("Tower", 3), 2);
    EXPECT_GE(FinishedAtAnyLevel("Brickworks", 2), 1);
    EXPECT_GE(FinishedAtAnyLevel("Sawmill", 2), 1);
    EXPECT_GE(FinishedAtAnyLevel("ClayMine", 3), 1);
    EXPECT_FALSE(Computer().GetVillage().GetExpansion().HasConstructions());
    EXPECT_GE(LeaderTypesOfPlayer2().size(), 3u) << ::testing::PrintToString(LeaderTypesOfPlayer2());
    EXPECT_EQ(Global("Westmoor_TroopsOrdered"), 15);
    // Army 1's leaders fight by Eastfold's headquarters.
    const EGL::CGLEEntity* headquarters = EGL::GetEntityByID(EGL::GetEntityManager()->GetEntityIDByName("HQ1"));
    ASSERT_NE(headquarters, nullptr);
    int attackers = 0;
    for (GAI::CEntity* record : Computer().GetEntityLists().Get(GAI::CPlayerComponentEntityLists::Leaders)) {
        const auto* leader = static_cast<GAI::CEntityDynamic*>(record);
        const EGL::CGLEEntity* entity = EGL::GetEntityByID(leader->GetEntityId());
        if (entity && leader->GetArmySlot() == 1 && entity->GetPosition().Distance(headquarters->GetPosition()) < 3000.0f)
            ++attackers;
    }
    EXPECT_GE(attackers, 2);
    End();

    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(LoadGame(save.string().c_str()));
    EXPECT_EQ(m_logic->GetTurn(), PlanSaveTurn);
    EXPECT_EQ(RunTo(PlanLastTurn), straight);
}

// The sample leader types and cannons recruit at the building of their
// troop kind; any other sample type at the foundry; an id of no type nowhere.
TEST_F(GreenvaleComputerPlayer, SampleLeaderTypesAnswerTheirTroopKinds) {
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    const std::pair<const char*, int32_t> rows[] = {
        {"LeaderSword", GAI::KindBarracks},  {"LeaderPoleArm", GAI::KindBarracks},
        {"LeaderBarbarian", GAI::KindBarracks}, {"BlackKnightLeaderMace1", GAI::KindBarracks},
        {"LeaderBow", GAI::KindArchery},     {"LeaderRifle", GAI::KindArchery},
        {"LeaderCavalry", GAI::KindStable},  {"LeaderHeavyCavalry", GAI::KindStable},
        {"Cannon1", GAI::KindFoundry},       {"Cannon2", GAI::KindFoundry},
        {"Cannon3", GAI::KindFoundry},       {"PU_LeaderSword1", GAI::KindFoundry},
        {"PB_Tower3", GAI::KindFoundry},
    };
    for (const auto& [name, kind] : rows) {
        const uint32_t type = QNTest::EntityTypeId(name);
        ASSERT_NE(type, 0u) << name;
        EXPECT_EQ(GAI::GetTroopKind(type), kind) << name;
    }
    EXPECT_EQ(GAI::GetTroopKind(0), -1);
    EXPECT_EQ(GAI::GetTroopKind(0xFFFFFu), -1);
}

}  // namespace
