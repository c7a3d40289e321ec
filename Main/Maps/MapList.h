#pragma once

#include "Main/Maps/CampaignInfo.h"
#include "Main/Maps/MapInfo.h"
#include "Main/StartOptions.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GK3VTools {

// The maps the installation can play: the four map folders, one list per
// map type (0 single player, 1 development, 2 multiplayer, 3 user), and the
// campaigns below "Data\Maps\Campaign". Only maps and campaigns whose keys
// are all active are listed; single-player maps need exactly the active keys.
// Lists keep the file-system manager's listing order. A map or campaign that
// cannot be read is left out with a log line. Names from the data that would
// become paths are single path components.
class CMapList {
public:
    static constexpr int TypeCount = 4;
    static constexpr const char* CampaignFolder = "Data\\Maps\\Campaign";

    // The folder of map type 0..3, e.g. "maps\singleplayer".
    static const char* GetTypeFolder(int type);

    // Lists everything anew for an add-on number (0 for none).
    void BuildAll(int addOnNumber);
    void LoadCampaigns(const std::string& folder, const std::vector<uint32_t>& keys);
    // Appends the usable maps of a folder; true when the list is not empty afterwards.
    static bool AddMapsFromFolder(CMapEntries& list, const std::string& folder, const std::vector<uint32_t>& keys,
                                  bool exact);
    // Whether a map's keys pass: all active, and with `exact` as many as active.
    static bool KeysPass(const std::vector<uint32_t>& mapKeys, const std::vector<uint32_t>& active, bool exact);

    // The list of the identity's type (a campaign's list for -1); null when none.
    const CMapEntries* GetListForType(const CMapData& map) const;
    // The index of the first entry of that name (case ignored), or -1.
    static int FindMap(const CMapEntries& list, const std::string& name);
    // The folder of the identity's type; false for an unknown campaign or type.
    bool GetMapFolder(const CMapData& map, std::string& folder) const;
    // Finds the name in the campaigns, then in the lists 0..3, and sets the
    // identity's type (and campaign, or GUID) from where it was found.
    bool FindMapAnywhere(CMapData& map) const;
    // Copies the listed map's GUID into the identity when the list holds it.
    void UpdateGUIDFromList(CMapData& map) const;
    // The listed entry of the identity, or null.
    const CMapEntry* FindEntry(const CMapData& map) const;

    // The first campaign of that "Name" (case counts), or null.
    const CCampaignInfo* FindCampaign(const std::string& name) const;
    // The first campaign holding the map (case ignored); false when none.
    bool FindCampaignOfMap(const std::string& mapName, std::string& campaign) const;
    // "Maps\Campaign\" + the campaign's "Name"; false when it is unknown.
    bool GetCampaignFolder(const std::string& campaign, std::string& folder) const;

    const std::vector<CCampaignInfo>& GetCampaigns() const { return m_campaigns; }
    const CMapEntries& GetList(int type) const { return m_lists[type]; }
    const std::vector<uint32_t>& GetActiveKeys() const { return m_activeKeys; }

private:
    std::vector<CCampaignInfo> m_campaigns;
    CMapEntries m_lists[TypeCount];
    std::vector<uint32_t> m_activeKeys;
};

}  // namespace GK3VTools
