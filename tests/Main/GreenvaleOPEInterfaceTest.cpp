/*
 * Drives the task-list editing interface against the task lists of a loaded Greenvale map and
 * checks each effect through the list manager, the Lua state or a callback counter. The steps
 * share task list 1: its script is run, then broken, and at last the whole list is replaced, so
 * the order matters. The game then ticks on with the replaced list in place while the callback
 * counts.
 */
#include "GreenvaleGame.h"
#include "logic/engine/EntityCallbacks.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/TaskList.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/GLOPEInterface.h"
#include "script/LuaCompat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using QNTest::GreenvaleGame;

int g_started = 0;

void CountStarted(EGL::CGLETaskList*, uint32_t) {
    ++g_started;
}

// Reads through the stack and pops the value again, so the stack height that the test compares
// stays unchanged; an unset global reads as 0.
double Global(EScr::CLuaState* state, const char* name) {
    lua_getglobal(state, name);
    const double value = lua_tonumber(state, -1);
    lua_pop(state, 1);
    return value;
}

// The task-list editing interface over Greenvale's task lists.
TEST_F(GreenvaleGame, OpeInterfaceListsReplacesAndRunsTaskLists) {
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    GGL::COPEInterface* ope = m_logic->GetOPEInterface();
    ASSERT_NE(ope, nullptr);
    EGL::CGLETaskListMgr& lists = m_logic->GetEngine().GetTaskListMgr();
    ASSERT_GT(lists.GetTaskListCount(), 2u);

    // The 99 must vanish: if the call appended, the size check below would fail.
    std::vector<uint32_t> ids{99};
    ope->GetTaskListIDs(ids);
    // Index 0 is counted by the manager but not listed, so position 0 holds ID 1.
    ASSERT_EQ(ids.size(), lists.GetTaskListCount() - 1);
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], i + 1);
    std::vector<std::string> names;
    ope->GetTaskNames(names);
    EXPECT_NE(std::find(names.begin(), names.end(), "TASK_SET_TASK_LIST"), names.end());
    EXPECT_EQ(ope->GetTaskIDByName("TASK_SET_TASK_LIST"), 10u);
    EXPECT_EQ(ope->GetTaskIDByName("TASK_NOT_THERE"), 0u);

    const std::string name = lists.GetTaskListName(1);
    lists.GetTaskList(1)->SetScript("OpeRuns = (OpeRuns or 0) + 1");
    const int top = lua_gettop(m_script);
    ope->RunTaskListScript(name.c_str());
    ope->RunTaskListScript(name.c_str());
    EXPECT_EQ(Global(m_script, "OpeRuns"), 2.0);
    // Neither a failing script nor an unknown name may leave anything on the Lua stack.
    lists.GetTaskList(1)->SetScript("error('broken list script')");
    ope->RunTaskListScript(name.c_str());
    ope->RunTaskListScript("TL_NOT_THERE");
    EXPECT_EQ(lua_gettop(m_script), top);

    auto replacement = std::make_unique<EGL::CGLETaskList>();
    // The raw pointer is taken before the move, which empties the unique_ptr.
    const EGL::CGLETaskList* replaced = replacement.get();
    ope->ReplaceTaskList(name.c_str(), std::move(replacement));
    EXPECT_EQ(lists.GetTaskList(1), replaced);
    EXPECT_EQ(replaced->GetID(), 1u);

    g_started = 0;
    ope->SetTaskListStartedCallback(&CountStarted);
    for (int turn = 0; turn < 50; ++turn)
        m_logic->Tick();
    ope->SetTaskListStartedCallback(nullptr);
    EXPECT_GT(g_started, 0);
    EXPECT_EQ(EGL::GetEntityCallbacks().taskListStarted, nullptr);
    ope->Reserved(1, 2);
}

}  // namespace
