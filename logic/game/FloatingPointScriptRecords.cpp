/*
 * Holds the head of a list of script function records, which are given that head by reference as
 * they are constructed during static initialisation.
 */
#include "logic/game/FloatingPointScriptRecords.h"

#include "core/PlatformUtils.h"
#include "script/LuaFunctionEntry.h"

namespace GGL {

EScr::CLuaFunctionEntry*& FloatingPointScriptRecords() {
    static EScr::CLuaFunctionEntry* head = nullptr;
    return head;
}

namespace {

int SetFloatingPointModeOnly(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    // The count of results for Lua, so a script gets no value back.
    return 0;
}

EScr::CLuaFunctionEntry s_records[] = {
    {FloatingPointScriptRecords(), "Display", "SetSnowStatusVelocity", &SetFloatingPointModeOnly,
     "Sets the floating-point mode."},
    {FloatingPointScriptRecords(), "GUI", "LockVillageCenters", &SetFloatingPointModeOnly,
     "Sets the floating-point mode."},
};

}  // namespace

}  // namespace GGL
