#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace GGL {

// A copy of one player's statistics as the statistics window draws them: the
// time lines, each good's stock time line and the technologies researched.
struct SGUIStatistics {
    // The time lines in the order of the game's statistics record.
    enum ETimeLine {
        UnitsKilledTimeLine, UnitsDiedTimeLine, BuildingsDestroyedTimeLine, BuildingsLostTimeLine,
        SerfTimeLine, WorkerTimeLine, LeaderTimeLine, HeroTimeLine, SoldierTimeLine, FarmTimeLine,
        ResidenceTimeLine, WorkplaceTimeLine, MilitaryBuildingTimeLine, VillageCenterTimeLine,
        BuildingTimeLine, MotivationTimeLine, TimeLineCount
    };
    struct STechnologyTime {
        uint32_t technologyType = 0;
        int32_t time = 0;  // seconds of game time
    };
    // Keyed by the refined good, as the record keeps it.
    struct SGoodTimeLine {
        int32_t good = 0;
        std::vector<uint32_t> amounts;
    };

    // The stock time line of a refined good; empty when the record has none.
    const std::vector<uint32_t>& GoodTimeLine(int32_t good) const {
        static const std::vector<uint32_t> none;
        for (const SGoodTimeLine& line : goodTimeLines)
            if (line.good == good)
                return line.amounts;
        return none;
    }

    std::vector<uint32_t> timeLines[TimeLineCount];
    std::vector<SGoodTimeLine> goodTimeLines;
    std::vector<STechnologyTime> researchedTechnologies;
};

// A player's statistics in the running game with the player's colour.
struct SGUIPlayerStatistics {
    int32_t colorR = 255;
    int32_t colorG = 255;
    int32_t colorB = 255;
    SGUIStatistics statistics;
};

// A copy of one player's line of the result screen.
struct SGUIGameResultPlayer {
    static constexpr int ScoreKinds = 6;

    uint32_t colorR = 255;
    uint32_t colorG = 255;
    uint32_t colorB = 255;
    std::string name;
    std::string nameKey;
    int32_t scores[ScoreKinds] = {};
    bool hasStatistics = false;
    SGUIStatistics statistics;
};

// The players the result screen holds: 1 to this.
inline constexpr int GameResultMaxPlayer = 8;

// The result screen's line of player 1-8, which outlives the game logic;
// false, the record left alone, for another player or one not present.
bool GetGameResultPlayer(int32_t player, SGUIGameResultPlayer& out);

// The running game's score of the kind 0-5 for the player, as the map's
// script gives it ("GameCallback_GetPlayerScore"); 0 without an answer.
int32_t GetPlayerScore(int32_t player, int32_t kind);

}  // namespace GGL
