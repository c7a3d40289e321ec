/*
 * Binds the script function tables into Lua states and implements the "Framework" functions that
 * start, load, leave and list maps. Functions that change the running game don't act at once: they
 * fill in the start options held by CMain where needed and then leave a request code there through
 * Request. Those that query map lists share SelectedList, which reads the selector from the
 * script's arguments and hands it to SelectMapList. The speed helpers work on the given factor
 * alone and keep no state.
 */
#include "Main/Services/FrameworkScriptTables.h"

#include <algorithm>

#include "Main/Framework/Main.h"
#include "Main/GameModes/GameModeEvents.h"
#include "Main/Maps/MapList.h"
#include "Main/Services/FrameworkPartsService.h"
#include "core/PlatformUtils.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

namespace Framework {

// The head is a local static, so it is null before its first use, whichever source file's static
// objects come first. It is returned by reference so that a caller can change the head itself.
EScr::CLuaFunctionEntry*& FrameworkTableList() {
    static EScr::CLuaFunctionEntry* head = nullptr;
    return head;
}

void RegisterFrameworkScriptTables(EScr::CLuaState* state, bool withGame) {
    if (state == nullptr) {
        return;
    }
    // The heads are copied when this runs, so a list that gets a new head later is not bound again
    // into this state.
    for (EScr::CLuaFunctionEntry* list :
         {FrameworkTableList(), ScriptTableList(), LuaDebuggerTableList(), MouseTableList(), GDBTableList(),
          DisplayOptionsTableList(), SoundOptionsTableList()}) {
        EScr::RegisterLuaFunctionList(list, state, nullptr);
    }
    if (withGame) {
        EScr::RegisterLuaFunctionList(GameTableList(), state, nullptr);
    }
}

namespace {

// The step is the float 0.05 widened, as the clock has always used it.
constexpr double SmallSpeedStep = static_cast<double>(0.05f);

}  // namespace

// At exactly 1.0 the big step applies: 1.0 gives 1.5, while 0.5 gives about 0.55. There is no
// upper limit here; that is left to ClampSpeedFactor.
double SpeedUpFactor(double factor) {
    return factor >= 1.0 ? factor + 0.5 : factor + SmallSpeedStep;
}

// At exactly 1.0 the small step applies, unlike in SpeedUpFactor: 1.5 gives 1.0, then 1.0 gives
// about 0.95. A factor at or below the small step comes back unchanged, so a positive factor never
// reaches 0.
double SlowDownFactor(double factor) {
    if (factor > 1.0) {
        return factor - 0.5;
    }
    if (factor > SmallSpeedStep) {
        return factor - SmallSpeedStep;
    }
    return factor;
}

double ClampSpeedFactor(double factor) {
    return std::clamp(factor, 0.0, 20.0);
}

// The result points into the lists, so use it only while they live unchanged. The campaign matters
// for type -1 alone; for the folder types it is ignored, and the range test keeps a bad index from
// GetList.
const GK3VTools::CMapEntries* SelectMapList(const GK3VTools::CMapList* lists, int type, const char* campaign) {
    if (lists == nullptr) {
        return nullptr;
    }
    if (type >= 0 && type < GK3VTools::CMapList::TypeCount) {
        return &lists->GetList(type);
    }
    if (type == -1 && campaign != nullptr) {
        const GK3VTools::CCampaignInfo* info = lists->FindCampaign(campaign);
        return info != nullptr ? &info->mapList : nullptr;
    }
    return nullptr;
}

namespace {

const GK3VTools::CMapList* MapLists(CMain& main) {
    return main.GetFrameworkParts() ? main.GetFrameworkParts()->GetMapLists() : nullptr;
}

// The campaign must be the argument right after the type: GetMapNames passes 3 and so reads
// arguments 3 and 4, while GetNumberOfMaps passes 1 and reads 1 and 2.
const GK3VTools::CMapEntries* SelectedList(EScr::CLuaState* L, int typeIndex) {
    CMain* main = CMain::GetInstance();
    if (main == nullptr) {
        return nullptr;
    }
    return SelectMapList(MapLists(*main), EScr::LuaGetInt(L, typeIndex), EScr::LuaGetString(L, typeIndex + 1));
}

// The returned 0 is the number of Lua results, which lets the script functions return this call
// directly.
int Request(int32_t request) {
    if (CMain* main = CMain::GetInstance()) {
        main->SetRequest(request);
    }
    return 0;
}

int CloseGame(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    return Request(CMain::RequestLeaveGame);
}

int RestartMap(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    return Request(CMain::RequestRestart);
}

int ExitGame(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    return Request(CMain::RequestQuit);
}

// Sets the start map from a script's name, type and campaign and fills the
// rest from the lists; false for an empty name.
bool SetStartMap(EScr::CLuaState* L, bool withCampaign) {
    CMain* main = CMain::GetInstance();
    const char* name = EScr::LuaGetString(L, 1);
    if (main == nullptr || name == nullptr || name[0] == '\0') {
        return false;
    }
    GK3VTools::CMapData& map = main->GetStartOptions().startMap;
    map.mapName = name;
    map.mapType = EScr::LuaGetInt(L, 2);
    const char* campaign = withCampaign ? EScr::LuaGetString(L, 3) : nullptr;
    // An earlier start may have left its campaign and GUID in these shared options. Both are reset
    // before the lookup, so a map without a campaign, or without lists to search, doesn't keep the
    // old values.
    map.campaignName = campaign != nullptr ? campaign : "";
    map.guid.clear();
    if (const GK3VTools::CMapList* lists = MapLists(*main)) {
        lists->UpdateGUIDFromList(map);
    }
    return true;
}

int StartMap(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    return SetStartMap(L, true) ? Request(CMain::RequestStartSinglePlayerMap) : 0;
}

int StartMultiPlayer(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    return SetStartMap(L, false) ? Request(CMain::RequestStartMultiPlayerMap) : 0;
}

int LoadGame(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    CMain* main = CMain::GetInstance();
    const char* name = EScr::LuaGetString(L, 1);
    if (main == nullptr || name == nullptr || name[0] == '\0') {
        return 0;
    }
    // Only the name is stored. Whether such a save exists is not checked here; a script can ask
    // IsSaveGameValid first.
    main->GetStartOptions().savedGameName = name;
    return Request(CMain::RequestLoadSavedGame);
}

int GetMapNames(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    const int32_t first = EScr::LuaGetInt(L, 1);
    const int32_t count = EScr::LuaGetInt(L, 2);
    const GK3VTools::CMapEntries* list = SelectedList(L, 3);
    if (list == nullptr || first < 0 || count <= 0 || static_cast<size_t>(first) >= list->size()) {
        EScr::LuaPushInt(L, 0);
        return 1;
    }
    // For 7 maps, first 5 and count 10 this is min(2, 10) = 2. The tests above guarantee that
    // first is below size(), so the subtraction can't wrap.
    const size_t n = std::min(list->size() - static_cast<size_t>(first), static_cast<size_t>(count));
    // The count needs a slot besides the names. If the stack can't grow, the script gets 0 rather
    // than part of the names.
    if (!EScr::LuaCheckStack(L, n + 1)) {
        EScr::LuaPushInt(L, 0);
        return 1;
    }
    EScr::LuaPushInt(L, static_cast<int32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        EScr::LuaPushString(L, (*list)[static_cast<size_t>(first) + i].name.c_str());
    }
    return 1 + static_cast<int>(n);
}

int GetIndexOfMapName(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    const char* name = EScr::LuaGetString(L, 1);
    const GK3VTools::CMapEntries* list = SelectedList(L, 2);
    // A missing list gives 0, whereas a null name with an existing list gives -1, the same as a
    // name that is not in it.
    if (list == nullptr) {
        EScr::LuaPushInt(L, 0);
    } else {
        EScr::LuaPushInt(L, name != nullptr ? GK3VTools::CMapList::FindMap(*list, name) : -1);
    }
    return 1;
}

int GetNumberOfMaps(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    const GK3VTools::CMapEntries* list = SelectedList(L, 1);
    EScr::LuaPushInt(L, list != nullptr ? static_cast<int32_t>(list->size()) : 0);
    return 1;
}

int GetCurrentMapName(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    CMain* main = CMain::GetInstance();
    // This is the map last put in the start options, so after StartMap it already gives the new
    // name, even while the request is still waiting.
    EScr::LuaPushString(L, main != nullptr ? main->GetStartOptions().startMap.mapName.c_str() : "");
    return 1;
}

int GetCurrentMapTypeAndCampaignName(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    CMain* main = CMain::GetInstance();
    if (main == nullptr) {
        EScr::LuaPushInt(L, -1);
        EScr::LuaPushString(L, "");
        return 2;
    }
    EScr::LuaPushInt(L, main->GetStartOptions().startMap.mapType);
    EScr::LuaPushString(L, main->GetStartOptions().startMap.campaignName.c_str());
    return 2;
}

int Nothing(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    return 0;
}

int SetFloatingPointModeOnly(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    return 0;
}

int CheckIDV(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    EScr::LuaPushBool(L, 0);
    return 1;
}

int GetVName(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    EScr::LuaPushString(L, "");
    return 1;
}

EScr::CLuaFunctionEntry s_framework[] = {
    {FrameworkTableList(), "Framework", "StartMap", &StartMap, "Starts a map (name, type, campaign) after this frame."},
    {FrameworkTableList(), "Framework", "GetMapNames", &GetMapNames,
     "Count, then names of a map list (first, count, type, campaign)."},
    {FrameworkTableList(), "Framework", "CloseGame", &CloseGame, "Leaves the game after this frame."},
    {FrameworkTableList(), "Framework", "RestartMap", &RestartMap, "Starts the map again after this frame."},
    {FrameworkTableList(), "Framework", "OpenDemoPostScreenUrl", &SetFloatingPointModeOnly,
     "Sets the floating-point mode."},
    {FrameworkTableList(), "Framework", "CheckIDV", &CheckIDV, "Always false."},
    {FrameworkTableList(), "Framework", "LoadGame", &LoadGame, "Loads a saved game after this frame."},
    {FrameworkTableList(), "Framework", "GetCurrentMapName", &GetCurrentMapName, "The start map's name."},
    {FrameworkTableList(), "Framework", "GetCurrentMapTypeAndCampaignName", &GetCurrentMapTypeAndCampaignName,
     "The start map's type and campaign."},
    {FrameworkTableList(), "Framework", "GetIndexOfMapName", &GetIndexOfMapName,
     "A map's index in a list, -1 when absent."},
    {FrameworkTableList(), "Framework", "GetNumberOfMaps", &GetNumberOfMaps, "The number of maps of a list."},
    {FrameworkTableList(), "Framework", "StartMultiPlayer", &StartMultiPlayer,
     "Starts a multiplayer map (name, type) after this frame."},
    {FrameworkTableList(), "Framework", "ExitGame", &ExitGame, "Quits after this frame."},
    {FrameworkTableList(), "Framework", "GetVName", &GetVName, "Always empty."},
    {FrameworkTableList(), "Framework", "DbgError", &Nothing, "Does nothing."},
};


}  // namespace

}  // namespace Framework
