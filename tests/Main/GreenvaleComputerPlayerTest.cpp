// Greenvale's computer player as its map script sets it up through the
// table AI: player 2 buys serfs up to its limit, builds its residence and
// farm, anchors its army, staffs it with a leader and soldiers the script
// made, and walks its waypoints as its callback says. A game saved at turn
// 1,500 ("ai.bin" with it) and loaded into a fresh game runs to turn 3,000
// with the straight run's checksums.
#include "GreenvaleGame.h"
#include "ai/Army.h"
#include "ai/Formation.h"
#include "ai/Manager.h"
#include "ai/Player.h"
#include "ai/Village.h"
#include "core/IDManager.h"
#include "logic/engine/EngineIDManagers.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/entities/Building.h"
#include "logic/game/GLGameLogic.h"
#include "script/LuaCompat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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

    EXPECT_EQ(Computer().GetEntityLists().Get(GAI::CPlayerComponentEntityLists::Serfs).size(), 6u);
    EXPECT_EQ(Finished("PB_Residence1"), residences + 1);
    // One farm may have gone up to the next level by the time line's upgrade.
    EXPECT_EQ(Finished("PB_Farm1") + Finished("PB_Farm2"), farms + 1);
    EXPECT_FALSE(Computer().GetVillage().GetExpansion().HasConstructions());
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
