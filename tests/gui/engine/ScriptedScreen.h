#pragma once

#include "MemoryMount.h"
#include "ProjectXml.h"

#include "core/InputEvent.h"
#include "gui/engine/Engine.h"
#include "gui/engine/LuaHelper.h"
#include "gui/engine/WidgetManager.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"

#include <gtest/gtest.h>

#include <string>

namespace GuiTest {

// Answers the script object's current widget id, for commands to record.
inline int CurrentWidgetIdForScripts(lua_State* L) {
    const EGUIX::CLuaHelper* helper = EGUIX::CLuaHelper::GetInstance();
    lua_pushnumber(L, helper ? helper->GetCurrentWidgetID() : 0);
    return 1;
}

// The GUI engine with a script state of its own (the global function
// "CurrentId" answers the current widget id) and screen projects read from
// memory. Scripts write what they see into the global "Log".
class ScriptedScreen : public testing::Test {
protected:
    static constexpr const char* Path = "Data\\Menu\\Projects\\Screen.xml";

    ScriptedScreen() : L(EScr::CreateLuaState(nullptr, false)) {
        lua_register(L, "CurrentId", &CurrentWidgetIdForScripts);
        EGUIX::CEngine::Create(nullptr, L, "Data", "en");
    }
    ~ScriptedScreen() override {
        EGUIX::CEngine::Destroy();
        EScr::CloseLuaState(L);
    }

    bool Load(std::initializer_list<std::string> roots) {
        files.files[Path] = Project(roots);
        return EGUIX::CEngine::GetInstance()->LoadProject(Path, false);
    }
    // Runs script text; false (with the message as a test failure) when it fails.
    bool Run(const std::string& text) {
        if (luaL_dostring(L, text.c_str()) == 0)
            return true;
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
        return false;
    }
    // The global as a string, "" when it is not one.
    std::string Global(const char* name) {
        lua_getglobal(L, name);
        std::string value = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return value;
    }
    static bool Input(const QN::CEvent& event) { return EGUIX::CEngine::GetInstance()->HandleInputEvent(event); }
    static bool Mouse(uint32_t type, int32_t x, int32_t y, uint32_t keyData = QN::MouseButtonLeft) {
        return Input(QN::CMouseEvent(type, keyData, 1, x, y, 0));
    }
    static uint32_t Id(const char* name) { return EGUIX::CWidgetManager::GetInstance()->GetWidgetID(name); }
    template <class T>
    static T* Find(const char* name) {
        return QN::CastByClassId<T>(EGUIX::CWidgetManager::GetInstance()->GetWidget(Id(name)));
    }

    lua_State* L;
    CMemoryFiles files;
};

// A script command that appends `entry` and ";" to the global "Log".
inline std::string Appends(const std::string& entry) {
    return "Log = (Log or '') .. '" + entry + ";'";
}

}  // namespace GuiTest
