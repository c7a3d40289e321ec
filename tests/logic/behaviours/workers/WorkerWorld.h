#pragma once

#include "core/Event.h"
#include "core/IDManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/interfaces/C2DVector.h"
#include "script/ScriptTypes.h"
#include "support/TempDir.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace EGL {
class CGLEEntity;
class CGLEGameLogic;
class CGLETaskArgs;
}  // namespace EGL

namespace GGL {
class CBuilding;
class CGLGameLogic;
class CLogicProperties;
class CPlayerStatus;
class CWorkerBehavior;
}  // namespace GGL

namespace WorkersTest {

// What the global event poster carried: "<event hex> <entity> <a> <b> <c>".
class CPostedEvents : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent& event) override;
    std::vector<std::string> lines;
};

// A game logic on a 64 x 64 map with players 1-8 (motivation maximum 3.0)
// and types made in code: the worker "PU_Worker" (a person unit of category
// "Worker" with the worker behaviour, and the flight behaviour with "TL_HOLD") and the buildings "PB_Work", "PB_Farm"
// and "PB_Residence". The task lists, each a wait and TASK_ADVANCE_IN_CYCLE:
// "TL_JOIN_SETTLEMENT" (0.5 s), "TL_WORK" (principal task "Work"), "TL_EAT",
// "TL_REST" and their idle forms (1 s each), "TL_LEAVE" (a long wait),
// "TL_FOUNDRY" (TASK_DO_WORK_AT_FOUNDRY, then a long wait) and "TL_HOLD" (a
// long wait), "TL_GO_WORK", "TL_GO_EAT" and "TL_GO_REST" (the walk to the
// building, its check and the advance); the technology "T_Test" takes 100 s. The
// rules: "WorkTimeBase" 100, thresholds work 25, farm 0.5, residence 0.5,
// camp fire 0.2, motivation sad 1.0, angry 0.7, leave 0.25, 60 s jobless,
// tax penalty 0.05, blessing bonus 0.3 for 100 faith, force-to-work penalty 1.
class CWorkerWorld {
public:
    CWorkerWorld();
    ~CWorkerWorld();

    uint32_t Worker(EGL::C2DVector at = {2000.0f, 2000.0f}, int player = 1);
    uint32_t Building(uint32_t type, EGL::C2DVector at);
    // Links the worker to the building as workplace (23), farm (21) or residence (22).
    void Link(uint32_t worker, uint32_t building, uint32_t attachmentType);
    GGL::CWorkerBehavior& Behavior(uint32_t worker);
    GGL::CBuilding& BuildingOf(uint32_t id);
    GGL::CPlayerStatus& Player(int player);
    GGL::CLogicProperties& Rules();
    int32_t Step(uint32_t worker);
    uint32_t ListId(const char* name) const;
    void Ticks(int turns);
    // Saves, makes a fresh game logic and loads into it.
    bool SaveAndReload();
    // Runs one task of the worker's with these arguments, as its task list would.
    int RunTask(uint32_t worker, EGL::CGLETaskArgs& task);
    // The map script's "GameCallback_GainedResources" calls: "<player>,<good>,<amount>;" each.
    std::string GainedCalls();

    uint32_t workType = 0;
    uint32_t farmType = 0;
    uint32_t residenceType = 0;
    uint32_t workerType = 0;
    uint32_t bridgeType = 0;  // a neutral bridge with one builder place (0, -500) per shore
    CPostedEvents posted;
    GGL::CGLGameLogic* game = nullptr;
    EGL::CGLEGameLogic* world = nullptr;

private:
    void MakeGame();
    void SetRules();

    QNTest::TempDir m_dir;
    EScr::CLuaState* m_lua = nullptr;
    QN::CIDManagerEx* m_taskLists = nullptr;
    QN::CIDManagerEx* m_types = nullptr;
    QN::CIDManagerEx* m_categories = nullptr;
    QN::CIDManagerEx* m_technologies = nullptr;
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
};

}  // namespace WorkersTest
