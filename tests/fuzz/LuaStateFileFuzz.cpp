// "LuaState.bin": the bytes loaded into a fresh state as a saved game's globals are; what
// loaded is written again, and that loads into another state without damage.
#include "script/LuaGlobalsWriter.h"
#include "script/LuaState.h"
#include "support/FuzzSupport.h"
#include "support/ScriptLimits.h"

#include <cstdint>

namespace {

EScr::CLuaState* LimitedState() {
    EScr::CLuaState* L = EScr::CreateLuaState(nullptr, false);
    if (L) {
        QnFuzz::LimitScriptState(L);
    }
    return L;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EScr::CLuaState* L = LimitedState();
    if (!L) {
        return 0;
    }
    EScr::CLuaGlobalsWriter file;
    QnFuzz::Fill(file, data, size);
    if (file.ReadGlobals(L)) {
        EScr::CLuaGlobalsWriter written;
        written.WriteGlobals(L);
        EScr::CLuaState* again = LimitedState();
        if (again && !written.ReadGlobals(again)) {
            QnFuzz::Violated("globals the writer wrote do not load back");
        }
        EScr::CloseLuaState(again);
    }
    EScr::CloseLuaState(L);
    return 0;
}
