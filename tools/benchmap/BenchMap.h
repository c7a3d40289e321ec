#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QNTools {

// The eight-player benchmark map: 384 x 192 cells of gently waved grass cut
// into eight regions of 96 x 96 cells (four across, two down), one village a
// region. Each village holds 292 entities of the sample data: a headquarters,
// four residences, four farms, two stone masons, 60 serfs, 40 farmers, 20
// stone piles, 10 clay piles and 151 trees. Its four building sites are left
// to the caller (BenchSites), so that 300 entities a player live once they
// are placed.
struct CBenchMapEntity {
    std::string type;
    float x = 0.0f;
    float y = 0.0f;
    int32_t player = 0;
};

inline constexpr int32_t BenchPlayers = 8;
inline constexpr float BenchRegionSize = 9600.0f;

// The map's entities, village by village.
std::vector<CBenchMapEntity> BenchMapEntities();
// Where each village's four building sites go: residence, farm, residence, farm.
std::vector<CBenchMapEntity> BenchSites();

// Writes TerrainData.bin, MapVertexColors.bin, MapData.xml and Info.xml into
// the folder (made when missing); false with a message when a file fails.
bool WriteBenchMap(const std::string& folder, std::string& error);

}  // namespace QNTools
