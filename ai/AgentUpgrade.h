#pragma once

#include "ai/Agent.h"
#include "ai/Vector.h"

#include <cstdint>

namespace GAI {

// Raises the player's building near a cell to an upgrade level. It follows
// the building when an upgrade replaces it by the next type.
class CAgentUpgrade final : public CAgent {
public:
    void Init(uint32_t playerId, uint32_t type, const CVector& position, int32_t levels);

    void Cancel() override { m_levels = -1; }
    // True while waiting for the building (under construction or being
    // upgraded); false once it is at the level, gone, or its upgrade was refused.
    bool Step() override;
    bool IsValid() const override { return m_levels != -1; }
    void Reset() override;

    // Block "GAIAgentUpgradeTag"; the building is found again by the next Step.
    void Save(QN::IFormatter& formatter) const override;
    void Load(QN::IFormatter& formatter) override;

    uint32_t GetBuildingId() const { return m_buildingId; }
    uint32_t GetType() const { return m_type; }
    int32_t GetLevels() const { return m_levels; }
    const CVector& GetPosition() const { return m_position; }

private:
    uint32_t m_buildingId = 0;
    int32_t m_levels = -1;  // -1: no goal
    uint32_t m_type = 0;
    uint32_t m_playerId = 0;
    CVector m_position;
};

}  // namespace GAI
