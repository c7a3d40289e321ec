/*
 * Keeps a state number with an optional time limit in game time. Set stores a negative duration,
 * which IsTimeUp takes as already over, while SetFor stamps the current game time for IsTimeUp to
 * measure from.
 */
#include "ai/State.h"

#include "ai/LogicQueries.h"
#include "ai/SaveTags.h"
#include "core/Formatter.h"

namespace GAI {

void CState::Reset() {
    Set(0);
}

int32_t CState::Set(int32_t state) {
    m_state = state;
    m_entered = 0.0f;
    m_duration = -1.0f;
    return m_state;
}

int32_t CState::SetFor(int32_t state, float duration) {
    m_state = state;
    m_entered = GetGameTime();
    m_duration = duration;
    return m_state;
}

bool CState::IsTimeUp() const {
    // The limit itself still belongs to the state: entered at 10 for 5 seconds, it is not over at
    // 15 but is just after.
    return m_duration < 0.0f || GetGameTime() - m_entered > m_duration;
}

void CState::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(StateTag);
    formatter.WriteInt32(m_state);
    formatter.WriteFloat32(m_entered);
    formatter.WriteFloat32(m_duration);
    formatter.WriteBlockEnd(StateTag);
}

void CState::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(StateTag, QN::IFormatter::DescriptorVersion);
    m_state = formatter.ReadInt32();
    m_entered = formatter.ReadFloat32();
    m_duration = formatter.ReadFloat32();
    formatter.ReadBlockEnd(StateTag);
}

}  // namespace GAI
