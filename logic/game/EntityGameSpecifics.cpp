/*
 * Fills the engine's table of per-entity callbacks, so that each entity gets a small game record
 * made and deleted by a matching pair of functions.
 */
#include "logic/game/EntityGameSpecifics.h"

#include "logic/engine/Entity.h"
#include "logic/engine/EntityCallbacks.h"

namespace GGL {

namespace {

void* CreateSpecifics(EGL::CGLEEntity* entity) {
    return new CGLEntityGameSpecifics{entity ? entity->GetID() : 0u, 0u};
}

void DeleteSpecifics(void* specifics) {
    // The cast must name the type CreateSpecifics allocated, because deleting through a void
    // pointer is undefined.
    delete static_cast<CGLEntityGameSpecifics*>(specifics);
}

void IgnoreInit(void*, const EGL::CGLEEntityCreator&) {}
void IgnoreEntity(void*) {}

}  // namespace

void InstallEntityHooks() {
    EGL::CGLEEntityCallbacks& callbacks = EGL::GetEntityCallbacks();
    callbacks.createProxy = &CreateSpecifics;
    callbacks.deleteProxy = &DeleteSpecifics;
    callbacks.initProxy = &IgnoreInit;
    callbacks.entityCreated = &IgnoreEntity;
    callbacks.entityDestroyed = &IgnoreEntity;
}

}  // namespace GGL
