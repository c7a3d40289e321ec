// "Framework" functions of saved games: saving the running game, checking a
// save against the map lists, its description and the list of saves.
#include <algorithm>
#include <string>
#include <vector>

#include "Main/Framework/Main.h"
#include "Main/Maps/MapList.h"
#include "Main/Services/FrameworkScriptTables.h"
#include "core/PlatformUtils.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

namespace Framework {
namespace {

// The save is given the start options' map together with the mode's game logic, so startMap must
// still describe the running map here. Nothing is pushed on either path, so a script gets no word
// of a refused save.
int SaveGame(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    CMain* main = CMain::GetInstance();
    const char* name = EScr::LuaGetString(L, 1);
    const char* description = EScr::LuaGetString(L, 2);
    IGameMode* mode = main != nullptr ? main->GetGameMode() : nullptr;
    // A missing description becomes an empty text, but a missing or empty name ends the call.
    // Argument 3 may be a number or a boolean; the number test comes first, so 0 means false,
    // although plain Lua counts 0 as true.
    if (mode == nullptr || name == nullptr || name[0] == '\0') {
        return 0;
    }
    // The manager refuses names that are no single folder name.
    main->GetFrameworkParts()->SaveGame(name, description != nullptr ? description : "",
                                        main->GetStartOptions().startMap, mode->GetGameLogic(),
                                        EScr::LuaIsNumber(L, 3) ? EScr::LuaGetInt(L, 3) != 0 : EScr::LuaGetBool(L, 3));
    return 0;
}

int IsSaveGameValid(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    CMain* main = CMain::GetInstance();
    const char* name = EScr::LuaGetString(L, 1);
    bool valid = false;
    GK3VTools::CMapData map;
    std::string description;
    if (main != nullptr && name != nullptr && main->GetFrameworkParts()->PeekSavedGame(name, map, description)) {
        const GK3VTools::CMapList* lists = main->GetFrameworkParts()->GetMapLists();
        const GK3VTools::CMapEntry* entry = lists != nullptr ? lists->FindEntry(map) : nullptr;
        // A save without a GUID passes on FindEntry's match alone. One with a GUID must also equal
        // the listed entry's, so a listed map with another GUID makes the save invalid.
        valid = entry != nullptr && (map.guid.empty() || map.guid == entry->info.guid);
    }
    EScr::LuaPushBool(L, valid ? 1 : 0);
    return 1;
}

int GetSaveGameString(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    CMain* main = CMain::GetInstance();
    const char* name = EScr::LuaGetString(L, 1);
    GK3VTools::CMapData map;
    std::string description;
    // Returning no result lets a script see nil for a save that can't be read, while a readable
    // save with no description gives an empty text.
    if (main == nullptr || name == nullptr || !main->GetFrameworkParts()->PeekSavedGame(name, map, description)) {
        return 0;
    }
    EScr::LuaPushString(L, description.c_str());
    return 1;
}

int GetSaveGameNames(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    const int32_t first = EScr::LuaGetInt(L, 1);
    const int32_t count = EScr::LuaGetInt(L, 2);
    CMain* main = CMain::GetInstance();
    const std::vector<std::string> names =
        main != nullptr ? main->GetFrameworkParts()->ListSavedGames() : std::vector<std::string>();
    // The sign of first is tested before the cast, as -1 would turn into a huge size_t, and first
    // below size() keeps the subtraction that follows from wrapping.
    if (first < 0 || count <= 0 || static_cast<size_t>(first) >= names.size()) {
        EScr::LuaPushInt(L, 0);
        return 1;
    }
    // With 10 names, first 8 and count 5, n is min(2, 5) = 2 and the function returns 3 values:
    // the count and two names.
    const size_t n = std::min(names.size() - static_cast<size_t>(first), static_cast<size_t>(count));
    if (!EScr::LuaCheckStack(L, n + 1)) {
        EScr::LuaPushInt(L, 0);
        return 1;
    }
    EScr::LuaPushInt(L, static_cast<int32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        EScr::LuaPushString(L, names[static_cast<size_t>(first) + i].c_str());
    }
    return 1 + static_cast<int>(n);
}

EScr::CLuaFunctionEntry s_saves[] = {
    {FrameworkTableList(), "Framework", "SaveGame", &SaveGame,
     "Saves the running game (name, description, debug flag)."},
    {FrameworkTableList(), "Framework", "IsSaveGameValid", &IsSaveGameValid,
     "Whether a saved game exists and its map is there."},
    {FrameworkTableList(), "Framework", "GetSaveGameString", &GetSaveGameString, "A saved game's description."},
    {FrameworkTableList(), "Framework", "GetSaveGameNames", &GetSaveGameNames,
     "Count, then names of the saved games (first, count), sorted."},
};

}  // namespace
}  // namespace Framework
