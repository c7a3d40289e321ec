// "Framework" functions that answer what a map's information says: its
// preview texture, its name and description, its multiplayer values.
#include <string>

#include "Main/Framework/Main.h"
#include "Main/Maps/MapList.h"
#include "Main/Services/FrameworkScriptTables.h"
#include "core/PlatformUtils.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

namespace Framework {
namespace {

// The entry of (name, type, campaign) at arguments 1..3; null when absent.
const GK3VTools::CMapEntry* FindMapEntry(EScr::CLuaState* L) {
    CMain* main = CMain::GetInstance();
    const char* name = EScr::LuaGetString(L, 1);
    const GK3VTools::CMapList* lists = main != nullptr ? main->GetFrameworkParts()->GetMapLists() : nullptr;
    const GK3VTools::CMapEntries* list = SelectMapList(lists, EScr::LuaGetInt(L, 2), EScr::LuaGetString(L, 3));
    if (list == nullptr || name == nullptr) {
        return nullptr;
    }
    const int index = GK3VTools::CMapList::FindMap(*list, name);
    return index >= 0 ? &(*list)[static_cast<size_t>(index)] : nullptr;
}

int GetMapPreviewMapTextureName(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    const GK3VTools::CMapEntry* entry = FindMapEntry(L);
    // A packed map's preview lies in its archive; the GUI loads it under this name.
    const char* packedPreview = "data\\graphics\\Textures\\GUI\\MapPics\\externalmap";
    const std::string name =
        entry == nullptr ? std::string() : entry->packed ? packedPreview : entry->info.miniMapTextureName;
    EScr::LuaPushString(L, name.c_str());
    return 1;
}

int GetMapNameAndDescription(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    const GK3VTools::CMapEntry* entry = FindMapEntry(L);
    std::string name;
    std::string description;
    // Without the GUI's text tables a name key gives no text.
    if (entry != nullptr && !entry->info.name.empty()) {
        name = entry->info.name;
        description = entry->info.desc;
    }
    EScr::LuaPushString(L, name.c_str());
    EScr::LuaPushString(L, description.c_str());
    return 2;
}

int GetMapMultiplayerInformation(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    const GK3VTools::CMapEntry* entry = FindMapEntry(L);
    if (entry == nullptr) {
        EScr::LuaPushInt(L, 0);
        EScr::LuaPushInt(L, 0);
        EScr::LuaPushInt(L, 0);
        return 3;
    }
    EScr::LuaPushInt(L, entry->info.mpFlag ? 1 : 0);
    EScr::LuaPushInt(L, entry->info.mpPlayerCount);
    EScr::LuaPushInt(L, entry->info.mpGameOptionFlagSet);
    if (entry->info.guid.empty()) {
        return 3;
    }
    EScr::LuaPushString(L, entry->info.guid.c_str());
    return 4;
}

EScr::CLuaFunctionEntry s_mapInfo[] = {
    {FrameworkTableList(), "Framework", "GetMapPreviewMapTextureName", &GetMapPreviewMapTextureName,
     "A map's preview texture (name, type, campaign)."},
    {FrameworkTableList(), "Framework", "GetMapNameAndDescription", &GetMapNameAndDescription,
     "A map's name and description (name, type, campaign)."},
    {FrameworkTableList(), "Framework", "GetMapMultiplayerInformation", &GetMapMultiplayerInformation,
     "A map's multiplayer flag, players, option flags and GUID."},
};

}  // namespace
}  // namespace Framework
