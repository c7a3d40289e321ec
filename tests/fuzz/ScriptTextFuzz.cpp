// Script text run in a state made as the game makes them, with the harness's own
// instruction and memory limits.
#include "script/LuaState.h"
#include "script/ScriptRun.h"
#include "support/FuzzSupport.h"
#include "support/ScriptLimits.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EScr::CLuaState* L = EScr::CreateLuaState(nullptr, false);
    if (!L) {
        return 0;
    }
    QnFuzz::LimitScriptState(L);
    EScr::RunBuffer(L, reinterpret_cast<const char*>(data), size, "fuzz.lua");
    lua_settop(L, 0);
    EScr::CloseLuaState(L);
    return 0;
}
