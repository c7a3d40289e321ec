#pragma once

#include "script/ScriptTypes.h"

#include <cstddef>
#include <cstdint>

namespace ENetworkX {

// The two script states a session calls by global function name: index 0 the
// menu state, index 1 a running game's state, both null at first. With a
// state, a call runs the global only when it holds a function and answers
// true; a number result is truncated (0 when the function is missing or
// fails), a text result cut to the buffer and terminated (empty then).
// Without a state a call runs nothing and answers false; a number result is
// then 0 and a text buffer stays as it was. Script errors go to the scripting
// layer's report. Owns no state. The multiplayer and the online session's
// callback sinks are made of it.
class CScriptCallbackStates {
public:
    static constexpr int MenuState = 0;
    static constexpr int GameState = 1;

    bool HasState(int index) const;
    // The state of index 0 or 1; null for another index or when none is set.
    EScr::CLuaState* GetState(int index) const;

    bool CallFunction(int index, const char* name);
    bool CallFunction2Numbers(int index, const char* name, int a, int b);
    bool CallFunction3Numbers(int index, const char* name, int a, int b, int c);
    bool CallFunctionStringNumber(int index, const char* name, const char* text, int n);
    bool CallFunction2Strings(int index, const char* name, const char* text1, const char* text2);
    bool CallFunctionStringNumberNumber(int index, const char* name, const char* text, int a, int b);
    bool CallFunctionStringReturningString(int index, const char* name, const char* text, char* result, size_t size);
    bool CallFunctionStringNumberReturningString(int index, const char* name, const char* text, int n, char* result,
                                                 size_t size);
    bool CallFunction2NumbersReturningInt(int index, const char* name, int a, int b, int32_t& result);
    bool CallFunctionNumberReturningInt(int index, const char* name, int n, int32_t& result);
    bool CallFunctionStringReturningInt(int index, const char* name, const char* text, int32_t& result);
    bool CallFunction2StringsNumberReturningInt(int index, const char* name, const char* text1, const char* text2,
                                                int n, int32_t& result);

protected:
    // Index 0 or 1 takes the state (null clears it); other indexes are ignored.
    void StoreState(int index, EScr::CLuaState* state);

private:
    // Runs the call in the state of the index: false, and nothing run, without one.
    template <class Call>
    bool Run(int index, Call call);

    EScr::CLuaState* m_states[2] = {};
};

}  // namespace ENetworkX
