// The framework's GUI engine service drives the one GUI engine for the main
// menu and the game modes.
#include "Main/Services/GuiEngineService.h"
#include "core/Event.h"
#include "core/FileSystemMgr.h"
#include "gui/engine/Engine.h"
#include "gui/engine/LuaHelper.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Framework::CGuiEngineService;

// Records the calls that reach the script object, in order. The service is never handed this
// helper, so it has to find it through the CLuaHelper base.
class CRecordingHelper final : public EGUIX::CLuaHelper {
public:
    // Notes just whether the state is null and never dereferences it, so a test may pass an
    // address that is no Lua state.
    void SetLuaState(lua_State* state) override { calls.push_back(state ? "state" : "null state"); }
    void RegisterSetTextFromFile() override { calls.push_back("SetTextFromFile"); }
    std::vector<std::string> calls;
};

class GuiEngineServiceTest : public testing::Test {
protected:
    // The engine and the file system manager are process-wide, so they are removed here to keep
    // one test from leaking into the next. This body runs before m_service is destroyed.
    ~GuiEngineServiceTest() override {
        EGUIX::CEngine::Destroy();
        QN::CFileSystemMgr::DestroyInstance();
    }
    CGuiEngineService m_service{nullptr};
};

TEST_F(GuiEngineServiceTest, CreateAndDestroyTheOneEngine) {
    EXPECT_FALSE(m_service.Exists());
    m_service.Create(nullptr, nullptr, "Data", "de");
    ASSERT_TRUE(m_service.Exists());
    // The path went in as "Data" and comes back with a closing backslash.
    EXPECT_EQ(EGUIX::CEngine::GetInstance()->GetDataPath(), "Data\\");
    EXPECT_EQ(EGUIX::CEngine::GetInstance()->GetLanguage(), "de");
    m_service.Destroy();
    EXPECT_FALSE(m_service.Exists());
    // A second Destroy, with no engine left, has to be harmless.
    m_service.Destroy();
}

TEST_F(GuiEngineServiceTest, AGameModesProjectMakesAnEngineWithTheMenusLanguage) {
    m_service.Create(nullptr, nullptr, "Data", "de");
    m_service.Destroy();
    Framework::IGuiEngine& gameSide = m_service;
    // The load fails because the project does not exist, yet the engine it needed has been made
    // and stays, with the "de" kept from before Destroy.
    EXPECT_FALSE(gameSide.LoadProject("Data\\Menu\\Projects\\NoSuchProject.xml"));
    ASSERT_TRUE(m_service.Exists());
    EXPECT_EQ(EGUIX::CEngine::GetInstance()->GetLanguage(), "de");
    EXPECT_EQ(EGUIX::CEngine::GetInstance()->GetDataPath().back(), '\\');
}

TEST_F(GuiEngineServiceTest, WithoutEngineOrRendererTheCallsDoNothing) {
    const QN::CEvent event(0x1001);
    EXPECT_FALSE(m_service.HandleInputEvent(event));
    m_service.Update(1.0);
    m_service.Render();
    Framework::IGuiEngine& gameSide = m_service;
    gameSide.Update(1.0f);
    gameSide.DrawText(12, 66, "text");
    m_service.SetLuaState(nullptr);
    // Unlike LoadProject, none of these calls may create an engine.
    EXPECT_FALSE(m_service.Exists());
}

TEST_F(GuiEngineServiceTest, TheGamesScriptStateReachesTheScriptObject) {
    CRecordingHelper helper;
    Framework::IGuiEngine& gameSide = m_service;
    gameSide.RegisterScriptTables(reinterpret_cast<lua_State*>(0x10));
    m_service.SetLuaState(nullptr);
    // The order counts: the state is set before SetTextFromFile is registered, and the null state
    // is passed on as well.
    EXPECT_EQ(helper.calls, (std::vector<std::string>{"state", "SetTextFromFile", "null state"}));
}

TEST_F(GuiEngineServiceTest, AGamesScriptStateGetsTheTableWithASetTextFromFileThatReadsNothing) {
    lua_State* menu = EScr::CreateLuaState(nullptr, false);
    lua_State* game = EScr::CreateLuaState(nullptr, false);
    m_service.Create(nullptr, menu, "Data", "en");
    Framework::IGuiEngine& gameSide = m_service;
    gameSide.RegisterScriptTables(game);
    for (lua_State* state : {menu, game}) {
        ASSERT_EQ(luaL_dostring(state, "Rows = type(XGUIEng.GetWidgetID) .. type(XGUIEng.SetTextFromFile)"), 0);
        lua_getglobal(state, "Rows");
        EXPECT_STREQ(lua_tostring(state, -1), "functionfunction");
        lua_pop(state, 1);
    }
    // Leaves the table and its function on each stack, hence the two pops of 2 below.
    lua_getglobal(menu, "XGUIEng");
    lua_getfield(menu, -1, "SetTextFromFile");
    lua_getglobal(game, "XGUIEng");
    lua_getfield(game, -1, "SetTextFromFile");
    EXPECT_NE(lua_tocfunction(menu, -1), lua_tocfunction(game, -1));
    lua_pop(menu, 2);
    lua_pop(game, 2);
    EXPECT_EQ(EGUIX::CLuaHelper::GetInstance()->GetLuaState(), game);
    // The engine goes first, while both script states are still open.
    m_service.Destroy();
    EScr::CloseLuaState(game);
    EScr::CloseLuaState(menu);
}

}  // namespace
