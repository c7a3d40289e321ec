#pragma once

#include "core/Event.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerManager.h"
#include "script/ScriptTypes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QNTest {

// Notes every event it gets as text (see PlayerWorld.cpp for the forms).
class CEventLog : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent& event) override;
    std::vector<std::string> lines;
};

// The worker behaviour's part the tests need: it answers the motivation
// query and notes the changes it is sent as "<id>:<value>/<flag>".
struct CWorkerStub {
    float motivation = 0.0f;
    uint32_t id = 0;
    std::vector<std::string>* changes = nullptr;
    void OnEvent(QN::CEvent* event);
};

// An engine world of 32 x 32 cells with players 1-8 present, the entity
// types "PU_Worker" (category "Worker") and "PU_Other", published rules, a
// player manager without statuses, the script state of the game callbacks
// running "logic/game/PlayerCallbacks.lua", and logs of the global event
// poster and the trigger system.
class PlayerWorld : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A worker of the player answering `motivation` to the motivation query;
    // the changes it receives go into m_changes.
    uint32_t CreateWorker(int player, float motivation);
    uint32_t CreateOther(int player);
    // The script's Calls text.
    std::string ScriptCalls();
    void RunScript(const char* text);

    QN::TReleasePtr<QN::CIDManagerEx> m_types{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_categories;
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    EGL::CGLEGameLogic* m_world = nullptr;
    GGL::CLogicProperties m_rules;
    GGL::CPlayerManager m_players;
    EScr::CLuaState* m_lua = nullptr;
    CEventLog m_feedback;
    CEventLog m_triggers;
    std::vector<std::string> m_changes;
    std::vector<std::unique_ptr<CWorkerStub>> m_stubs;
    uint32_t m_worker = 0;
    uint32_t m_other = 0;
};

}  // namespace QNTest
