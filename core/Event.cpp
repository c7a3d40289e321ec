/*
 * Describes an event's id as its single table field; the sender is no row, so table-driven copies
 * leave it out.
 */
#include "core/Event.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"

namespace QN {

const CFieldInfo* CEvent::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("EventType", QN_FIELD_OFFSET(CEvent, m_eventType), 4, &IntFieldHandler).Stored(4, 4),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace QN

QN_REGISTER_CLASS(QN::CEvent);
