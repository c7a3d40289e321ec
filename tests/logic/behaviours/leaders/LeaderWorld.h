#pragma once

#include "logic/interfaces/C2DVector.h"
#include "logic/world/AsciiWorld.h"
#include "support/TempDir.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QN {
class CEvent;
}

namespace GGL {
class CBattleBehavior;
class CLeaderBehavior;
}  // namespace GGL

namespace LeadersTest {

// An open 64 x 64 map (walls on the border, a wall across x = 40 with a gap)
// with the leader's types made in code, players 1 and 2 hostile:
// - "PU_TestLeader": a person unit (300 health, categories Leader and Sword)
//   with leader movement, a walk order that starts "TL_TEST_WALK" (its
//   TASK_WALK starts a path move, then TASK_SET_DEFAULT_REACTION_TYPE), the
//   soldier limit 3 and the leader behaviour ("MaxRange" 200, damage 40,
//   "BattleTaskList" "TL_TEST_BATTLE", "SoldierType" "PU_TestSoldier",
//   healing 10 points every 2 seconds);
// - "PU_TestSoldier" (100 health) and "PU_OtherSoldier": soldiers with a
//   battle behaviour of their own that do nothing else;
// - "PU_TestCavalry" and "PU_TestEvil": leaders of the categories
//   "CavalryHeavy" and "EvilLeader";
// - "PU_TestWorker": a plain person unit; "PB_TestHouse" and "PB_TestTower":
//   buildings, the tower answering that it is military; "PB_TestBarracks"
//   answers "TrainingTime" 3.0 and the leave list "TL_TEST_LEAVE".
// The rules: "MilitaryDefendRange" 1500, "MilitaryLeaderAutoAttackRange"
// 2000, building and civilian factors 1.0, "AttackMoveRange" 2500,
// "LeaderNudgeCount" 3, "LeaderApproachRange" 200, guard distances 1000/500,
// "MilitaryMaxAttackersPerEntity" 2. The soldiers' lists "TL_FORMATION" and
// "TL_SOLDIER_LEAVE_BARRACKS" are those of the game's data.
class CLeaderWorld {
public:
    explicit CLeaderWorld(const std::vector<std::string>& rows = DefaultRows());
    ~CLeaderWorld();

    static std::vector<std::string> DefaultRows();

    uint32_t Leader(EGL::C2DVector at, int player = 1, uint32_t type = 0);
    uint32_t Soldier(EGL::C2DVector at, int player = 1, uint32_t type = 0);
    // A leader with n soldiers taken into its group.
    uint32_t Group(EGL::C2DVector at, int soldiers, int player = 1);
    uint32_t Create(uint32_t type, EGL::C2DVector at, int player = 1);

    GGL::CLeaderBehavior& Behavior(uint32_t leader);
    GGL::CBattleBehavior& Battle(uint32_t unit);
    std::vector<uint32_t> Soldiers(uint32_t leader);

    void Send(uint32_t id, QN::CEvent& event);
    void SendPosition(uint32_t id, uint32_t eventId, EGL::C2DVector at);
    void SendEntity(uint32_t id, uint32_t eventId, uint32_t entity);
    void SendPlain(uint32_t id, uint32_t eventId);
    int Ask(uint32_t id, uint32_t eventId);
    // Runs a task of the id on the entity outside its task list.
    int RunTask(uint32_t id, int taskId);
    int32_t Health(uint32_t id);
    bool Alive(uint32_t id);
    void Ticks(int turns);
    uint32_t Checksum() { return world.Checksum(); }
    // The checksum, then each entity's position (exact), health and, for
    // leaders, command and group health; "gone" for one that is gone.
    std::string State(const std::vector<uint32_t>& ids);
    bool SaveAndLoad() { return world.SaveAndLoad(); }
    uint32_t ListId(const char* name) const;

    LogicTest::CAsciiWorld world;
    uint32_t leaderType = 0;
    uint32_t soldierType = 0;
    uint32_t otherSoldierType = 0;
    uint32_t cavalryType = 0;
    uint32_t evilType = 0;
    uint32_t workerType = 0;
    uint32_t houseType = 0;
    uint32_t towerType = 0;
    uint32_t barracksType = 0;

protected:
    // A leader type of "PU_TestSoldier"s, "Sword" and the category named.
    uint32_t LeaderTypeOf(const char* name, const char* category);

private:
    void WriteData();

    QNTest::TempDir m_data;
};

}  // namespace LeadersTest
