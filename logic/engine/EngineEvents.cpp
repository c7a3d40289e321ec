/*
 * Answers interface queries on engine events and makes events on the heap, which are handed out as
 * raw pointers for the receiver to delete.
 */
#include "logic/interfaces/EngineEvents.h"

namespace EGL {

void* CEvent1Entity::CastToIdentifier(uint32_t interfaceId) {
    // The cast to the interface comes before the one to void*, as the base's address may differ
    // from the object's.
    return interfaceId == IEventEntityID::InterfaceId ? static_cast<IEventEntityID*>(this) : nullptr;
}

void* CEvent2Entities::CastToIdentifier(uint32_t interfaceId) {
    return interfaceId == IEvent2Entities::InterfaceId ? static_cast<IEvent2Entities*>(this) : nullptr;
}

void* CEventPlayerID::CastToIdentifier(uint32_t interfaceId) {
    return interfaceId == IEventPlayerID::InterfaceId ? static_cast<IEventPlayerID*>(this) : nullptr;
}

CEvent1Entity* NewEvent1Entity(uint32_t eventId, uint32_t entityId) {
    return new CEvent1Entity(eventId, entityId);
}

CEvent1Effect* NewEvent1Effect(uint32_t eventId, uint32_t effectId) {
    return new CEvent1Effect(eventId, effectId);
}

}  // namespace EGL
