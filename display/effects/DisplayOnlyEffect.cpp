/*
 * Keeps the type, start turn, duration and position of an effect and hands them out through the
 * logic's effect interface, with SetTime and SetPosition replacing the stored values as they are
 * given.
 */
#include "display/effects/DisplayOnlyEffect.h"

namespace ED {

void CEffectDisplay::GetDisplayTypeAndID(uint32_t& type, uint32_t& id) const {
    type = m_type;
    id = 0;
}

void CEffectDisplay::GetDisplayTimeAndPosition(uint32_t& startTurn, int32_t& duration,
                                               EGL::C2DVector& position) const {
    startTurn = m_startTurn;
    duration = m_duration;
    position = m_position;
}

void CEffectDisplay::SetTime(uint32_t startTurn, int32_t duration) {
    m_startTurn = startTurn;
    m_duration = duration;
}

void CEffectDisplay::SetPosition(float x, float y) {
    m_position.x = x;
    m_position.y = y;
}

}  // namespace ED
