#pragma once

#include <cstdint>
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
EScr::CLuaFunctionEntry*& ScriptTableList();
EScr::CLuaFunctionEntry*& LuaDebuggerTableList();
EScr::CLuaFunctionEntry*& MouseTableList();
EScr::CLuaFunctionEntry*& GameTableList();
EScr::CLuaFunctionEntry*& GDBTableList();
EScr::CLuaFunctionEntry*& DisplayOptionsTableList();
EScr::CLuaFunctionEntry*& SoundOptionsTableList();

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

// The next screenshot's path in a folder: "K3V%05i.bmp" numbered one above
// the highest "K3V?????.bmp" there (1 when there is none).
std::string NextScreenshotPath(const std::string& folder);

// "UseAutoUpdate" of section "AutoUpdate" in an INI text, 2 when missing.
int32_t ReadAutoUpdateSetting(const std::string& iniText);

// The version text (at most 32 characters) with " Extra" and the add-on's
// digit for an add-on number above 0.
std::string MakeProgramVersion(const char* version, int32_t addOnNumber);

struct CDisplayOptions;
struct CSoundOptions;
class IFrameworkPartsService;
// The display options: the display's defaults, each overridden by its key
// of the options database when the key is there.
CDisplayOptions ReadDisplayOptions(IFrameworkPartsService& parts, const CDisplayOptions& defaults);
// The sound volumes of the options database (stored as percent), with the
// defaults 1.0 and 0.5 for the music.
CSoundOptions ReadSoundVolumes(IFrameworkPartsService& parts);

}  // namespace Framework
