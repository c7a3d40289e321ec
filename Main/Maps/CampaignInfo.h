#pragma once

#include "Main/Maps/MapInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GK3VTools {

// One map of a campaign as "CampaignInfo.xml" names it.
struct CCampaignMap {
    int32_t id = 0;
    int32_t nextMapId = -1;
    std::string name;
};

// A campaign: the contents of its "CampaignInfo.xml" ("Desc", "Map" with
// "ID", "NextMapID", "Name"; "Name") and the maps of its folder that the
// active keys allow.
struct CCampaignInfo {
    int32_t desc = 0;
    std::vector<CCampaignMap> maps;
    std::string name;
    CMapEntries mapList;

    static const QN::CFieldInfo* GetFieldTable();
    // Reads folder + "\CampaignInfo.xml" and lists the folder's maps (keys
    // not exact). False when the file cannot be read or no map is usable.
    bool Load(const std::string& folder, const std::vector<uint32_t>& keys);
};

}  // namespace GK3VTools
