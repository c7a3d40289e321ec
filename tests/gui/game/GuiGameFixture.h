/*
 * Gives each test a live GUI manager over a fake logic, a recording sink, a fake view and a fake
 * camera. SetUp publishes the category ids, makes the script state and then calls GGUI::Init, and
 * TearDown undoes these steps in reverse. The builder helpers put entities into the fake logic and
 * answer their ids, while Input, Click and Frame send events to the 3D view handler. Tests read
 * the outcome from the sink, the view or the script's noted calls.
 */
#pragma once

#include "GuiGameFakes.h"

#include "gui/game/GameGui.h"
#include "gui/game/Manager.h"
#include "gui/game/State.h"
#include "gui/game/ViewHandler.h"

#include "core/IDManager.h"
#include "core/InputEvent.h"
#include "gui/engine/GuiEvents.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace GuiGameTest {

// A running game GUI over the fake logic: categories resolved, a script
// state whose GUI callbacks note their calls, the recording sink and view,
// and the fake camera in front of the states. Player 1 is controlled and
// hostile to player 2.
class CGuiGameTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves SetUp at once; googletest then skips the test body but still runs
    // TearDown.
    void SetUp() override {
        m_categories = GGL::CreateEntityCategoryIDManager();
        GGL::PublishEntityCategoryIDs(m_categories);
        L = EScr::CreateLuaState(nullptr, false);
        // Each callback appends one string of its name and arguments, so a change from id 5 to 77
        // reads "EntityIDChanged 5 77".
        ASSERT_EQ(luaL_dostring(L, "calls = {}\n"
                                   "function GameCallback_GUI_StateChanged(n, mode) calls[#calls + 1] = 'StateChanged ' .. n .. ' ' .. mode end\n"
                                   "function GameCallback_GUI_SelectionChanged() calls[#calls + 1] = 'SelectionChanged' end\n"
                                   "function GameCallback_GUI_EntityIDChanged(a, b) calls[#calls + 1] = 'EntityIDChanged ' .. a .. ' ' .. b end\n"),
                  0);
        GGUI::SInitRecord record;
        record.engineInterface = &logic;
        record.commandSink = &sink;
        record.guiInterface = &logic;
        record.scriptState = L;
        ASSERT_TRUE(GGUI::Init(record));
        manager = GGUI::CManager::GetExisting();
        manager->SetViewServices(&view);
        Handler().SetCameraBehaviour(&camera);
        logic.SetHostile(1, 2);
    }

    // The GUI was given L and uses the category ids, so it shuts down before either goes away. The
    // result of Shutdown is ignored, which lets a test shut the GUI down itself.
    void TearDown() override {
        GGUI::Shutdown();
        EScr::CloseLuaState(L);
        GGL::PublishEntityCategoryIDs(nullptr);
        m_categories->Release();
    }

    GGUI::C3DViewHandler& Handler() { return manager->Get3DViewHandler(); }
    const char* StateName() { return Handler().GetState() ? Handler().GetState()->GetName() : ""; }

    // The calls the callbacks noted since the last look.
    std::vector<std::string> TakeCalls() {
        std::vector<std::string> calls;
        lua_getglobal(L, "calls");
        const int count = static_cast<int>(lua_objlen(L, -1));
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, -1, i);
            // The text is copied into the vector before the pop, as Lua keeps the pointer good
            // only while the value is on the stack.
            calls.emplace_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        // The callbacks look up the global by name on each call, so a new table is enough to start
        // afresh.
        luaL_dostring(L, "calls = {}");
        return calls;
    }

    // Entities of player 1 unless said.
    uint32_t Unit(uint32_t category = GGL::CategoryMilitary, int player = 1, EGL::C2DVector at = {1000.0f, 1000.0f}) {
        // The category sets no serf, worker or leader flag; a test that needs one sets it on the
        // entity afterwards.
        SFakeEntity e;
        e.person = true;
        e.player = player;
        e.position = at;
        e.categories.insert(category);
        return logic.Add(e);
    }
    uint32_t Serf() {
        SFakeEntity e;
        e.person = true;
        e.serf = true;
        e.categories = {GGL::CategorySerf};
        return logic.Add(e);
    }
    uint32_t Worker() {
        SFakeEntity e;
        e.person = true;
        e.worker = true;
        e.categories = {GGL::CategoryWorker};
        return logic.Add(e);
    }
    uint32_t Building(int player = 1) {
        SFakeEntity e;
        e.building = true;
        e.player = player;
        return logic.Add(e);
    }
    // A leader of the category with soldiers; answers the leader.
    uint32_t Leader(uint32_t category, int soldiers, std::vector<uint32_t>* soldierIds = nullptr) {
        SFakeEntity e;
        e.person = true;
        e.leader = true;
        e.categories = {GGL::CategoryMilitary, GGL::CategoryLeader, category};
        const uint32_t leader = logic.Add(e);
        for (int i = 0; i < soldiers; ++i) {
            SFakeEntity s;
            s.person = true;
            s.soldier = true;
            s.leaderId = leader;
            s.categories = {GGL::CategoryMilitary, GGL::CategorySoldier};
            const uint32_t soldier = logic.Add(s);
            // Links the pair from the leader's side too. The leader is looked up anew each round,
            // so no reference has to outlive logic.Add.
            logic.Get(leader).soldiers.push_back(soldier);
            if (soldierIds)
                soldierIds->push_back(soldier);
        }
        return leader;
    }

    // Input over the 3D view, which is the current widget.
    bool Input(const QN::CEvent& event) { return Handler().HandleInput(event, true); }
    bool Click(int32_t x, int32_t y, uint32_t button = QN::MouseButtonLeft, uint32_t modifiers = 0) {
        return Input(QN::CMouseEvent(QN::EventButtonDown, button | modifiers, 1, x, y, 0));
    }
    void Frame() { Input(EGUIX::CEventUpdateTime(0.0f)); }

    // The GUI holds plain pointers to these fakes. They are members, so they are destroyed only
    // after TearDown has run.
    CFakeLogic logic;
    CRecordingSink sink;
    CFakeView view;
    CFakeCamera camera;
    EScr::CLuaState* L = nullptr;
    // Belongs to the GUI module; after a Shutdown and a new Init it must be fetched again.
    GGUI::CManager* manager = nullptr;

private:
    QN::CIDManagerEx* m_categories = nullptr;
};

}  // namespace GuiGameTest
