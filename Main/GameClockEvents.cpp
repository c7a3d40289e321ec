/*
 * Applies game-speed events to the clock and hands all other events to the next sink. A speed
 * event ends here, even when it cannot be applied.
 */
#include "Main/GameClockEvents.h"

#include "Main/GameModeServices.h"
#include "core/ClassFactory.h"
#include "core/TypeHandler.h"

namespace Framework {

void CEventTimeManager::PostEvent(const QN::CEvent& event) {
    if (event.GetEventType() != CEventGameSpeed::EventId) {
        if (m_next)
            m_next->PostEvent(event);
        return;
    }
    const CEventGameSpeed* speed = QN::CastByClassId<CEventGameSpeed>(&event);
    if (!speed)
        return;  // an id without its payload: nothing to apply
    // The clock changes before the script is told, so the callback runs with the new speed set.
    // The script receives the number from the event.
    SetSpeed(speed->GetSpeed());
    if (m_scriptHost && m_scriptState)
        m_scriptHost->CallNumber(m_scriptState, "GameCallback_GameSpeedChanged", speed->GetSpeed());
}

}  // namespace Framework

namespace Framework {

const QN::CFieldInfo* CEventGameSpeed::GetFieldTable() {
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::BaseClass(sizeof(QN::CEvent), QN::CEvent::GetFieldTable()).Stored(0, 8),
        QN::CFieldInfo::Member("Speed", QN_FIELD_OFFSET(CEventGameSpeed, m_speed), 8, &QN::DoubleFieldHandler)
            .Stored(8, 8),
        QN::CFieldInfo::End(),
    };
    return table;
}

QN_REGISTER_CLASS(Framework::CEventGameSpeed);

}  // namespace Framework
