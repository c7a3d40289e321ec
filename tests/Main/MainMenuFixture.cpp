/*
 * Runs the game's own main menu script and GUI project in a test, without the game around them.
 * SetUp mounts the archives, prepares a Lua state with recording tables and starts the GUI engine
 * on it. The input helpers then feed events to that engine, and the readers look at its widgets or
 * at Lua globals to see what came of them.
 */
#include "Main/MainMenuFixture.h"

#include "core/FileSystemMgr.h"
#include "core/InputEvent.h"
#include "gui/engine/BaseWidget.h"
#include "gui/engine/Engine.h"
#include "gui/engine/WidgetInterfaces.h"
#include "gui/engine/WidgetManager.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"
#include "support/Paths.h"

namespace QNTest {

using EGUIX::CEngine;

MainMenuFixture::MainMenuFixture() : m_files(std::make_unique<QN::CFileSystemMgr>()) {}

MainMenuFixture::~MainMenuFixture() = default;

// Replaces the game's Framework table with functions that only append to the global Requests.
// StartMap("a", 1, "b") adds "StartMap a 1 b;", so a test can compare both the calls and their
// order.
std::string MainMenuFixture::Tables() const {
    return R"(
    Requests = ''
    Framework = {
        StartMap = function(name, kind, campaign)
            Requests = Requests .. 'StartMap ' .. name .. ' ' .. kind .. ' ' .. campaign .. ';'
        end,
        ExitGame = function() Requests = Requests .. 'ExitGame;' end,
    }
)";
}

// The order matters: the archives come first because scripts and project are loaded from them, and
// the tables precede the menu scripts that use them. Init runs last, when the project's widgets
// exist. If the assertion fails, GoogleTest skips the test body but still calls TearDown.
void MainMenuFixture::SetUp() {
    m_files->AddArchive((GameDir() / "base" / "lang.qna").c_str(), false);
    m_files->AddArchive((GameDir() / "base" / "data.qna").c_str(), false);
    m_files->EnableDataPrefixStripping();
    L = EScr::CreateLuaState(nullptr, false);
    EScr::RunString(L, Tables().c_str(), "test");
    RegisterTables();
    EScr::LoadScriptFile(L, "Data\\Script\\XMainMenu.lua");
    // What the script's Script.Load runs in the game (the test's state has no "Script").
    EScr::LoadScriptFile(L, "Data\\Script\\XVolumes.lua");
    CEngine::Create(nullptr, L, "", Language());
    ASSERT_TRUE(CEngine::GetInstance()->LoadProject("Data\\Menu\\Projects\\MainMenu.xml", false));
    EScr::RunString(L, "LuaMainMenu.Init()", "test");
}

// The engine was given the Lua state, so it goes first.
void MainMenuFixture::TearDown() {
    CEngine::Destroy();
    EScr::CloseLuaState(L);
}

bool MainMenuFixture::Mouse(uint32_t type, uint32_t buttons, int32_t x, int32_t y, int32_t delta) {
    return CEngine::GetInstance()->HandleInputEvent(QN::CMouseEvent(type, buttons, 1, x, y, delta));
}

// Sends the move first, so the engine knows the pointer's place before the button goes down.
void MainMenuFixture::Click(int32_t x, int32_t y) {
    Mouse(QN::EventMouseMove, 0, x, y);
    Mouse(QN::EventButtonDown, QN::MouseButtonLeft, x, y);
    Mouse(QN::EventButtonUp, QN::MouseButtonLeft, x, y);
}

// Sends only the key-down event; Press sends the release as well.
void MainMenuFixture::Key(uint32_t keyData) {
    CEngine::GetInstance()->HandleInputEvent(QN::CKeyEvent(QN::EventKeyDown, keyData));
}

void MainMenuFixture::Press(uint32_t key) {
    CEngine::GetInstance()->HandleInputEvent(QN::CKeyEvent(QN::EventKeyDown, key));
    CEngine::GetInstance()->HandleInputEvent(QN::CKeyEvent(QN::EventKeyUp, key));
}

// Sends key down, character and key up, as a keyboard would. Key codes use capitals, so 'a' (97)
// goes down as 65 while the character event keeps 97. The unsigned cast stops characters above 127
// from turning into huge values.
void MainMenuFixture::Type(char character) {
    const uint32_t key =
        uint32_t(static_cast<unsigned char>(character >= 'a' && character <= 'z' ? character - 32 : character));
    CEngine::GetInstance()->HandleInputEvent(QN::CKeyEvent(QN::EventKeyDown, key));
    CEngine::GetInstance()->HandleInputEvent(QN::CKeyPressEvent(static_cast<unsigned char>(character), 0));
    CEngine::GetInstance()->HandleInputEvent(QN::CKeyEvent(QN::EventKeyUp, key));
}

EGUIX::CBaseWidget* MainMenuFixture::Widget(const char* name) {
    EGUIX::CWidgetManager* manager = EGUIX::CWidgetManager::GetInstance();
    return manager->GetWidget(manager->GetWidgetID(name));
}

bool MainMenuFixture::Shown(const char* name) {
    EGUIX::CBaseWidget* widget = Widget(name);
    return widget && widget->IsShown();
}

// Gives an empty string for an unknown widget, one without text access and one with no text alike.
std::string MainMenuFixture::TextOf(const char* name) {
    EGUIX::CBaseWidget* widget = Widget(name);
    auto* text = widget ? static_cast<EGUIX::ITextAccess*>(widget->CastToIdentifier(EGUIX::ITextAccess::InterfaceId))
                        : nullptr;
    const char* value = text ? text->GetText() : nullptr;
    return value ? value : "";
}

// Copies the text before the pop, since the pointer belongs to the Lua value. Anything but a
// string or number reads as "nil", booleans included.
std::string MainMenuFixture::Global(const char* name) {
    lua_getglobal(L, name);
    const char* value = lua_tostring(L, -1);
    std::string text = value ? value : "nil";
    lua_pop(L, 1);
    return text;
}

// The tostring makes booleans readable through Global: "1 == 1" gives "true". It overwrites the
// global Result, which keeps its former value if the expression fails.
std::string MainMenuFixture::Eval(const std::string& expression) {
    EScr::RunString(L, ("Result = tostring(" + expression + ")").c_str(), "test");
    return Global("Result");
}

}  // namespace QNTest
