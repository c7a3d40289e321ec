/*
 * Lays out the benchmark map from fixed numbers and writes it as terrain and XML files. Each
 * player gets a square region, and the same village is placed in it by adding offsets to the
 * region's corner, so the villages differ only in position and owner. The building sites use the
 * same regions but are returned separately and do not go into the map file. No randomness is
 * involved, so repeated runs place the same entities in the same order.
 */
#include "tools/benchmap/BenchMap.h"

#include "tools/terrain/TerrainDescription.h"
#include "tools/terrain/TerrainWriter.h"

#include <filesystem>
#include <fstream>

namespace QNTools {

namespace {

// Together with the eight players this gives two rows of regions; the map sizes written further
// down as literals have to match it.
constexpr int32_t RegionsAcross = 4;

struct CRegion {
    int32_t player = 0;
    float x0 = 0.0f;
    float y0 = 0.0f;

    // Entities that are not owned get player 0, whatever the region's player.
    void Add(std::vector<CBenchMapEntity>& out, const char* type, float x, float y, bool owned) const {
        out.push_back({type, x0 + x, y0 + y, owned ? player : 0});
    }
    // `count` entities in rows of `perRow` from (x, y), `step` apart.
    void Grid(std::vector<CBenchMapEntity>& out, const char* type, int32_t count, int32_t perRow, float x, float y,
              float stepX, float stepY, bool owned) const {
        // Fills row by row. The 60 serfs at ten a row end with i = 59, column 9 and row 5, which
        // is 900 and 500 from the start. With `perRow` 1 the column is always 0, so only `stepY`
        // counts; 0 would divide by zero.
        for (int32_t i = 0; i < count; ++i)
            Add(out, type, x + static_cast<float>(i % perRow) * stepX, y + static_cast<float>(i / perRow) * stepY,
                owned);
    }
};

CRegion RegionOf(int32_t player) {
    // Players count from 1, regions from 0. Player 6 has index 5, so column 1 and row 1, with its
    // corner at (9600, 9600).
    const int32_t index = player - 1;
    return {player, static_cast<float>(index % RegionsAcross) * BenchRegionSize,
            static_cast<float>(index / RegionsAcross) * BenchRegionSize};
}

// A village in offsets from its region's corner: buildings in two rows of
// five around the headquarters, serfs south of them, farmers west, stone
// along the western edge, clay along the eastern one and a wood in the north-east.
void AddVillage(const CRegion& region, std::vector<CBenchMapEntity>& out) {
    region.Add(out, "PB_Headquarters", 4800.0f, 4800.0f, true);
    const char* const buildings[] = {"PB_Residence1", "PB_Farm1",      "PB_Residence1", "PB_Farm1", "PB_StoneMason1",
                                     "PB_Residence1", "PB_Farm1",      "PB_Residence1", "PB_Farm1", "PB_StoneMason1"};
    // The first five go in the row at y 2800, the others at 6800, leaving the headquarters at 4800
    // between them. Index 7 is column 2, at x 4800.
    for (int32_t i = 0; i < 10; ++i)
        region.Add(out, buildings[i], 1600.0f + static_cast<float>(i % 5) * 1600.0f, i < 5 ? 2800.0f : 6800.0f, true);
    region.Grid(out, "PU_Serf", 60, 10, 4300.0f, 1000.0f, 100.0f, 100.0f, true);
    region.Grid(out, "PU_Farmer", 40, 10, 1500.0f, 5600.0f, 100.0f, 100.0f, true);
    region.Grid(out, "XD_StonePile1", 20, 1, 600.0f, 1000.0f, 0.0f, 350.0f, false);
    region.Grid(out, "XD_ClayPile1", 10, 1, 9000.0f, 1000.0f, 0.0f, 400.0f, false);
    // 151 trees make nine full rows of 16 and a tenth of 7. The furthest reach x 9350 and y 9400,
    // just inside the region's 9600.
    region.Grid(out, "XD_Tree", 151, 16, 5600.0f, 7600.0f, 250.0f, 200.0f, false);
}

// Positions are cut to whole numbers, which loses nothing with the offsets used here. Type names
// go in unescaped, so they must not contain XML markup characters. The player count is a literal
// that has to follow BenchPlayers.
std::string MapDataXml(const std::vector<CBenchMapEntity>& entities) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n"
                      "    <MapProps classname=\"EGL::CMapProps\"><NumberOfPlayer>8</NumberOfPlayer></MapProps>\n"
                      "    <Entities>\n";
    for (const CBenchMapEntity& entity : entities) {
        xml += "        <Entity classname=\"EGL::CGLEEntityCreator\"><Type>" + entity.type +
               "</Type><Position><X>" + std::to_string(static_cast<int32_t>(entity.x)) + "</X><Y>" +
               std::to_string(static_cast<int32_t>(entity.y)) + "</Y></Position><PlayerID>" +
               std::to_string(entity.player) + "</PlayerID></Entity>\n";
    }
    return xml + "    </Entities>\n</root>\n";
}

// 384 by 192 cells cover four by two regions of 9600 units, so a cell is 100 units wide. A change
// to the region size or count must be carried over here and to the terrain text.
const char* const InfoXml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n"
                            "    <Name>BenchEight</Name>\n"
                            "    <Desc>Eight villages of 300 entities each, for measuring logic turns.</Desc>\n"
                            "    <SizeX>384</SizeX>\n    <SizeY>192</SizeY>\n"
                            "    <MPFlag>true</MPFlag>\n    <MPPlayerCount>8</MPPlayerCount>\n</root>\n";

// One test at the end covers opening, writing and flushing, because a stream that has failed stays
// failed.
bool WriteText(const std::filesystem::path& path, const std::string& text, std::string& error) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    if (file.flush())
        return true;
    error = "cannot write " + path.string();
    return false;
}

}  // namespace

