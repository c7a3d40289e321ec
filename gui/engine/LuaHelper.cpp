/*
 * Connects the GUI to a script state it does not own: it registers the GUI's function list there
 * and calls global script functions by name. The first object made becomes the instance that the
 * free functions at the end forward to. Each new state needs its own registration.
 */
#include "gui/engine/LuaHelper.h"

#include "gui/engine/XGUIEng.h"
#include "script/LuaCompat.h"
#include "script/LuaFunctionEntry.h"
#include "script/ScriptRun.h"

namespace EGUIX {

namespace {

CLuaHelper* g_luaHelper = nullptr;

}  // namespace

CLuaHelper::CLuaHelper(lua_State* state) {
    if (!g_luaHelper)
        g_luaHelper = this;
    m_state = state;
    EScr::RegisterLuaFunctionList(GetXGUIEngFunctionList(), state, nullptr);
}

CLuaHelper::~CLuaHelper() {
    // A later object that never became the instance must not clear the pointer to the first.
    if (g_luaHelper == this)
        g_luaHelper = nullptr;
}

CLuaHelper* CLuaHelper::GetInstance() {
    return g_luaHelper;
}

void CLuaHelper::SetLuaState(lua_State* state) {
    m_state = state;
    EScr::RegisterLuaFunctionList(GetXGUIEngFunctionList(), state, nullptr);
}

void CLuaHelper::RegisterSetTextFromFile() {
    if (m_state)
        EScr::RegisterTableFunction(m_state, XGUIEngTable, "SetTextFromFile", &IgnoreSetTextFromFile, nullptr);
}

bool CLuaHelper::CallApplicationCallback(const char* name) {
    if (!m_state || !name)
        return false;
    lua_getglobal(m_state, name);
    if (!lua_isfunction(m_state, -1)) {
        // lua_getglobal pushes a value even for an unknown name (nil), so it is popped to leave
        // the stack as it was.
        lua_pop(m_state, 1);
        return false;
    }
    const int result = lua_pcall(m_state, 0, 0, 0);
    if (result != 0)
        EScr::ReportScriptError(m_state, result, nullptr);
    // A function that ran but raised an error gives false too.
    return result == 0;
}

void SetLuaState(lua_State* state) {
    if (CLuaHelper* helper = CLuaHelper::GetInstance())
        helper->SetLuaState(state);
}

void RegisterSetTextFromFile() {
    if (CLuaHelper* helper = CLuaHelper::GetInstance())
        helper->RegisterSetTextFromFile();
}

}  // namespace EGUIX
