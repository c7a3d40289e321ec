#include "net/LuaCallbackSink.h"

#include "net/NetworkConstants.h"
#include "net/StartUpData.h"
#include "script/LuaCompat.h"
#include "script/ScriptCallbacks.h"

namespace ENetworkX {

namespace {

constexpr const char* FunctionTable = "XNetwork";
constexpr const char* ConstantTable = "XNetworkConstants";

struct CConstant {
    const char* name;
    int value;
};

constexpr CConstant Constants[] = {
    {"ModeNone", ModeNone},
    {"ModeServer", ModeServer},
    {"ModeClient", ModeClient},
    {"StateNone", StateNone},
    {"StateNetworkStarted", StateNetworkStarted},
    {"StateSessionStarted", StateSessionStarted},
    {"StateGameStarting", StateGameStarting},
    {"StateGameStarted", StateGameStarted},
};

// The function table exists even while no function is registered in it.
void MakeFunctionTable(EScr::CLuaState* L) {
    lua_getglobal(L, FunctionTable);
    const bool present = lua_istable(L, -1);
    lua_pop(L, 1);
    if (present)
        return;
    lua_newtable(L);
    lua_setglobal(L, FunctionTable);
    EScr::RegisterSystemGlobalName(FunctionTable);
}

}  // namespace

EScr::CLuaFunctionEntry*& XNetworkFunctionList() {
    static EScr::CLuaFunctionEntry* head = nullptr;
    return head;
}

void CLuaCallbackSink::SetLuaState(int index, EScr::CLuaState* state) {
    if (state) {
        EScr::RegisterLuaFunctionList(XNetworkFunctionList(), state, nullptr);
        MakeFunctionTable(state);
        for (const CConstant& constant : Constants)
            EScr::SetTableNumber(state, ConstantTable, constant.name, constant.value, nullptr);
    }
    if (index == MenuState || index == GameState)
        m_states[index] = state;
}

bool CLuaCallbackSink::HasState(int index) const {
    return GetState(index) != nullptr;
}

EScr::CLuaState* CLuaCallbackSink::GetState(int index) const {
    return index == MenuState || index == GameState ? m_states[index] : nullptr;
}

bool CLuaCallbackSink::CallFunction(int index, const char* name) {
    if (EScr::CLuaState* L = GetState(index))
        EScr::CallFunction(L, name);
    return true;
}

bool CLuaCallbackSink::CallFunction2Numbers(int index, const char* name, int a, int b) {
    if (EScr::CLuaState* L = GetState(index))
        EScr::CallFunction2Numbers(L, name, a, b);
    return true;
}

bool CLuaCallbackSink::CallFunction3Numbers(int index, const char* name, int a, int b, int c) {
    if (EScr::CLuaState* L = GetState(index))
        EScr::CallFunction3Numbers(L, name, a, b, c);
    return true;
}

bool CLuaCallbackSink::CallFunctionStringNumber(int index, const char* name, const char* text, int n) {
    if (EScr::CLuaState* L = GetState(index))
        EScr::CallFunctionStringNumber(L, name, text, n);
    return true;
}

bool CLuaCallbackSink::CallFunction2Strings(int index, const char* name, const char* text1, const char* text2) {
    EScr::CLuaState* L = GetState(index);
    if (!L)
        return false;
    EScr::CallFunction2Strings(L, name, text1, text2);
    return true;
}

bool CLuaCallbackSink::CallFunctionStringNumberNumber(int index, const char* name, const char* text, int a, int b) {
    if (EScr::CLuaState* L = GetState(index))
        EScr::CallFunctionStringNumberNumber(L, name, text, a, b);
    return true;
}

bool CLuaCallbackSink::CallFunctionStringReturningString(int index, const char* name, const char* text, char* result,
                                                         size_t size) {
    if (EScr::CLuaState* L = GetState(index))
        EScr::CallFunctionStringReturningString(L, name, text, result, size);
    return true;
}

bool CLuaCallbackSink::CallFunctionStringNumberReturningString(int index, const char* name, const char* text, int n,
                                                               char* result, size_t size) {
    EScr::CLuaState* L = GetState(index);
    if (!L)
        return false;
    EScr::CallFunctionStringNumberReturningString(L, name, text, n, result, size);
    return true;
}

bool CLuaCallbackSink::CallFunction2NumbersReturningInt(int index, const char* name, int a, int b, int32_t& result) {
    if (EScr::CLuaState* L = GetState(index))
        result = EScr::CallFunction2NumbersReturningInt(L, name, a, b);
    return true;
}

bool CLuaCallbackSink::CallFunctionNumberReturningInt(int index, const char* name, int n, int32_t& result) {
    EScr::CLuaState* L = GetState(index);
    result = L ? EScr::CallFunctionNumberReturningInt(L, name, n) : 0;
    return true;
}

bool CLuaCallbackSink::CallFunctionStringReturningInt(int index, const char* name, const char* text, int32_t& result) {
    EScr::CLuaState* L = GetState(index);
    result = L ? EScr::CallFunctionStringReturningInt(L, name, text) : 0;
    return true;
}

bool CLuaCallbackSink::CallFunction2StringsNumberReturningInt(int index, const char* name, const char* text1,
                                                              const char* text2, int n, int32_t& result) {
    EScr::CLuaState* L = GetState(index);
    result = L ? EScr::CallFunction2StringsNumberReturningInt(L, name, text1, text2, n) : 0;
    return true;
}

int32_t CLuaCallbackSink::GetGameSpeedFactor() {
    EScr::CLuaState* L = GetState(GameState);
    return L ? EScr::CallTableCFunctionReturningInt(L, "Game", "GameTimeGetFactor") : 0;
}

CLuaCallbackSink* GetLuaCallbackSink() {
    CStartUpData* startUp = GetStartUpData();
    return startUp ? &startUp->GetLuaCallbackSink() : nullptr;
}

}  // namespace ENetworkX
