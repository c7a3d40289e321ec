#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QN {
struct CFieldInfo;
}

namespace GK3VTools {

// The field table of a GUID: one string "Data".
const QN::CFieldInfo* GetGUIDFieldTable();

// What a map's "Info.xml" says about it.
struct CMapInfo {
    std::string nameKey;
    std::string descKey;
    std::string name;
    std::string desc;
    int32_t sizeX = 0;
    int32_t sizeY = 0;
    bool mpFlag = false;
    int32_t mpPlayerCount = 0;
    int32_t mpGameOptionFlagSet = 0;
    std::string miniMapTextureName;
    std::vector<uint32_t> keys;  // the add-ons the map needs
    std::string guid;

    // "NameKey", "DescKey", "Name", "Desc", "SizeX", "SizeY", "MPFlag",
    // "MPPlayerCount", "MPGameOptionFlagSet", "MiniMapTextureName", "Key", "GUID".
    static const QN::CFieldInfo* GetFieldTable();
};

// One map of a list: a folder with "Info.xml", or a packed map (".q7x"
// archive) whose files lie below "Maps\ExternalMap".
struct CMapEntry {
    CMapInfo info;
    bool packed = false;
    std::string name;         // the folder's name, or the archive's without extension
    std::string archivePath;  // the archive's path on disk when packed
};

using CMapEntries = std::vector<CMapEntry>;

}  // namespace GK3VTools
