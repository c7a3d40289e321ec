/*
 * Finds the playable maps and answers questions about them. BuildAll sets the active keys, then
 * fills the campaigns and the type lists; both go through AddMapsFromFolder, which reads an
 * entry's Info.xml and filters it by key. The queries work on the stored lists without touching
 * the file system again: a CMapData of type -1 is resolved through its campaign name, types 0 to 3
 * through m_lists. Returned map and campaign pointers lead into the stored vectors, so they must
 * not be kept across a BuildAll or LoadCampaigns.
 */
#include "Main/Maps/MapList.h"

#include "Main/Framework/NameChecks.h"
#include "core/Exception.h"
#include "core/FieldTable.h"
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "core/PathFunctions.h"
#include "core/QNArchiveFile.h"
#include "core/ReleasePtr.h"
#include "core/StreamOpenMode.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "core/XmlSerializer.h"
#include "platform/os/files/File.h"

#include <algorithm>
#include <memory>

namespace GK3VTools {

using QN::CFieldInfo;

namespace {

constexpr const char* TypeFolders[CMapList::TypeCount] = {"maps\\singleplayer", "maps\\development",
                                                          "maps\\multiplayer", "maps\\user"};
constexpr const char* PackedInfoPath = "Maps\\ExternalMap\\Info.xml";

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && Framework::StartsWithNoCase(a, b);
}

// More than 4 characters are required, so a file called just ".q7x" is refused and ReadEntry does
// not cut a name down to nothing.
bool HasPackedExtension(const std::string& name) {
    return name.size() > 4 && EqualNoCase(name.substr(name.size() - 4), ".q7x");
}

// Reads an XML document of `fileSystem` through a field table; false when it
// cannot be opened or is damaged (the XML reader logs what it found).
bool ReadXml(QN::IFileSystem& fileSystem, const std::string& path, void* data, const CFieldInfo* table) {
    // A failure can leave `data` partly filled; the callers then drop the struct.
    try {
        std::unique_ptr<QN::IStream> stream = fileSystem.OpenFile(path.c_str(), QN::OpenMode::ReadExisting);
        if (!stream)
            return false;
        QN::TReleasePtr<QN::IXmlSerializer> reader(QN::CXmlSerializer::Create(false));
        return reader->DeserializeStruct(stream.get(), data, table);
    } catch (const QN::CException&) {
        return false;
    }
}

// The entry for a map folder or packed map at `path`; false when it is neither or cannot be read.
bool ReadEntry(QN::IFileSystemMgr& files, const std::string& path, const std::string& entryName, CMapEntry& entry) {
    QN::SFileInfo info;
    char realPath[QN::RealPathSize] = {};
    files.GetFileInfo(info, path.c_str(), 0, realPath);
    if (info.isFolder) {
        entry.name = entryName;
        if (!ReadXml(files, path + "\\Info.xml", &entry.info, CMapInfo::GetFieldTable())) {
            QN::Log("Map list: \"%s\\Info.xml\" cannot be read; the map is left out.\n", path.c_str());
            return false;
        }
        return true;
    }
    // No log line here: ordinary files, such as the CampaignInfo.xml in a campaign's folder, are
    // listed along with the maps.
    if (!HasPackedExtension(entryName))
        return false;
    entry.packed = true;
    entry.name = entryName.substr(0, entryName.size() - 4);
    entry.archivePath = realPath[0] ? Files::ResolvePath(realPath) : std::string();
    if (entry.archivePath.empty()) {
        QN::Log("Map list: the packed map \"%s\" is not on disk; it is left out.\n", path.c_str());
        return false;
    }
    // The archive is opened on its own, not mounted in the manager, and is released when the block
    // ends. An exception and an unreadable Info.xml both fall through to the one log line below.
    try {
        std::unique_ptr<QN::CQNArchiveFile> archive = QN::CQNArchiveFile::Create();
        archive->Open(entry.archivePath.c_str());
        if (ReadXml(*archive, PackedInfoPath, &entry.info, CMapInfo::GetFieldTable()))
            return true;
    } catch (const QN::CException&) {
    }
    QN::Log("Map list: the packed map \"%s\" is damaged or has no \"%s\"; it is left out.\n", path.c_str(),
            PackedInfoPath);
    return false;
}

}  // namespace

