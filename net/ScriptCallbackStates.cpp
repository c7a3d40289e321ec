/*
 * Forwards calls by function name to one of two script states chosen by index. Each public call
 * wraps the matching scripting function in a lambda and gives it to Run, which looks up the state
 * and either runs the lambda at once or answers false. GetState and StoreState check the index, so
 * a bad one behaves like a state that is not set. States have to be stored before calls have an
 * effect, and cleared before their owner destroys them, since only the pointers are kept.
 */
#include "net/ScriptCallbackStates.h"

#include "script/ScriptCallbacks.h"

namespace ENetworkX {

void CScriptCallbackStates::StoreState(int index, EScr::CLuaState* state) {
    // The array has two slots, so any other index would write outside it.
    if (index == MenuState || index == GameState)
        m_states[index] = state;
}

bool CScriptCallbackStates::HasState(int index) const {
    return GetState(index) != nullptr;
}

EScr::CLuaState* CScriptCallbackStates::GetState(int index) const {
    return index == MenuState || index == GameState ? m_states[index] : nullptr;
}

// The call runs before Run returns and is not kept, which is why the lambdas below may capture
// their arguments by reference.
template <class Call>
bool CScriptCallbackStates::Run(int index, Call call) {
    EScr::CLuaState* L = GetState(index);
    if (!L)
        return false;
    // The true that follows says only that a state was there, not that the named function exists
    // or succeeded.
    call(L);
    return true;
}

bool CScriptCallbackStates::CallFunction(int index, const char* name) {
    return Run(index, [&](EScr::CLuaState* L) { EScr::CallFunction(L, name); });
}

bool CScriptCallbackStates::CallFunction2Numbers(int index, const char* name, int a, int b) {
    return Run(index, [&](EScr::CLuaState* L) { EScr::CallFunction2Numbers(L, name, a, b); });
}

bool CScriptCallbackStates::CallFunction3Numbers(int index, const char* name, int a, int b, int c) {
    return Run(index, [&](EScr::CLuaState* L) { EScr::CallFunction3Numbers(L, name, a, b, c); });
}

bool CScriptCallbackStates::CallFunctionStringNumber(int index, const char* name, const char* text, int n) {
    return Run(index, [&](EScr::CLuaState* L) { EScr::CallFunctionStringNumber(L, name, text, n); });
}

bool CScriptCallbackStates::CallFunction2Strings(int index, const char* name, const char* text1, const char* text2) {
    return Run(index, [&](EScr::CLuaState* L) { EScr::CallFunction2Strings(L, name, text1, text2); });
}

bool CScriptCallbackStates::CallFunctionStringNumberNumber(int index, const char* name, const char* text, int a,
                                                           int b) {
    return Run(index, [&](EScr::CLuaState* L) { EScr::CallFunctionStringNumberNumber(L, name, text, a, b); });
}

bool CScriptCallbackStates::CallFunctionStringReturningString(int index, const char* name, const char* text,
                                                              char* result, size_t size) {
    // The buffer is written only inside the lambda, so without a state the caller's text is left
    // alone; check the answer before reading it.
    return Run(index,
               [&](EScr::CLuaState* L) { EScr::CallFunctionStringReturningString(L, name, text, result, size); });
}

bool CScriptCallbackStates::CallFunctionStringNumberReturningString(int index, const char* name, const char* text,
                                                                    int n, char* result, size_t size) {
    return Run(index, [&](EScr::CLuaState* L) {
        EScr::CallFunctionStringNumberReturningString(L, name, text, n, result, size);
    });
}

bool CScriptCallbackStates::CallFunction2NumbersReturningInt(int index, const char* name, int a, int b,
                                                             int32_t& result) {
    // Set first because Run skips the lambda without a state, and the caller's old number would
    // otherwise look like a result. With index 5, for example, the call answers false and the
    // result is 0.
    result = 0;
    return Run(index, [&](EScr::CLuaState* L) { result = EScr::CallFunction2NumbersReturningInt(L, name, a, b); });
}

bool CScriptCallbackStates::CallFunctionNumberReturningInt(int index, const char* name, int n, int32_t& result) {
    result = 0;
    return Run(index, [&](EScr::CLuaState* L) { result = EScr::CallFunctionNumberReturningInt(L, name, n); });
}

bool CScriptCallbackStates::CallFunctionStringReturningInt(int index, const char* name, const char* text,
                                                           int32_t& result) {
    result = 0;
    return Run(index, [&](EScr::CLuaState* L) { result = EScr::CallFunctionStringReturningInt(L, name, text); });
}

bool CScriptCallbackStates::CallFunction2StringsNumberReturningInt(int index, const char* name, const char* text1,
                                                                   const char* text2, int n, int32_t& result) {
    // A 0 together with true can be the script's own answer or a missing function; only the false
    // answer tells that no state was set.
    result = 0;
    return Run(index, [&](EScr::CLuaState* L) {
        result = EScr::CallFunction2StringsNumberReturningInt(L, name, text1, text2, n);
    });
}

}  // namespace ENetworkX
