/*
 * Fills the set of accepted classes with the session's own events; the id of a further event class
 * is not admitted until it is listed here or passed to Add. The set of immediate events starts
 * empty.
 */
#include "net/EventClassFilter.h"

#include "net/EventGameInformation.h"
#include "net/NetworkEvents.h"

namespace ENetworkX {

CEventClassFilter::CEventClassFilter()
    : m_classes{CEventBase::ClassId,
                CEvent3Integers::ClassId,
                CEventGameInformation::ClassId,
                CEventUserInformation::ClassId,
                CEventUserConnectVexlinkAccount::ClassId,
                CEventSendMessage::ClassId,
                CEventSendMarker::ClassId,
                CEventUserChecksum::ClassId,
                CEventUserLeave::ClassId,
                CEventUserReJoinGame::ClassId,
                CEventKickUser::ClassId} {}

}  // namespace ENetworkX
