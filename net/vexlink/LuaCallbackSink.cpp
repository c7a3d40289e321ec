/*
 * Holds the one sink through which the online session calls the scripts, and prepares each script
 * state before the sink stores it.
 */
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
    // A local static returned by reference, so registration records can change the head itself,
    // even during static initialisation.
    static EScr::CLuaFunctionEntry* head = nullptr;
    return head;
}

void CLuaCallbackSink::SetLuaState(int index, EScr::CLuaState* state) {
    if (state) {
        EScr::RegisterLuaFunctionList(XNetworkVexlinkFunctionList(), state, nullptr);
        // This must follow the list's registration, so that AnswerNothing is what remains under
        // this name.
        if (index == GameState)
            EScr::RegisterTableFunction(state, FunctionTable, "User_GetPassword", &AnswerNothing, nullptr);
    }
    StoreState(index, state);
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
