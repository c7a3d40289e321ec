// The "TimeLine_*" functions of the script table "AI": named script calls
// at fixed times.

#include "ai/TimeLine.h"
#include "ai/script/ScriptTable.h"
#include "script/LuaFunctionEntry.h"

#include <string>

namespace GAI {

namespace {

// Builds the texts only after every argument was read: a Lua error must
// not unwind past a std::string.
void AddEvent(const char* name, float time, const char* function) {
    GetTimeLine().AddEvent(std::string(name), time, std::string(function));
}

}  // namespace

int LuaFunc_TimeLine_AddEvent(EScr::CLuaState* L) {
    const char* name = ScriptArgs::String(L, 1);
    const float time = ScriptArgs::Float(L, 2);
    const char* function = ScriptArgs::String(L, 3);
    if (!name || !function) {
        ScriptArgs::Error("TimeLine_AddEvent", "the name and the function must be texts");
        return 0;
    }
    AddEvent(name, time, function);
    return 0;
}

int LuaFunc_TimeLine_Update(EScr::CLuaState* L) {
    if (!GetTimeLine().Update(ScriptArgs::Float(L, 1)))
        ScriptArgs::Error("TimeLine_Update", "a function of the time line updates it again; nothing is called");
    return 0;
}

namespace {

EScr::CLuaFunctionEntry s_timeLineFunctions[] = {
    QN_AI_FUNCTION(TimeLine_AddEvent),
    QN_AI_FUNCTION(TimeLine_Update),
};

}  // namespace

}  // namespace GAI
