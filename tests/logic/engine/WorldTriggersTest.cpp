/*
 * Runs a live world with the script trigger system connected and counts, in Lua globals, which
 * events reach the script. The fixture hands the global trigger system to the world after the base
 * SetUp, and releasing that world ends the system too.
 */
#include "LiveWorldSupport.h"

#include "script/ScriptRun.h"
#include "script/ScriptTriggerSystem.h"

namespace {

class WorldTriggersTest : public EngineTest::LiveWorldTest {
protected:
    void SetUp() override {
        LiveWorldTest::SetUp();
        ASSERT_NE(EScr::GetScriptTriggerSystem(), nullptr);
        m_world->SetTriggerSystem(EScr::GetScriptTriggerSystem());
    }
};

TEST_F(WorldTriggersTest, TurnPostsEveryTurnEverySecondAndEntityEvents) {
    EScr::RunString(m_script,
                    "turns, seconds, created = 0, 0, 0\n"
                    "function Turn() turns = turns + 1 end\n"
                    "function Second() seconds = seconds + 1 end\n"
                    "function Created() created = created + 1 end\n"
                    "Trigger.RequestTrigger(0x20006, nil, 'Turn', 1)\n"
                    "Trigger.RequestTrigger(0x20005, nil, 'Second', 1)\n"
                    "Trigger.RequestTrigger(0x20016, nil, 'Created', 1)",
                    "test");
    // The triggers must be requested before this, or the creation event would find no listener.
    Create(AddType());
    Ticks(35);
    EXPECT_EQ(EngineTest::ScriptNumber(m_script, "turns"), 35.0);
    // Four calls in 35 turns fit one on the first turn and one every ten after it: 0, 10, 20, 30.
    EXPECT_EQ(EngineTest::ScriptNumber(m_script, "seconds"), 4.0);
    EXPECT_EQ(EngineTest::ScriptNumber(m_script, "created"), 1.0);
}

TEST_F(WorldTriggersTest, TheWorldEndsItsTriggerSystem) {
    EGL::IGLEGameLogic::Release(m_world);
    m_world = nullptr;
    EXPECT_EQ(EScr::GetScriptTriggerSystem(), nullptr);
}

}  // namespace
