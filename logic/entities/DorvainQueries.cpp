/*
 * Puts a question to an entity as an event on the stack: a handler that knows the answer writes it
 * there, and otherwise the event's start value comes back.
 */
#include "logic/entities/DorvainQueries.h"

#include "logic/engine/Entity.h"
#include "logic/interfaces/EventValue.h"

namespace GGL::DorvainEvent {

bool AskBool(EGL::CGLEEntity* entity, uint32_t eventId) {
    if (!entity)
        return false;
    EGL::CEventGetValueBool query(eventId);
    entity->DispatchEvent(query);
    return query.GetValue();
}

int32_t AskInt(EGL::CGLEEntity* entity, uint32_t eventId) {
    if (!entity)
        return 0;
    EGL::CEventGetValueInt query(eventId);
    entity->DispatchEvent(query);
    return query.GetValue();
}

}  // namespace GGL::DorvainEvent
