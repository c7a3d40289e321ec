#pragma once

#include "net/ScriptCallbackStates.h"
#include "script/LuaFunctionEntry.h"
#include "script/ScriptTypes.h"

#include <cstdint>

namespace ENetworkX {

// The script states the multiplayer session calls by global function name
// (CScriptCallbackStates): index 0 the menu state (the whole run), index 1 a
// running game's state.
class CLuaCallbackSink : public CScriptCallbackStates {
public:
    // A non-null state gets the "XNetwork" functions and "XNetworkConstants";
    // then index 0 or 1 takes it (null clears it). Other indexes are ignored.
    void SetLuaState(int index, EScr::CLuaState* state);
    // The game state's speed factor ("Game.GameTimeGetFactor"), truncated; 0 without it.
    int32_t GetGameSpeedFactor();
};

// The static registration records of the "XNetwork" script functions.
EScr::CLuaFunctionEntry*& XNetworkFunctionList();

// The sink of the start-up data, or null when there is none.
CLuaCallbackSink* GetLuaCallbackSink();

}  // namespace ENetworkX
