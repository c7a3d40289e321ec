#include "net/vexlink/LuaCallbackSink.h"

#include "script/LuaCompat.h"
#include "script/ScriptCallbacks.h"

#include <memory>

namespace ENetworkVexlink {

namespace {

constexpr const char* FunctionTable = "XNetworkVexlink";

std::unique_ptr<CLuaCallbackSink> g_sink;

// The game state's "User_GetPassword": no result.
int AnswerNothing(EScr::CLuaState*) {
    return 0;
}

}  // namespace

EScr::CLuaFunctionEntry*& XNetworkVexlinkFunctionList() {
    static EScr::CLuaFunctionEntry* head = nullptr;
    return head;
}

void CLuaCallbackSink::SetLuaState(int index, EScr::CLuaState* state) {
    if (state) {
        EScr::RegisterLuaFunctionList(XNetworkVexlinkFunctionList(), state, nullptr);
        if (index == GameState)
            EScr::RegisterTableFunction(state, FunctionTable, "User_GetPassword", &AnswerNothing, nullptr);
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

bool CLuaCallbackSink::CallFunctionStringNumber(int index, const char* name, const char* text, int n) {
    EScr::CLuaState* L = GetState(index);
    if (!L)
        return false;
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
    EScr::CLuaState* L = GetState(index);
    if (!L)
        return false;
    EScr::CallFunctionStringReturningString(L, name, text, result, size);
    return true;
}

bool CLuaCallbackSink::CallFunctionStringReturningInt(int index, const char* name, const char* text,
                                                      int32_t& result) {
    EScr::CLuaState* L = GetState(index);
    if (!L)
        return false;
    result = 0;
    result = EScr::CallFunctionStringReturningInt(L, name, text);
    return true;
}

CLuaCallbackSink* GetLuaCallbackSink() {
    return g_sink.get();
}

void CreateLuaCallbackSink() {
    if (!g_sink)
        g_sink = std::make_unique<CLuaCallbackSink>();
}

void DestroyLuaCallbackSink() {
    g_sink.reset();
}

}  // namespace ENetworkVexlink
