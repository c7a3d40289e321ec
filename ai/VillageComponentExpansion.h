#pragma once

#include "ai/AgentResearch.h"
#include "ai/AgentSearch.h"
#include "ai/AgentUpgrade.h"
#include "ai/Vector.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace QN {
class IFormatter;
}

namespace GAI {

class CVillage;

// The village's three queues: constructions (a building placed near a
// point, one site at a time), upgrades and research. Only the front
// construction and the front research request work.
class CVillageComponentExpansion {
public:
    static constexpr float DefaultEnemyFreeRadius = 50.0f;

    explicit CVillageComponentExpansion(CVillage& village) : m_village(village) {}

    void Update();

    // A position with a negative x means near the last construction site.
    void AddConstruction(uint32_t type, const CVector& position, int32_t upgradeLevels);
    void AddUpgrade(uint32_t type, const CVector& position, int32_t levels);
    // Kind 1 upgrades a random building of type value1, kind 2 researches
    // technology value1 in a random building of upgrade category value2.
    void AddResearch(uint32_t kind, uint32_t value1, uint32_t value2, float probability);
    void ClearConstructionQueue();
    void ClearUpgradeQueue();
    void ClearResearchQueue();
    void ClearQueues();
    bool HasConstructions() const { return !m_constructions.empty(); }
    // The first upgrade agent that last found the building; null when none.
    const CAgentUpgrade* FindUpgradeAgent(uint32_t buildingId) const;
    void SetRadiusLimit(int32_t cells) { m_radiusLimit = static_cast<float>(cells); }

    const std::deque<CAgentSearch>& GetConstructions() const { return m_constructions; }
    const std::vector<CAgentUpgrade>& GetUpgrades() const { return m_upgrades; }
    const std::deque<CAgentResearch>& GetResearch() const { return m_research; }
    uint32_t GetPendingSite() const { return m_pendingSite; }
    const CVector& GetLastConstruction() const { return m_lastConstruction; }

    // Block "GAIVillageComponentExpansionTag"; the enemy-free radius is not
    // saved. Counts beyond the agents present and any damaged agent fail the load.
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    void StartNextConstruction();

    CVillage& m_village;
    std::deque<CAgentSearch> m_constructions;
    std::vector<CAgentUpgrade> m_upgrades;
    std::deque<CAgentResearch> m_research;
    CVector m_lastConstruction;
    float m_enemyFreeRadius = DefaultEnemyFreeRadius;
    uint32_t m_pendingSite = 0;
    float m_radiusLimit = 0.0f;  // cells; 0: none
};

}  // namespace GAI
