#pragma once

#include "core/Event.h"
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

namespace EGL {
class CGLEGameLogic;
class CGLEEntity;
}

namespace GGL {
class CGLGameLogic;
class CPlayerStatus;
}

namespace ScriptingTest {

// A game logic over a 64 x 64 map with players 1-8 and one script state
// given as both states, so that it has every "Logic" function. Types made in
// code: "PU_Serf" (person unit, idle list "TL_IDLE", "Cost" 1..17 = 10..170),
// "PU_Worker" (category "Worker", 2 attraction slots), "PU_Leader"
// (category "Leader"), "PU_Hero" (category "Hero"), "PU_Swordsman1".."3"
// (an upgrade chain of category 1), "PU_Derived" (a class derived from the
// person unit) and "XD_Rock" (no person unit). Task lists "TL_IDLE"
// and "TL_BUSY".
class ScriptWorld : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    uint32_t Type(const char* name) const;
    uint32_t Create(const char* type, int player = 1, EGL::C2DVector position = {1000.0f, 1000.0f});
    EGL::CGLEEntity* Entity(uint32_t id) const;
    GGL::CPlayerStatus& Player(int player);
    // Runs "return <expression>" in the game's script state (see Eval).
    std::string Eval(const std::string& expression);
    void Run(const std::string& chunk);
    // The entity answers the query with the value from now on.
    void AnswerBool(uint32_t id, uint32_t eventId, bool value);
    void AnswerInt(uint32_t id, uint32_t eventId, int32_t value);
    // Calls the function with every event of the id that reaches the entity.
    void OnEvent(uint32_t id, uint32_t eventId, std::function<void(QN::CEvent&)> function);

    QNTest::TempDir m_dir;
    QN::TReleasePtr<QN::CIDManagerEx> m_types{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_taskLists{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_categories;
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    EScr::CLuaState* m_lua = nullptr;
    GGL::CGLGameLogic* m_logic = nullptr;
    EGL::CGLEGameLogic* m_world = nullptr;
};

}  // namespace ScriptingTest
