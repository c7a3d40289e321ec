#pragma once

#include "net/ScriptCallbackStates.h"
#include "script/LuaFunctionEntry.h"
#include "script/ScriptTypes.h"

namespace ENetworkVexlink {

// The script states the online session calls by global function name
// (ENetworkX::CScriptCallbackStates): index 0 the menu state, index 1 a
// running game's state.
class CLuaCallbackSink : public ENetworkX::CScriptCallbackStates {
public:
    // A non-null state gets the "XNetworkVexlink" functions; in the game state
    // "User_GetPassword" then answers nothing, so game scripts cannot read the
    // stored password. Index 0 or 1 then takes the state (null clears it).
    void SetLuaState(int index, EScr::CLuaState* state);
};

// The static registration records of the "XNetworkVexlink" script functions.
EScr::CLuaFunctionEntry*& XNetworkVexlinkFunctionList();

// The sink made with the application information, or null.
CLuaCallbackSink* GetLuaCallbackSink();
// Makes the sink when none exists; destroys it.
void CreateLuaCallbackSink();
void DestroyLuaCallbackSink();

}  // namespace ENetworkVexlink
