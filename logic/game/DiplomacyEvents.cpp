/*
 * Answers interface queries by id: each class tests the ids it adds and passes the rest to its
 * base, ending at QN::CEvent.
 */
#include "logic/game/DiplomacyEvents.h"

namespace GGL {

void* CEventSourceTargetPlayerID::CastToIdentifier(uint32_t interfaceId) {
    // The cast picks the right subobject, since each base lies at its own offset; the caller must
    // turn the void pointer back into exactly this interface type.
    if (interfaceId == EGL::IEventSourcePlayerID::InterfaceId)
        return static_cast<EGL::IEventSourcePlayerID*>(this);
    if (interfaceId == EGL::IEventTargetPlayerID::InterfaceId)
        return static_cast<EGL::IEventTargetPlayerID*>(this);
    return QN::CEvent::CastToIdentifier(interfaceId);
}

void* CEventDiplomacyChanged::CastToIdentifier(uint32_t interfaceId) {
    if (interfaceId == IEventDiplomacyState::InterfaceId)
        return static_cast<IEventDiplomacyState*>(this);
    return CEventSourceTargetPlayerID::CastToIdentifier(interfaceId);
}

void* CEventTributePaid::CastToIdentifier(uint32_t interfaceId) {
    if (interfaceId == IEventTributeUniqueID::InterfaceId)
        return static_cast<IEventTributeUniqueID*>(this);
    return CEventSourceTargetPlayerID::CastToIdentifier(interfaceId);
}

}  // namespace GGL
