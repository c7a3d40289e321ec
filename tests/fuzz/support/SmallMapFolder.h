#pragma once

// A small user map folder as the game reads one: "MapData.xml" with trees
// and walkers of CSmallWorldTypes, "Info.xml", "TerrainData.bin" and
// "MapScript.lua", written by our writers. The MapFolder harness replaces
// one file at a time; its seeds are these files and two hostile map data.
// Header only, so that only the users of the map lists and the terrain
// writer link them.
#include "Main/Maps/MapInfo.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "core/XmlSerializer.h"
#include "support/FuzzSupport.h"
#include "tools/terrain/TerrainDescription.h"
#include "tools/terrain/TerrainWriter.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace QnFuzz {

// The files of the folder, in the order the first input byte picks them.
inline const char* const MapFolderFiles[] = {"MapData.xml", "Info.xml", "TerrainData.bin", "MapScript.lua"};
inline constexpr int MapFolderFileCount = 4;

inline std::string SmallMapDataXml(int entities) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n"
                      "<MapProps classname=\"EGL::CMapProps\"><NumberOfPlayer>2</NumberOfPlayer></MapProps>\n"
                      "<Entities>\n";
    for (int i = 0; i < entities; ++i) {
        const bool walker = i % 2 == 1;
        xml += std::string("<Entity classname=\"EGL::CGLEEntityCreator\"><Type>") + (walker ? "Walker" : "Tree") +
               "</Type><Position><X>" + std::to_string(400 + (i % 4) * 700) + "</X><Y>" +
               std::to_string(400 + (i / 4) * 700) + "</Y></Position><PlayerID>" + std::to_string(walker ? 1 + i % 2 : 0) +
               "</PlayerID></Entity>\n";
    }
    return xml + "</Entities>\n</root>\n";
}

inline std::string SmallMapInfoXml() {
    GK3VTools::CMapInfo info;
    info.name = "Small";
    info.sizeX = 33;
    info.sizeY = 33;
    info.mpPlayerCount = 2;
    info.guid = "small-map-folder";
    QN::CMemoryStream stream;
    QN::TReleasePtr<QN::IXmlSerializer> writer(QN::CXmlSerializer::Create(false));
    writer->SerializeStruct(&stream, &info, GK3VTools::CMapInfo::GetFieldTable(), "root");
    return Contents(stream);
}

// A 33 x 33 node terrain with a hill and a pond, one "EGL_Loader" block.
inline std::string SmallTerrainData() {
    QNTools::CTerrainDescription description;
    std::string error;
    if (!QNTools::ParseTerrainDescription("size 33 33\nheight 2000\nhill 16 16 6 400\nwater 2 2 8 8 2300 1\n", "",
                                          description, error))
        return std::string();
    const QNTools::CTerrainGrids grids = QNTools::MakeTerrainGrids(description);
    QN::CMemoryStream stream;
    QNTools::WriteTerrainData(stream, *grids.hiRes, *grids.lowRes, false);
    return Contents(stream);
}

inline const char* SmallMapScript() {
    return "seconds = 0\nfunction Second() seconds = seconds + 1 end\n"
           "Trigger.RequestTrigger(0x20005, nil, 'Second', 1)\n";
}

// The files of the folder by name, as the writers make them.
inline std::vector<std::pair<std::string, std::string>> SmallMapFolderFiles() {
    return {{MapFolderFiles[0], SmallMapDataXml(8)},
            {MapFolderFiles[1], SmallMapInfoXml()},
            {MapFolderFiles[2], SmallTerrainData()},
            {MapFolderFiles[3], SmallMapScript()}};
}

// Writes the folder; false when a file could not be made.
inline bool WriteSmallMapFolder(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : SmallMapFolderFiles()) {
        if (bytes.empty())
            return false;
        std::ofstream(folder / name, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    return true;
}

}  // namespace QnFuzz
