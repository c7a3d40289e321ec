#pragma once

#include "logic/interfaces/EffectDisplay.h"

#include <cstdint>

namespace ED {

// The logic view of a display-only effect that no logic effect drives (the
// weather): a type id and a record {start turn, duration, x, y}, cleared at
// construction. It has no player and no id.
class CEffectDisplay final : public EGL::IEffectDisplay {
public:
    explicit CEffectDisplay(uint32_t type) : m_type(type) {}

    uint32_t GetDisplayEffectType() const override { return m_type; }
    // {type, 0}.
    void GetDisplayTypeAndID(uint32_t& type, uint32_t& id) const override;
    void GetDisplayTimeAndPosition(uint32_t& startTurn, int32_t& duration, EGL::C2DVector& position) const override;
    int32_t GetDisplayPlayer() const override { return 0; }

    void SetTime(uint32_t startTurn, int32_t duration);
    void SetPosition(float x, float y);

private:
    uint32_t m_type;
    uint32_t m_startTurn = 0;
    int32_t m_duration = 0;
    EGL::C2DVector m_position;
};

}  // namespace ED
