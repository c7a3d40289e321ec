#include "logic/game/EntityGameSpecifics.h"

#include "logic/engine/Entity.h"

namespace GGL {

CGLEntityGameSpecifics* CreateEntityGameSpecifics(EGL::CGLEEntity& entity) {
    return new CGLEntityGameSpecifics{entity.GetID(), 0};
}

void DeleteEntityGameSpecifics(CGLEntityGameSpecifics* specifics) {
    delete specifics;
}

void IgnoreEntityHook(EGL::CGLEEntity&) {}

}  // namespace GGL
