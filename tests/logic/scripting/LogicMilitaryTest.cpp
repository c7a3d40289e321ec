// The military functions of "Logic": groups of a leader and its soldiers,
// unit costs and the global invulnerability.
#include "LogicGameWorld.h"

#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/MovingEntity.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/UpgradeManager.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace ScriptingTest;

constexpr uint32_t LeaderSoldier = 31;

// Leaders and soldiers here are entities of the same plain type; what tells them apart is which
// role query a handler answers with true. Attaching is a separate step, so a unit can be a soldier
// without belonging to a group.
class LogicMilitary : public LogicGameWorld {
protected:
    void SetUp() override {
        // The base class goes first, because AddUnitType needs the properties object that it
        // creates.
        LogicGameWorld::SetUp();
        m_unit = AddUnitType("PU_Test", 40.0f);
    }

    // A unit that answers the leader (0x18004) or soldier (0x18005) query.
    uint32_t Unit(uint32_t query, EGL::C2DVector position = {3000.0f, 3000.0f}) {
        const uint32_t id = Create(m_unit, position);
        // The cast is unchecked, so the query id passed in has to be one whose event is a
        // CEventGetValueBool.
        On(id, query, [](QN::CEvent& event) { static_cast<EGL::CEventGetValueBool&>(event).SetValue(true); });
        return id;
    }
    // The link is made from the soldier's side with the leader as its target, so a group is built
    // by one call for each soldier.
    void Attach(uint32_t soldier, uint32_t leader) {
        EGL::AttachEntity(EGL::AttachmentProxyOf(EGL::GetEntityByID(soldier)), LeaderSoldier, leader, 0, 0);
    }
    // Notes the events of the ids the leader gets, as "id:detail".
    void Record(uint32_t entity) {
        // Coordinates are rounded to whole numbers, so that small float errors do not break the
        // text comparison: (2000, 2500) becomes "move 2000,2500".
        On(entity, 0x1502E, [this](QN::CEvent& event) {
            const auto& at = static_cast<EGL::CEventPosition&>(event).GetPosition();
            m_events.push_back("move " + std::to_string(std::lround(at.x)) + "," + std::to_string(std::lround(at.y)));
        });
        On(entity, 0x1503B, [this](QN::CEvent& event) {
            m_events.push_back(static_cast<EGL::CEventValueBool&>(event).GetValue() ? "oriented" : "free");
        });
    }

    uint32_t m_unit = 0;
    std::vector<std::string> m_events;
};

// An angle of -1 means no orientation: the move event is followed by one carrying false, and the
// leader has no target orientation afterwards.
TEST_F(LogicMilitary, AttackMoveWithoutOrientationLeavesItAlone) {
    const uint32_t leader = Unit(0x18004);
    Record(leader);
    Run("Logic.GroupAttackMove(" + std::to_string(leader) + ", 2000, 2500, -1)");
    EXPECT_EQ(m_events, (std::vector<std::string>{"move 2000,2500", "free"}));
    float angle = 0.0f;
    EXPECT_FALSE(dynamic_cast<EGL::CMovingEntity*>(EGL::GetEntityByID(leader))->GetTargetOrientation(angle));
}

TEST_F(LogicMilitary, AttackMoveWithOrientationTurnsTheLeader) {
    const uint32_t leader = Unit(0x18004);
    Record(leader);
    Run("Logic.GroupAttackMove(" + std::to_string(leader) + ", 2000, 2500, 90)");
    EXPECT_EQ(m_events, (std::vector<std::string>{"move 2000,2500", "oriented"}));
    float angle = 0.0f;
    EXPECT_TRUE(dynamic_cast<EGL::CMovingEntity*>(EGL::GetEntityByID(leader))->GetTargetOrientation(angle));
    // The script passes degrees and the entity answers in radians: 90 becomes pi / 2, about
    // 1.5707963.
    EXPECT_NEAR(angle, 1.5707963f, 1e-5f);
}

TEST_F(LogicMilitary, AttackMoveOfNoEntitySendsNothing) {
    Run("Logic.GroupAttackMove(0, 2000, 2500, 90)\nLogic.GroupAttackMove(12345, 2000, 2500, -1)");
    EXPECT_TRUE(m_events.empty());
}

