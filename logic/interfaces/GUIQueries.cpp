/*
 * Wraps entity queries, id lookup and attachment links in free functions that give plain values.
 * The three typed Ask functions share one template and differ only in the event class, which fixes
 * the result type.
 */
#include "logic/interfaces/GUIQueries.h"

#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/interfaces/EventValue.h"

namespace GGL::GUIQuery {

namespace {

template <class Query>
auto Ask(EGL::CGLEEntity* entity, uint32_t id) {
    Query query(id);
    // A null entity skips the dispatch, so callers can pass a failed lookup straight in and get
    // the start value.
    if (entity)
        entity->DispatchEvent(query);
    return query.GetValue();
}

}  // namespace

bool AskBool(EGL::CGLEEntity* entity, uint32_t id) {
    return Ask<EGL::CEventGetValueBool>(entity, id);
}

int32_t AskInt(EGL::CGLEEntity* entity, uint32_t id) {
    return Ask<EGL::CEventGetValueInt>(entity, id);
}

float AskFloat(EGL::CGLEEntity* entity, uint32_t id) {
    return Ask<EGL::CEventGetValueFloat>(entity, id);
}

EGL::CGLEEntity* Entity(uint32_t id) {
    // Id 0 is answered here and never reaches the engine's lookup.
    return id != 0 ? EGL::GetEntityByIDChecked(id) : nullptr;
}

uint32_t CountLinksFrom(const EGL::CGLEEntity& entity, uint32_t type) {
    return EGL::Count(const_cast<EGL::CGLEEntity&>(entity).GetAttachable().LinksFromEntities(), type);
}

uint32_t FirstLinkFrom(const EGL::CGLEEntity& entity, uint32_t type) {
    return EGL::GetFirst(const_cast<EGL::CGLEEntity&>(entity).GetAttachable().LinksFromEntities(), type);
}

// Reads the opposite direction to FirstLinkFrom: with A linked to B under the type, and no other
// links, this gives B for A, and FirstLinkFrom gives A for B.
uint32_t FirstLinkTo(const EGL::CGLEEntity& entity, uint32_t type) {
    return EGL::GetFirst(const_cast<EGL::CGLEEntity&>(entity).GetAttachable().LinksToEntities(), type);
}

}  // namespace GGL::GUIQuery
