#pragma once

#include "script/LuaFunctionEntry.h"
#include "script/ScriptTypes.h"

#include <cstddef>
#include <cstdint>

namespace ENetworkX {

// The script states the multiplayer session calls by global function name:
// index 0 the menu state (the whole run), index 1 a running game's state.
// With a state, a call runs the global only when it holds a function and
// answers true; a number result is truncated, a text result cut to the
// buffer and terminated, and a missing or failing function gives 0 or an
// empty text. Without a state nothing runs and each call answers as its
// comment says. Script errors go to the scripting layer's report. Owns no state.
class CLuaCallbackSink {
public:
    static constexpr int MenuState = 0;
    static constexpr int GameState = 1;

    // A non-null state gets the "XNetwork" functions and "XNetworkConstants";
    // then index 0 or 1 takes it (null clears it). Other indexes are ignored.
    void SetLuaState(int index, EScr::CLuaState* state);
    bool HasState(int index) const;
    EScr::CLuaState* GetState(int index) const;

    // Without a state: true.
    bool CallFunction(int index, const char* name);
    bool CallFunction2Numbers(int index, const char* name, int a, int b);
    bool CallFunction3Numbers(int index, const char* name, int a, int b, int c);
    bool CallFunctionStringNumber(int index, const char* name, const char* text, int n);
    // Without a state: false.
    bool CallFunction2Strings(int index, const char* name, const char* text1, const char* text2);
    // Without a state: true.
    bool CallFunctionStringNumberNumber(int index, const char* name, const char* text, int a, int b);
    // Without a state: true, the buffer untouched.
    bool CallFunctionStringReturningString(int index, const char* name, const char* text, char* result, size_t size);
    // Without a state: false, the buffer untouched.
    bool CallFunctionStringNumberReturningString(int index, const char* name, const char* text, int n, char* result,
                                                 size_t size);
    // Without a state: true, the result untouched.
    bool CallFunction2NumbersReturningInt(int index, const char* name, int a, int b, int32_t& result);
    // Without a state: true, the result 0.
    bool CallFunctionNumberReturningInt(int index, const char* name, int n, int32_t& result);
    bool CallFunctionStringReturningInt(int index, const char* name, const char* text, int32_t& result);
    bool CallFunction2StringsNumberReturningInt(int index, const char* name, const char* text1, const char* text2,
                                                int n, int32_t& result);
    // The game state's speed factor ("Game.GameTimeGetFactor"), truncated; 0 without it.
    int32_t GetGameSpeedFactor();

private:
    EScr::CLuaState* m_states[2] = {};
};

// The static registration records of the "XNetwork" script functions.
EScr::CLuaFunctionEntry*& XNetworkFunctionList();

// The sink of the start-up data, or null when there is none.
CLuaCallbackSink* GetLuaCallbackSink();

}  // namespace ENetworkX
