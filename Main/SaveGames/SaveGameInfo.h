#pragma once

#include "Main/StartOptions.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GGL {
class IGLGameLogic;
}

namespace GK3VTools {

// What a saved game's "MapData.bin" holds, and the steps that load the rest
// of the save's folder into a new game.
class CSaveGameInfo {
public:
    // "MapData" (the map identity), "AdditionalInfo", "Key" (always written empty).
    static const QN::CFieldInfo* GetFieldTable();

    // The game logic loads its parts (the engine's first), then the computer
    // players theirs. False (logged) when the game logic could not load: the
    // game is then not to be played.
    bool LoadGameLogicParts(GGL::IGLGameLogic& logic) const;
    // "<folder>\Replay.rpl".
    std::string GetReplayPath() const;
    // Reads "SoundData.bin": the music that played (empty: none) and its volume.
    // False (logged) when it is missing or damaged.
    bool LoadRemainingParts(std::string& music, int32_t& volume) const;

    std::string folder;  // not saved
    CMapData mapData;
    std::string additionalInfo;
    std::vector<uint32_t> keys;
};

}  // namespace GK3VTools
