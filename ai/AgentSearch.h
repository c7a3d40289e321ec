#pragma once

#include "ai/Agent.h"
#include "ai/Timer.h"
#include "ai/Vector.h"

#include <cstdint>

namespace GAI {

// Finds a cell for a building by a spiral around a centre: rings of 10, 15,
// 20... candidates turning counter-clockwise, each ring 5 cells further out,
// until the radius limit ends a pass and the next starts near the centre.
class CAgentSearch final : public CAgent {
public:
    static constexpr float Interval = 0.0125f;
    static constexpr float FirstRing = 10.0f;
    static constexpr float RingGrowth = 5.0f;
    static constexpr float RingDistance = 5.0f;
    static constexpr float StartRadius = 4.0f;
    static constexpr float PassRestart = -10.0f;

    // The search starts `delay` seconds after the first Step.
    void Init(uint32_t type, const CVector& centre, int32_t upgradeLevels, float delay);
    // Starts over around the position.
    void SetCenter(const CVector& position);
    // 0: the map's extent.
    void SetRadiusLimit(int32_t cells) { m_radiusLimit = cells; }
    // Back in the queue after a pass without a site.
    void ResetPasses() { m_passes = 0; }

    void Cancel() override { m_type = 0; }
    // True when the cursor holds a new candidate cell.
    bool Step() override;
    bool IsValid() const override { return m_type != 0; }
    void Reset() override;

    // Block "GAIAgentSearchTag". A value that is not finite, fewer than 10
    // candidates per ring, a negative radius limit or a cell beyond any map
    // fails the load.
    void Save(QN::IFormatter& formatter) const override;
    void Load(QN::IFormatter& formatter) override;

    const CVector& GetCursor() const { return m_cursor; }
    const CVector& GetCentre() const { return m_centre; }
    uint32_t GetType() const { return m_type; }
    int32_t GetUpgradeLevels() const { return m_upgradeLevels; }
    int32_t GetPasses() const { return m_passes; }
    int32_t GetRadiusLimit() const { return m_radiusLimit; }
    float GetPerRing() const { return m_perRing; }
    float GetSteps() const { return m_steps; }

private:
    void NextRing();
    void Turn();

    CTimer m_timer{Interval};
    CVector m_cursor;
    CVector m_centre;
    float m_steps = 0.0f;
    float m_perRing = FirstRing;
    uint32_t m_type = 0;  // 0: no goal
    bool m_first = true;  // the next Step keeps the cursor
    int32_t m_upgradeLevels = 0;
    int32_t m_passes = 0;
    int32_t m_radiusLimit = 0;
    bool m_delayPending = true;  // m_startTime still holds the delay
    float m_startTime = 0.0f;
};

}  // namespace GAI
