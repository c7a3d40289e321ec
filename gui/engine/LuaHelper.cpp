#include "gui/engine/LuaHelper.h"

namespace EGUIX {

namespace {

CLuaHelper* g_luaHelper = nullptr;

}  // namespace

CLuaHelper::CLuaHelper() {
    if (!g_luaHelper)
        g_luaHelper = this;
}

CLuaHelper::~CLuaHelper() {
    if (g_luaHelper == this)
        g_luaHelper = nullptr;
}

CLuaHelper* CLuaHelper::GetInstance() {
    return g_luaHelper;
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
