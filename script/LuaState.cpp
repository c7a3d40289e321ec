#include "script/LuaState.h"

#include "script/LuaCompat.h"
#include "script/LuaFuncRef.h"
#include "script/LuaFunctionEntry.h"

#include <vector>

namespace EScr {

namespace {

// Takes the place of the base functions that load files or text, raise or
// catch errors, change environments or print: a script calling one goes on.
int LuaFunc_Stub(lua_State* L) {
    lua_tostring(L, 1);
    lua_tostring(L, 2);
    return 0;
}

const char* const StubbedGlobals[] = {"error",  "getfenv", "dofile",  "loadfile", "loadstring",
                                      "pcall",  "print",   "require", "setfenv"};

// A way to compile functions the script builds: not there at all.
const char* const RemovedGlobals[] = {"load"};

}  // namespace

CLuaState* CreateLuaState(ILuaDebugger* debugger, bool reportErrors) {
    CLuaState* L = lua_open();
    if (!L)
        return nullptr;
    lua_checkstack(L, 256);
    SetLuaStateRecord(L, new CLuaStateRecord(debugger, reportErrors));

    lua_qn_openlib(L, luaopen_base);
    lua_qn_openlib(L, luaopen_string);
    lua_qn_openlib(L, luaopen_math);
    lua_qn_openlib(L, luaopen_table);
    for (const char* name : {"string", "math", "table", "_G", "_LOADED", "coroutine"})
        RegisterSystemGlobalName(name);

    if (debugger)
        debugger->AddLuaState(L);

    for (const char* name : StubbedGlobals)
        RegisterGlobalFunction(L, name, &LuaFunc_Stub);
    for (const char* name : RemovedGlobals) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    return L;
}

void CloseLuaState(CLuaState* L) {
    if (!L)
        return;
    if (CLuaStateRecord* record = GetLuaStateRecord(L)) {
        if (ILuaDebugger* debugger = record->Debugger())
            debugger->RemoveLuaState(L);
        // Each reference removes itself from the list as it detaches.
        std::vector<CLuaFuncRef*> refs = record->FunctionRefs();
        for (CLuaFuncRef* ref : refs)
            ref->SetLuaState(nullptr);
        delete record;
        SetLuaStateRecord(L, nullptr);
    }
    lua_qn_close(L);
}

CLuaStateRecord* GetLuaStateRecord(CLuaState* L) {
    void** slot = L ? lua_qn_getuserstate(L) : nullptr;
    return slot ? static_cast<CLuaStateRecord*>(*slot) : nullptr;
}

void SetLuaStateRecord(CLuaState* L, CLuaStateRecord* record) {
    if (void** slot = L ? lua_qn_getuserstate(L) : nullptr)
        *slot = record;
}

void MarkFunctionRefsDirty(CLuaState* L) {
    if (CLuaStateRecord* record = GetLuaStateRecord(L))
        for (CLuaFuncRef* ref : record->FunctionRefs())
            ref->SetDirty();
}

void GetGCCounts(CLuaState* L, int* count, int* threshold) {
    *count = lua_getgccount(L);
    *threshold = lua_getgcthreshold(L);
}

}  // namespace EScr
