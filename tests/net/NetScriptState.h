#pragma once

#include "script/LuaCompat.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"

#include <gtest/gtest.h>

#include <string>

namespace NetTest {

// A script state of the tests, closed at the end of its scope.
class CScriptState {
public:
    explicit CScriptState(const char* text = nullptr) : m_state(EScr::CreateLuaState(nullptr, false)) {
        if (text)
            Run(text);
    }
    ~CScriptState() { EScr::CloseLuaState(m_state); }
    CScriptState(const CScriptState&) = delete;
    CScriptState& operator=(const CScriptState&) = delete;

    EScr::CLuaState* Get() const { return m_state; }
    operator EScr::CLuaState*() const { return m_state; }

    void Run(const char* text) { EXPECT_TRUE(EScr::DoString(m_state, text)) << text; }
    // A global as a number; nil reads as -1.
    double Number(const char* name) const {
        lua_getglobal(m_state, name);
        const double value = lua_isnumber(m_state, -1) ? lua_tonumber(m_state, -1) : -1.0;
        lua_pop(m_state, 1);
        return value;
    }
    // A global as a text; anything else reads as "<none>".
    std::string Text(const char* name) const {
        lua_getglobal(m_state, name);
        const std::string value = lua_isstring(m_state, -1) ? lua_tostring(m_state, -1) : "<none>";
        lua_pop(m_state, 1);
        return value;
    }

private:
    EScr::CLuaState* m_state;
};

}  // namespace NetTest
