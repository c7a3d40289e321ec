#pragma once

#include "script/LuaFunctionEntry.h"
#include "script/ScriptTypes.h"

#include <cstddef>
#include <cstdint>

namespace ENetworkVexlink {

// The script states the online session calls by global function name: index
// 0 the menu state, index 1 a running game's state, both null at first. A
// call runs the global only when the state is set and the global holds a
// function; script errors go to the scripting layer's report. Owns no state.
class CLuaCallbackSink {
public:
    static constexpr int MenuState = 0;
    static constexpr int GameState = 1;

    // A non-null state gets the "XNetworkVexlink" functions; in the game state
    // "User_GetPassword" then answers nothing, so game scripts cannot read the
    // stored password. Index 0 or 1 then takes the state (null clears it).
    void SetLuaState(int index, EScr::CLuaState* state);
    bool HasState(int index) const;

    // Without the state each answers false and calls nothing, but for the
    // text-and-two-numbers form, which answers true.
    bool CallFunctionStringNumber(int index, const char* name, const char* text, int n);
    bool CallFunction2Strings(int index, const char* name, const char* text1, const char* text2);
    bool CallFunctionStringNumberNumber(int index, const char* name, const char* text, int a, int b);
    // The text result cut to `size` bytes and ended; empty when the function gives none.
    bool CallFunctionStringReturningString(int index, const char* name, const char* text, char* result, size_t size);
    // The number result truncated; `result` is 0 before the call.
    bool CallFunctionStringReturningInt(int index, const char* name, const char* text, int32_t& result);

private:
    EScr::CLuaState* GetState(int index) const;

    EScr::CLuaState* m_states[2] = {};
};

// The static registration records of the "XNetworkVexlink" script functions.
EScr::CLuaFunctionEntry*& XNetworkVexlinkFunctionList();

// The sink made with the application information, or null.
CLuaCallbackSink* GetLuaCallbackSink();
// Makes the sink when none exists; destroys it.
void CreateLuaCallbackSink();
void DestroyLuaCallbackSink();

}  // namespace ENetworkVexlink
