#pragma once

#include <cstdint>

// The seventeen goods. Seven of them come refined (odd ids 1-13) and raw
// (the next id); wherever a refined good is asked for, its raw form counts too.
namespace GGL {

enum EGoodType : int32_t {
    GoodNone = 0,
    GoodGold = 1,
    GoodGoldRaw = 2,
    GoodSilver = 3,
    GoodSilverRaw = 4,
    GoodStone = 5,
    GoodStoneRaw = 6,
    GoodIron = 7,
    GoodIronRaw = 8,
    GoodSulfur = 9,
    GoodSulfurRaw = 10,
    GoodClay = 11,
    GoodClayRaw = 12,
    GoodWood = 13,
    GoodWoodRaw = 14,
    GoodWeatherEnergy = 15,
    GoodKnowledge = 16,
    GoodFaith = 17,
};

inline constexpr int32_t FirstGood = 1;
inline constexpr int32_t LastGood = 17;

inline constexpr bool IsGood(int32_t good) {
    return good >= FirstGood && good <= LastGood;
}

// The raw form of a refined good (odd id 1-13): id + 1; 0 for every other id.
inline constexpr int32_t GetRawResourceType(int32_t good) {
    return good >= 1 && good <= 13 && good % 2 == 1 ? good + 1 : 0;
}

// The refined form of a raw good (even id 2-14): id - 1; 0 for every other id.
inline constexpr int32_t GetRefinedResourceType(int32_t good) {
    return good >= 2 && good <= 14 && good % 2 == 0 ? good - 1 : 0;
}

// "Gold" ... "Faith"; null outside 1-17.
const char* GetGoodName(int32_t good);

}  // namespace GGL
