#pragma once

#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/EntityProps.h"
#include "logic/interfaces/C2DVector.h"
#include "script/ScriptTypes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace QN {
class CEvent;
}

namespace EScr {
class CScriptTriggerSystem;
}

namespace GGL {
class CBuilding;
class CGLBuildingProps;
class CGLGameLogic;
class CPlayerStatus;
}

namespace ScriptingTest {

// A game logic on a 64 x 64 map with players 1-8, a script state holding the
// "Logic" table, a real trigger system, the technology "T_Test" (id 1, 10
// seconds, costs 5 gold, armour times 2, exploration plus 500) and rules with "Gold", "Stone" and "Iron" traded at
// 1.0, 1.0 and 0.0. A script callback "GameCallback_OnTechnologyResearched"
// notes "player,technology;" in `researched`. Types are added before use.
class LogicGameWorld : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A building type (blocking -200..200, approach (0, -400), MaxHealth 1000).
    uint32_t AddBuildingType(const char* name, std::unique_ptr<GGL::CGLBuildingProps> props = nullptr);
    // A person-unit type (a moving entity) costing `gold`.
    uint32_t AddUnitType(const char* name, float gold = 0.0f);
    uint32_t Create(uint32_t type, EGL::C2DVector position, int player = 1);
    GGL::CBuilding& Building(uint32_t id);
    GGL::CPlayerStatus& Player(int player);
    // Calls `handle` with every event of the id the entity gets (queries may be answered there).
    void On(uint32_t entity, uint32_t eventId, std::function<void(QN::CEvent&)> handle);
    // The same for the commands of the id the game logic carries out, after its own handlers.
    void OnCommand(uint32_t commandId, std::function<void(QN::CEvent&)> handle);
    // Runs a chunk, failing the test on an error.
    void Run(const std::string& chunk);
    // The results of "return <expression>" joined by "," (see ScriptingTestSupport.h).
    std::string Eval(const std::string& expression);

    QNTest::TempDir m_dir;
    QN::TReleasePtr<QN::CIDManagerEx> m_types{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_categories;
    QN::TReleasePtr<QN::CIDManagerEx> m_technologies{QN::CIDManagerEx::Create()};
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    EScr::CLuaState* m_lua = nullptr;
    EScr::CScriptTriggerSystem* m_triggers = nullptr;
    GGL::CGLGameLogic* m_logic = nullptr;
};

}  // namespace ScriptingTest
