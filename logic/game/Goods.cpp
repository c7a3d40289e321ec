#include "logic/game/Goods.h"

namespace GGL {

const char* GetGoodName(int32_t good) {
    static const char* const names[LastGood + 1] = {
        nullptr,     "Gold",      "GoldRaw", "Silver",        "SilverRaw", "Stone",
        "StoneRaw",  "Iron",      "IronRaw", "Sulfur",        "SulfurRaw", "Clay",
        "ClayRaw",   "Wood",      "WoodRaw", "WeatherEnergy", "Knowledge", "Faith",
    };
    return IsGood(good) ? names[good] : nullptr;
}

}  // namespace GGL