// Asked about an entity of the wrong role, the functions answer 0 or, for the soldier list and the
// current command, no value at all, which Eval shows as an empty string.
TEST_F(LogicMilitary, LeadersAndSoldiersAnswerOnlyForTheirRole) {
    const std::string leader = std::to_string(Unit(0x18004));
    const std::string first = std::to_string(Unit(0x18005));
    const std::string second = std::to_string(Unit(0x18005));
    Attach(std::stoul(first), std::stoul(leader));
    Attach(std::stoul(second), std::stoul(leader));
    EXPECT_EQ(Eval("Logic.LeaderGetNumberOfSoldiers(" + leader + ")"), "2");
    EXPECT_EQ(Eval("Logic.LeaderGetNumberOfSoldiers(" + first + ")"), "0");
    EXPECT_EQ(Eval("Logic.SoldierGetLeaderEntityID(" + second + ")"), leader);
    EXPECT_EQ(Eval("Logic.SoldierGetLeaderEntityID(" + leader + ")"), "0");
    // The count comes first, then the ids in the order in which the soldiers were attached.
    EXPECT_EQ(Eval("Logic.GetSoldiersAttachedToLeader(" + leader + ")"), "2," + first + "," + second);
    EXPECT_EQ(Eval("Logic.GetSoldiersAttachedToLeader(" + first + ")"), "");
    EXPECT_EQ(Eval("Logic.LeaderGetCurrentCommand(" + first + ")"), "");
    EXPECT_EQ(Eval("Logic.LeaderGetMaxNumberOfSoldiers(0), Logic.LeaderGetUpkeepCost(0)"), "0,0");
}

TEST_F(LogicMilitary, DestroyingAGroupKillsTheSoldiersThenTheLeader) {
    const uint32_t leader = Unit(0x18004);
    const uint32_t soldier = Unit(0x18005);
    const uint32_t other = Unit(0x18005);
    Attach(soldier, leader);
    // Given a soldier's id, the function must leave that soldier alive, although it belongs to a
    // group.
    Run("Logic.DestroyGroupByLeader(" + std::to_string(soldier) + ")");
    EXPECT_FALSE(EGL::GetEntityByID(soldier)->IsDestroyed());
    Run("Logic.DestroyGroupByLeader(" + std::to_string(leader) + ")");
    // A destroyed entity may already be gone from the manager or still be there with its flag set,
    // and both count. The null check has to stand first, as it guards the second lookup.
    EXPECT_TRUE(EGL::GetEntityByID(leader) == nullptr || EGL::GetEntityByID(leader)->IsDestroyed());
    EXPECT_TRUE(EGL::GetEntityByID(soldier) == nullptr || EGL::GetEntityByID(soldier)->IsDestroyed());
    // This soldier was not attached to the leader, so it survives.
    EXPECT_FALSE(EGL::GetEntityByID(other)->IsDestroyed());
}

TEST_F(LogicMilitary, LeaderAndSoldierCostTablesAgree) {
    auto* units = dynamic_cast<GGL::CUpgradeManager*>(Player(1).dorvainUpgradeManager);
    ASSERT_NE(units, nullptr);
    // Category 7 now leads to the unit that costs 40 gold; category 8 is left without a unit for
    // the second table below.
    units->AddCategory(7, m_unit);
    // Both functions face the same expectations with three tables: t for a known category, u for
    // the unknown category 8 and v for the absent player 9. The unknown category still yields 17
    // entries, with 0 for gold.
    for (const char* call : {"FillLeaderCostsTable", "FillSoldierCostsTable"}) {
        const std::string prefix = std::string("Logic.") + call;
        Run("t = {}\n" + prefix + "(1, 7, t)\nu = {}\n" + prefix + "(1, 8, u)\nv = {[18] = 'kept'}\n" + prefix +
            "(9, 7, v)");
        EXPECT_EQ(Eval("t[1], t[2], t[17], table.getn(t)"), "40,0,0,17") << call;
        EXPECT_EQ(Eval("u[1], table.getn(u)"), "0,17") << call;
        // Even for an absent player 0 is written for gold, but the table is not cleared first: key
        // 18, past the 17 goods, keeps its value.
        EXPECT_EQ(Eval("v[1], v[18]"), "0,kept") << call;
    }
}

TEST_F(LogicMilitary, GlobalInvulnerabilitySwitches) {
    EXPECT_EQ(Eval("Logic.GetGlobalInvulnerability()"), "0");
    // 2 switches it on and reads back as 1, so the setting acts as a flag and not as a stored
    // number.
    Run("Logic.SetGlobalInvulnerability(2)");
    EXPECT_TRUE(m_logic->GetGlobalInvulnerability());
    EXPECT_EQ(Eval("Logic.GetGlobalInvulnerability()"), "1");
    Run("Logic.SetGlobalInvulnerability(0)");
    EXPECT_FALSE(m_logic->GetGlobalInvulnerability());
}

}  // namespace
