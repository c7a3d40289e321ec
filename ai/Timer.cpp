/*
 * Spaces out repeated work by game time. IsDue both tests and restarts the wait, so each true
 * answer uses up the turn.
 */
#include "ai/Timer.h"

#include "ai/LogicQueries.h"
#include "ai/SaveTags.h"
#include "core/Formatter.h"

namespace GAI {

bool CTimer::IsDue() {
    const float now = GetGameTime();
    if (m_lastTime != 0.0f && now - m_lastTime < m_interval)
        return false;
    // The next wait counts from this test: with interval 3 and last time 10, a test at 14 is due
    // and the next falls due at 17.
    m_lastTime = now;
    return true;
}

void CTimer::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(TimerTag);
    formatter.WriteFloat32(m_lastTime);
    formatter.WriteFloat32(m_interval);
    formatter.WriteBlockEnd(TimerTag);
}

void CTimer::Load(QN::IFormatter& formatter) {
    formatter.ReadBlockBegin(TimerTag, QN::IFormatter::DescriptorVersion);
    m_lastTime = formatter.ReadFloat32();
    m_interval = formatter.ReadFloat32();
    formatter.ReadBlockEnd(TimerTag);
}

}  // namespace GAI
