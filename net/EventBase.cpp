/*
 * Describes the part common to all session events for the core's streaming: the event's own 8
 * bytes, then the sender's address and player id, 16 bytes in all.
 */
#include "net/EventBase.h"

#include "core/TypeHandler.h"

namespace ENetworkX {

const QN::CFieldInfo* CEventBase::GetFieldTable() {
    // Built on the first call, so it is ready even for registration during static initialisation.
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::BaseClass(sizeof(QN::CEvent), QN::CEvent::GetFieldTable()).Stored(0, QN::CEvent::StoredSize),
        QN::CFieldInfo::Member("SenderNetworkAddress", QN_FIELD_OFFSET(CEventBase, m_senderNetworkAddress), 4,
                               &QN::UIntFieldHandler)
            .Stored(8, 4),
        QN::CFieldInfo::Member("SenderPlayerID", QN_FIELD_OFFSET(CEventBase, m_senderPlayerId), 4, &QN::IntFieldHandler)
            .Stored(12, 4),
        QN::CFieldInfo::End(),
    };
    return table;
}

}  // namespace ENetworkX
