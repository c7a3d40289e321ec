/*
 * Gives the script rows a common start, which sets the floating-point mode before it fetches the
 * manager, and typed readers laid thinly over the script library's integer and float getters.
 */
#include "gui/game/scripting/ScriptRowHelpers.h"

#include "gui/game/Manager.h"

#include "core/PlatformUtils.h"
#include "script/LuaValues.h"

namespace GGUI::ScriptRows {

CManager* Enter() {
    QN::SetFloatingPointMode();
    return CManager::GetExisting();
}

int32_t IntArg(EScr::CLuaState* L, int index) {
    return EScr::LuaGetInt(L, index);
}

uint32_t EntityArg(EScr::CLuaState* L, int index) {
    // A negative number wraps around: -1 becomes 4294967295.
    return static_cast<uint32_t>(EScr::LuaGetInt(L, index));
}

float FloatArg(EScr::CLuaState* L, int index) {
    return EScr::LuaGetFloat(L, index);
}

bool FlagArg(EScr::CLuaState* L, int index) {
    return EScr::LuaGetInt(L, index) != 0;
}

}  // namespace GGUI::ScriptRows