const char* CMapList::GetTypeFolder(int type) {
    return type >= 0 && type < TypeCount ? TypeFolders[type] : nullptr;
}

bool CMapList::KeysPass(const std::vector<uint32_t>& mapKeys, const std::vector<uint32_t>& active, bool exact) {
    // The counts are compared, not the sets. With {2} active, a map without keys passes unless
    // `exact` is set, {2} passes either way and {3} fails either way; a map listing 2 twice fails
    // when exact. With nothing active, only maps without keys pass.
    if (exact && mapKeys.size() != active.size())
        return false;
    return std::all_of(mapKeys.begin(), mapKeys.end(), [&](uint32_t key) {
        return std::find(active.begin(), active.end(), key) != active.end();
    });
}

bool CMapList::AddMapsFromFolder(CMapEntries& list, const std::string& folder, const std::vector<uint32_t>& keys,
                                 bool exact) {
    QN::IFileSystemMgr* files = QN::CFileSystemMgr::Instance();
    // Without a manager nothing is added, and the answer still speaks of the whole list: entries
    // from an earlier call make it true.
    if (!files)
        return !list.empty();
    QN::FileNameSet names;
    files->FindFiles(names, folder.c_str(), 0);
    for (const std::string& name : names) {
        CMapEntry entry;
        // The keys come from the Info.xml, so the entry has to be read before they can be tested.
        if (ReadEntry(*files, folder + "\\" + name, name, entry) && KeysPass(entry.info.keys, keys, exact))
            list.push_back(std::move(entry));
    }
    return !list.empty();
}

void CMapList::BuildAll(int addOnNumber) {
    // Comes first because the campaigns and lists below are filtered by these keys. Add-on 2 gives
    // {2}; 0 or a negative number gives no key.
    m_activeKeys.clear();
    if (addOnNumber >= 1)
        m_activeKeys.push_back(static_cast<uint32_t>(addOnNumber));
    // LoadCampaigns and AddMapsFromFolder append, so a rebuild has to clear first or maps would
    // appear twice.
    m_campaigns.clear();
    LoadCampaigns(CampaignFolder, m_activeKeys);
    for (int type = 0; type < TypeCount; ++type) {
        m_lists[type].clear();
        // Type 0 is matched exactly: with add-on 2 a keyless single-player map is hidden, while a
        // keyless multiplayer map is listed.
        AddMapsFromFolder(m_lists[type], TypeFolders[type], m_activeKeys, type == 0);
    }
}

void CMapList::LoadCampaigns(const std::string& folder, const std::vector<uint32_t>& keys) {
    QN::IFileSystemMgr* files = QN::CFileSystemMgr::Instance();
    if (!files)
        return;
    QN::FileNameSet names;
    files->FindFiles(names, folder.c_str(), QN::IFileSystem::FindNoFiles);
    for (const std::string& name : names) {
        CCampaignInfo campaign;
        if (!campaign.Load(folder + "\\" + name, keys))
            continue;
        // Its name becomes the folder a game starts from.
        if (!Framework::IsSingleComponent(campaign.name)) {
            QN::Log("Map list: the campaign in \"%s\" has no usable name; it is left out.\n", name.c_str());
            continue;
        }
        m_campaigns.push_back(std::move(campaign));
    }
}

const CMapEntries* CMapList::GetListForType(const CMapData& map) const {
    if (map.mapType == -1) {
        const CCampaignInfo* campaign = FindCampaign(map.campaignName);
        return campaign ? &campaign->mapList : nullptr;
    }
    return map.mapType >= 0 && map.mapType < TypeCount ? &m_lists[map.mapType] : nullptr;
}

// A folder "Arena" and a packed "Arena.q7x" share the name "Arena"; the one listed first wins.
int CMapList::FindMap(const CMapEntries& list, const std::string& name) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (EqualNoCase(list[i].name, name))
            return static_cast<int>(i);
    }
    return -1;
}

