#pragma once

#include "ai/Agent.h"
#include "ai/Timer.h"

#include <cstdint>

namespace GAI {

// Every 3 s, with a probability, upgrades a random building of a type
// (kind 1) or researches a technology in a random building of an upgrade
// category (kind 2).
class CAgentResearch final : public CAgent {
public:
    enum EKind : uint32_t { KindNone = 0, KindUpgrade = 1, KindResearch = 2 };
    static constexpr float Interval = 3.0f;

    void Init(uint32_t playerId, uint32_t kind, uint32_t value1, uint32_t value2, float probability);

    void Cancel() override;
    // False once kind 1 tried an upgradable building or kind 2 started its research.
    bool Step() override;
    bool IsValid() const override { return m_kind != KindNone; }
    void Reset() override;

    // Block "GAIAgentResearchTag". A kind beyond 2 or a probability or timer
    // that is not finite fails the load.
    void Save(QN::IFormatter& formatter) const override;
    void Load(QN::IFormatter& formatter) override;

    uint32_t GetKind() const { return m_kind; }
    uint32_t GetValue1() const { return m_value1; }
    uint32_t GetValue2() const { return m_value2; }
    float GetProbability() const { return m_probability; }

private:
    bool StepUpgrade();
    bool StepResearch();

    CTimer m_timer{Interval};
    float m_probability = 0.0f;
    uint32_t m_playerId = 0;
    uint32_t m_kind = KindNone;
    uint32_t m_value1 = 0;  // building type (kind 1) or technology (kind 2)
    uint32_t m_value2 = 0;  // upgrade category (kind 2)
};

}  // namespace GAI
