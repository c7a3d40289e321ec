#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace GGL {

class CGameStatistics;

// One player's line of the result screen.
struct SGameResultPlayer {
    SGameResultPlayer();
    ~SGameResultPlayer();
    SGameResultPlayer(const SGameResultPlayer&) = delete;
    SGameResultPlayer& operator=(const SGameResultPlayer&) = delete;

    bool present = false;
    bool human = false;
    uint32_t colorR = 255;
    uint32_t colorG = 255;
    uint32_t colorB = 255;
    std::string name;
    std::string nameKey;
    int32_t scores[6] = {};
    std::unique_ptr<CGameStatistics> statistics;
};

// The process-wide snapshot of the players' names, colours, scores and
// statistics that the result screen reads after the game logic has gone.
// It changes only through Collect and Clear; releasing the game logic leaves
// it as it is. Game thread only.
class CGameResult {
public:
    static constexpr int MaxPlayer = 8;
    static constexpr int ScoreKinds = 6;

    // Clears, then fills the entry of every present player of the current
    // game logic in id order (scores from "GameCallback_GetPlayerScore" for
    // the kinds 0-5) and marks the snapshot valid.
    static void Collect();
    // Empties the entries that are present (colour 255, 255, 255) and marks
    // the snapshot invalid.
    static void Clear();
    static const CGameResult& Get();

    uint32_t valid = 0;
    SGameResultPlayer players[MaxPlayer + 1];  // index 0 unused
};

// "GameCallback_GetPlayerScore"(player, kind) in the second script state: its
// integer answer, 0 without a script state, such a function or a number.
int32_t CallGetPlayerScore(int32_t player, int32_t kind);

}  // namespace GGL
