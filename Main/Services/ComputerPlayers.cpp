/*
 * Writes a log line on the first call only; no state receives any functions.
 */
#include "Main/Services/ComputerPlayers.h"

#include "core/Log.h"

namespace GAI {

void RegisterScriptFunctions(EScr::CLuaState*) {
    static bool logged = false;
    if (!logged) {
        logged = true;
        QN::Log("The computer players' script table is not there yet.\n");
    }
}

}  // namespace GAI
