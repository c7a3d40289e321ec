#pragma once

#include "support/TempDir.h"

#include "core/Event.h"
#include "core/IDManager.h"
#include "logic/engine/Behavior.h"
#include "logic/engine/EntityProps.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/SerfBehavior.h"
#include "logic/interfaces/C2DVector.h"
#include "script/ScriptTypes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace GGL {
class CGLGameLogic;
class CResourceDoodad;
}  // namespace GGL

namespace EGL {
class CGLEGameLogic;
class CGLETaskArgs;
}

namespace EntitiesTest {

// What the global event poster carried: "<event hex> <player> <entity> <a> <b>".
class CPostedEvents : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent& event) override;
    std::vector<std::string> lines;
};

// The person unit's waiting and idling, until the person unit exists: 0x12004
// waits the milliseconds in whole turns (task state 5), then the task list
// goes on; 0x12002 starts "TL_SERF_IDLE", whose TASK_WAIT waits until another
// task list starts.
class CTestWaitBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x7E57EB10;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    static const QN::CFieldInfo* GetFieldTable();

    int32_t turnsLeft = 0;
    uint32_t listChanges = 0;

private:
    void OnWait(QN::CEvent* event);
    void OnIdle(QN::CEvent* event);
    int OnIdleWait(EGL::CGLETaskArgs* task);
    int OnWaitState(int thousandths);
};

// A game logic on a 64 x 64 map with players 1-8, the serf task lists read
// from files, a finder double (work positions 150 to the east of a pile; none
// while `noFreeSlot` is set; no finder for a pile with neither radius nor
// line), "GameCallback_GainedResources" noting "<player>:<good>:<amount>" in
// the script global "gained", and the event poster's events. Types: serf 1
// (walks straight, runs task lists), battle serf 2, stone piles 3 (amount 5
// and 1.5 s per extraction), wood piles 4 (amount 2, tree behaviour), tree 5,
// building 6 (two builder slots, conversion building), stone piles without an
// extraction record 7, linear piles without line 8, a tree that names the battle
// serf as its pile 9.
class CSerfWorld {
public:
    static constexpr uint32_t Serf = 1;
    static constexpr uint32_t BattleSerf = 2;
    static constexpr uint32_t Stone = 3;
    static constexpr uint32_t WoodPile = 4;
    static constexpr uint32_t Tree = 5;
    static constexpr uint32_t Building = 6;
    static constexpr uint32_t StoneNoInfo = 7;
    static constexpr uint32_t Pointless = 8;
    static constexpr uint32_t OddTree = 9;
    static constexpr int32_t GoodStone = 6;

    explicit CSerfWorld(float searchRadius = 0.0f);
    ~CSerfWorld();
    CSerfWorld(const CSerfWorld&) = delete;
    CSerfWorld& operator=(const CSerfWorld&) = delete;

    uint32_t Create(uint32_t type, EGL::C2DVector at, int player = 1, float orientation = 0.0f);
    uint32_t Pile(uint32_t type, EGL::C2DVector at, uint32_t amount);
    GGL::CResourceDoodad* PileOf(uint32_t id);
    GGL::CSerfBehavior& Behavior(uint32_t serf);
    // Counts the events of the id the entity gets from now on.
    int& Count(uint32_t entity, uint32_t eventId);
    void Send(uint32_t entity, QN::CEvent& event);
    void Task(uint32_t serf, int taskId);
    // The entity's next state run.
    void RunStates(uint32_t entity);
    float Stock(int player, int32_t good);
    std::string Gained();
    void Ticks(int turns);
    uint32_t Checksum();
    // Saves the game into the world's folder and loads it into a fresh game logic; false when refused.
    bool SaveAndReload();
    // The attachment of the serf under the type; 0 when none.
    uint32_t AttachedTo(uint32_t serf, uint32_t type);

    static bool noFreeSlot;
    CPostedEvents posted;
    GGL::CGLGameLogic* game = nullptr;
    EGL::CGLEGameLogic* world = nullptr;

private:
    void MakeGame();

    QNTest::TempDir m_dir;
    QN::CIDManagerEx* m_types = nullptr;
    QN::CIDManagerEx* m_taskLists = nullptr;
    QN::CIDManagerEx* m_categories = nullptr;
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    EScr::CLuaState* m_script = nullptr;
    std::vector<std::unique_ptr<int>> m_counts;
};

}  // namespace EntitiesTest