const CMapEntry* CMapList::FindEntry(const CMapData& map) const {
    const CMapEntries* list = GetListForType(map);
    const int index = list ? FindMap(*list, map.mapName) : -1;
    return index >= 0 ? &(*list)[static_cast<size_t>(index)] : nullptr;
}

// Does not check that the map exists: a type gives its shared folder, a campaign its own. On false
// `folder` stays as it was.
bool CMapList::GetMapFolder(const CMapData& map, std::string& folder) const {
    if (map.mapType == -1)
        return GetCampaignFolder(map.campaignName, folder);
    if (map.mapType < 0 || map.mapType >= TypeCount)
        return false;
    folder = TypeFolders[map.mapType];
    return true;
}

bool CMapList::FindMapAnywhere(CMapData& map) const {
    std::string campaign;
    // Campaigns win over the type lists when both hold the name. This branch leaves the GUID as it
    // was, and the one below leaves the campaign name; on false nothing changes.
    if (FindCampaignOfMap(map.mapName, campaign)) {
        map.mapType = -1;
        map.campaignName = campaign;
        return true;
    }
    for (int type = 0; type < TypeCount; ++type) {
        const int index = FindMap(m_lists[type], map.mapName);
        if (index >= 0) {
            map.mapType = type;
            map.guid = m_lists[type][static_cast<size_t>(index)].info.guid;
            return true;
        }
    }
    return false;
}

void CMapList::UpdateGUIDFromList(CMapData& map) const {
    if (const CMapEntry* entry = FindEntry(map))
        map.guid = entry->info.guid;
}

const CCampaignInfo* CMapList::FindCampaign(const std::string& name) const {
    for (const CCampaignInfo& campaign : m_campaigns) {
        if (campaign.name == name)
            return &campaign;
    }
    return nullptr;
}

bool CMapList::FindCampaignOfMap(const std::string& mapName, std::string& campaign) const {
    for (const CCampaignInfo& info : m_campaigns) {
        if (FindMap(info.mapList, mapName) >= 0) {
            campaign = info.name;
            return true;
        }
    }
    return false;
}

bool CMapList::GetCampaignFolder(const std::string& campaign, std::string& folder) const {
    const CCampaignInfo* info = FindCampaign(campaign);
    if (!info)
        return false;
    // LoadCampaigns lets in only names that are a single path component, so the result stays one
    // level below the campaign folder.
    folder = "Maps\\Campaign\\" + info->name;
    return true;
}

const CFieldInfo* CCampaignInfo::GetFieldTable() {
    static const CFieldInfo map[] = {
        CFieldInfo::Member("ID", QN_FIELD_OFFSET(CCampaignMap, id), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("NextMapID", QN_FIELD_OFFSET(CCampaignMap, nextMapId), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Name", QN_FIELD_OFFSET(CCampaignMap, name), sizeof(std::string),
                           &QN::StdStringFieldHandler),
        CFieldInfo::End(),
    };
    // mapList has no row: Load fills it from the folder, not from the XML.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Desc", QN_FIELD_OFFSET(CCampaignInfo, desc), 4, &QN::IntFieldHandler),
        CFieldInfo::Embedded("Map", QN_FIELD_OFFSET(CCampaignInfo, maps), sizeof(CCampaignMap), map,
                             QN::GetVectorListHandler<CCampaignMap>()),
        CFieldInfo::Member("Name", QN_FIELD_OFFSET(CCampaignInfo, name), sizeof(std::string),
                           &QN::StdStringFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

bool CCampaignInfo::Load(const std::string& folder, const std::vector<uint32_t>& keys) {
    QN::IFileSystemMgr* files = QN::CFileSystemMgr::Instance();
    if (!files || !ReadXml(*files, folder + "\\CampaignInfo.xml", this, GetFieldTable()))
        return false;
    // `maps` from the XML and `mapList` from the folder are not compared with each other. A
    // campaign whose maps are all filtered out fails here, and LoadCampaigns then skips it.
    return CMapList::AddMapsFromFolder(mapList, folder, keys, false);
}

}  // namespace GK3VTools
