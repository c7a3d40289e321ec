/*
 * Prepares script states for the multiplayer session and gives access to them. A new state first
 * receives the registered functions, then the function table if it is still absent, then the
 * constants, and is stored last. Other code reaches the sink through the start-up data.
 */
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
    // The lookup pushes one value whether or not the global exists, so it is popped before either
    // way out to keep the Lua stack level.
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

// A local static is set up on first use, so registration records built during static
// initialization can link in whatever the order of the files. The reference lets them replace the
// head.
EScr::CLuaFunctionEntry*& XNetworkFunctionList() {
    static EScr::CLuaFunctionEntry* head = nullptr;
    return head;
}

void CLuaCallbackSink::SetLuaState(int index, EScr::CLuaState* state) {
    // Null skips the setup and goes straight to storing, which clears the slot.
    if (state) {
        EScr::RegisterLuaFunctionList(XNetworkFunctionList(), state, nullptr);
        MakeFunctionTable(state);
        for (const CConstant& constant : Constants)
            EScr::SetTableNumber(state, ConstantTable, constant.name, constant.value, nullptr);
    }
    StoreState(index, state);
}

int32_t CLuaCallbackSink::GetGameSpeedFactor() {
    EScr::CLuaState* L = GetState(GameState);
    // The 0 given without a game state equals that of a stopped game; callers who must tell them
    // apart test HasState.
    return L ? EScr::CallTableCFunctionReturningInt(L, "Game", "GameTimeGetFactor") : 0;
}

// Callers have to check for null, as GetLocalUserName does before asking for the callsign.
CLuaCallbackSink* GetLuaCallbackSink() {
    CStartUpData* startUp = GetStartUpData();
    return startUp ? &startUp->GetLuaCallbackSink() : nullptr;
}

}  // namespace ENetworkX
