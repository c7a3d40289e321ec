#pragma once

#include <string>

#include "Main/Maps/MapInfo.h"
#include "script/ScriptTypes.h"

namespace EScr {
struct CLuaFunctionEntry;
}

namespace GK3VTools {
class CMapList;
}

namespace Framework {

// The record lists of the framework's script tables. The application state
// gets every table but "Game"; game states get all of them.
EScr::CLuaFunctionEntry*& FrameworkTableList();
EScr::CLuaFunctionEntry*& GameTableList();
EScr::CLuaFunctionEntry*& GDBTableList();

// Binds the lists into a state; a null state does nothing.
void RegisterFrameworkScriptTables(EScr::CLuaState* state, bool withGame);

// The game clock's speed steps: 0.5 above 1.0, the single-precision 0.05
// below, never below 0.05 by slowing down; a set factor is clamped to 0..20.
double SpeedUpFactor(double factor);
double SlowDownFactor(double factor);
double ClampSpeedFactor(double factor);

// The map list of a selector: types 0..3 the map folder lists, -1 the named
// campaign's list; null for anything else or without lists.
const GK3VTools::CMapEntries* SelectMapList(const GK3VTools::CMapList* lists, int type, const char* campaign);

}  // namespace Framework