std::vector<CBenchMapEntity> BenchMapEntities() {
    std::vector<CBenchMapEntity> entities;
    for (int32_t player = 1; player <= BenchPlayers; ++player)
        AddVillage(RegionOf(player), entities);
    return entities;
}

std::vector<CBenchMapEntity> BenchSites() {
    std::vector<CBenchMapEntity> sites;
    for (int32_t player = 1; player <= BenchPlayers; ++player) {
        const CRegion region = RegionOf(player);
        // The sites stand at x 1400, 2500, 3600 and 4700, north of the upper building row and west
        // of the wood, which starts at 5600.
        for (int32_t k = 0; k < 4; ++k)
            region.Add(sites, k % 2 == 0 ? "PB_Residence1" : "PB_Farm1", 1400.0f + static_cast<float>(k) * 1100.0f,
                       8600.0f, true);
    }
    return sites;
}

bool WriteBenchMap(const std::string& folder, std::string& error) {
    CTerrainDescription terrain;
    // The size is one more than the 384 by 192 cells each way, as a grid of points has one more
    // point than cells. The text is parsed before the folder is made, so a failure here leaves
    // nothing on disk.
    if (!ParseTerrainDescription("size 385 193\nheight 2000\nwave 40 64\ncolour 0 0 384 192 96 140 72\n", "", terrain,
                                 error))
        return false;
    std::error_code ignored;
    // The result is ignored because a folder that could not be made shows up as a failed file
    // write just after.
    std::filesystem::create_directories(folder, ignored);
    if (!WriteTerrainFiles(terrain, folder, error))
        return false;
    const std::filesystem::path root(folder);
    // Stops at the first file that fails; files written before it stay in the folder.
    return WriteText(root / "MapData.xml", MapDataXml(BenchMapEntities()), error) &&
           WriteText(root / "Info.xml", InfoXml, error);
}

}  // namespace QNTools
