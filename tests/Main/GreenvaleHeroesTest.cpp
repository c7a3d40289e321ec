// Heroes on the sample map Greenvale: the map script sends the ranger "Hero5"
// to the knight "Hero1" and knocks the knight into a coma, from which the
// serfs and the ranger beside it wake it; the ranger's summon order comes
// through the checked command path, a foreign one changes nothing, and the
// wolves die with the ranger. Two runs record the same checksums and states
// every tenth turn, and a game saved in the middle of the coma goes on alike.
#include "GreenvaleGame.h"
#include "logic/behaviours/heroes/CamouflageBehavior.h"
#include "logic/behaviours/heroes/HeroBehavior.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/NetEvents.h"

#include "core/IDManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint32_t SummonCommand = 0x11035;
constexpr uint32_t CamouflageCommand = 0x11032;
constexpr uint32_t UrgencyQuery = 0x16019;

uint32_t Named(const char* name) {
    const EGL::CGLEEntityManager* store = EGL::GetEntityManager();
    return store ? store->GetEntityIDByName(name) : 0;
}

size_t Wolves() {
    const QN::IIDManager* types = EGL::GetIDTable(EGL::EIDTable::EntityTypes);
    size_t count = 0;
    EGL::CPlayerEntityIterator it(1, types ? types->GetIDByName("PU_Hero5_Wolf") : 0);
    while (it.Next())
        count += it.Current()->GetHealth() > 0 ? 1 : 0;
    return count;
}

std::string Describe(const char* name) {
    EGL::CGLEEntity* entity = EGL::GetEntityByID(Named(name));
    if (!entity)
        return std::string(" ") + name + " gone";
    return std::string(" ") + name + " " + std::to_string(entity->GetHealth()) + " " +
           std::to_string(entity->GetTaskState()) + " " + std::to_string(entity->GetPosition().x) + "," +
           std::to_string(entity->GetPosition().y);
}

class GreenvaleHeroes : public QNTest::GreenvaleGame {
protected:
    void StartHeroes() {
        ASSERT_NE(Start(), nullptr);
        ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
        ASSERT_NE(Named("Hero1"), 0u);
        ASSERT_NE(Named("Hero5"), 0u);
    }
    void Order(uint32_t command, const char* hero, int sender) {
        EGL::CNetEventEntityID order(command);
        order.entityId = Named(hero);
        order.SetSender(sender);
        m_logic->PostEvent(order);
    }
    // Checksum, both heroes, the wolves and the watchman's urgency every tenth turn;
    // the orders at turns 200 (summon by player 2, then by 1) and 250 (camouflage, not charged).
    std::vector<std::string> RunTo(int32_t last) {
        return GreenvaleGame::RunTo(last, [this] { return Record(); }, [this](int32_t turn) { Orders(turn); });
    }
    void Orders(int32_t turn) {
        if (turn == 200) {
            Order(SummonCommand, "Hero5", 2);
            m_foreignWolves = Wolves();
            Order(SummonCommand, "Hero5", 1);
        }
        if (turn == 250)
            Order(CamouflageCommand, "Hero1", 1);
    }
    // Also notes the knight's coma and its health on waking.
    std::string Record() {
        std::string record = Describe("Hero1") + Describe("Hero5") + " wolves " + std::to_string(Wolves());
        if (EGL::CGLEEntity* watchman = EGL::GetEntityByID(Named("Watchman1"))) {
            EGL::CEventGetValueInt urgency(UrgencyQuery);
            watchman->DispatchEvent(urgency);
            record += " urgency " + std::to_string(urgency.GetValue());
        }
        if (EGL::CGLEEntity* knight = EGL::GetEntityByID(Named("Hero1"))) {
            if (knight->GetTaskState() == GGL::CHeroBehavior::ComaState)
                m_comaSeen = true;
            else if (m_comaSeen && knight->GetHealth() > 0)
                m_wokenHealth = knight->GetHealth();
        }
        return record;
    }

    size_t m_foreignWolves = 99;
    bool m_comaSeen = false;
    int32_t m_wokenHealth = 0;
};

TEST_F(GreenvaleHeroes, ComaSummonAndWalkAlikeTwiceAndAcrossASave) {
    StartHeroes();
    // Saved before the knight falls: the coma, the summon and the waking come after the load.
    const std::vector<std::string> first = RunTo(100);
    const std::filesystem::path save = m_dir.Path() / "Save";
    std::filesystem::create_directories(save);
    ASSERT_TRUE(SaveGame(save.string().c_str()));
    const std::vector<std::string> straight = RunTo(700);
    EXPECT_EQ(m_foreignWolves, 0u) << "another player's summon order changes nothing";
    EXPECT_EQ(Wolves(), 3u);
    EXPECT_TRUE(m_comaSeen);
    EXPECT_EQ(m_wokenHealth, 300) << "600 x 0.5 after the coma";
    EGL::CGLEEntity* knight = EGL::GetEntityByID(Named("Hero1"));
    ASSERT_NE(knight, nullptr);
    for (size_t i = 0; i < knight->GetBehaviorCount(); ++i)
        if (auto* camouflage = dynamic_cast<GGL::CCamouflageBehavior*>(knight->GetBehavior(i))) {
            EXPECT_FALSE(camouflage->IsCamouflaged()) << "the order came before the charge was full";
        }
    // The ranger falls: its wolves drop in the same turn.
    EGL::CGLEEntity* ranger = EGL::GetEntityByID(Named("Hero5"));
    ASSERT_NE(ranger, nullptr);
    ranger->Hurt(ranger->GetHealth());
    EXPECT_EQ(Wolves(), 0u);
    End();

    StartHeroes();
    std::vector<std::string> whole = first;
    whole.insert(whole.end(), straight.begin(), straight.end());
    EXPECT_EQ(RunTo(700), whole);
    End();

    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(LoadGame(save.string().c_str()));
    EXPECT_EQ(m_logic->GetTurn(), 100);
    EXPECT_EQ(RunTo(700), straight);
}

}  // namespace
