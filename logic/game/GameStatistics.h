#pragma once

#include "core/Object.h"
#include "logic/game/GameStatisticsTimeLine.h"
#include "logic/game/ResourceStatistics.h"

#include <cstdint>
#include <vector>

namespace QN {
struct CFieldInfo;
}

namespace GGL {

// One player's statistics: kills and losses, goods mined and refined, the
// technologies researched and the buildings upgraded (with their time in
// seconds of game time), and sixteen time lines sampled every 601 turns by
// Tick. A record of player 0 (as the class factory makes it) never samples.
// The entity counts, the motivation, the goods and the turn are read through
// GetGameStatisticsServices().
class CGameStatistics : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x964BEA57;

    // The time lines in their saved order (the soldier line is sampled before the hero line).
    enum ETimeLine {
        UnitsKilledTimeLine, UnitsDiedTimeLine, BuildingsDestroyedTimeLine, BuildingsLostTimeLine,
        SerfTimeLine, WorkerTimeLine, LeaderTimeLine, HeroTimeLine, SoldierTimeLine, FarmTimeLine,
        ResidenceTimeLine, WorkplaceTimeLine, MilitaryBuildingTimeLine, VillageCenterTimeLine,
        BuildingTimeLine, MotivationTimeLine, TimeLineCount
    };
    struct STechnologyTime {
        uint32_t technologyType = 0;
        int32_t time = 0;  // turn / 10
    };
    struct SBuildingTime {
        uint32_t buildingType = 0;
        int32_t time = 0;  // turn / 10
    };

    explicit CGameStatistics(int32_t player = 0);
    CGameStatistics(const CGameStatistics&) = default;
    CGameStatistics& operator=(const CGameStatistics&) = default;
    uint32_t GetClassIdentifier() const override { return ClassId; }

    // The per-turn sampling of the time lines; nothing for player 0.
    void Tick();
    // Appends (id, current turn / 10).
    void AddResearchedTechnology(uint32_t technology);
    void AddUpgradedBuilding(uint32_t entityType);

    static const QN::CFieldInfo* GetFieldTable();

    int32_t playerId = 0;
    uint32_t numberOfUnitsKilled = 0;
    uint32_t numberOfUnitsDied = 0;
    uint32_t numberOfBuildingsDestroyed = 0;
    uint32_t numberOfBuildingsLost = 0;
    CResourceStatistics resourceStatistics;
    STimeLine timeLines[TimeLineCount];
    std::vector<STechnologyTime> researchedTechnologies;
    std::vector<SBuildingTime> upgradedBuildings;
};

}  // namespace GGL
