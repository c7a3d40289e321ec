#pragma once

#include <cstdint>

namespace EGL {
class CGLEEntity;
}

namespace GGL {

// What the game keeps with every entity of the engine: its id and a second
// word (0). Made when the entity is constructed and deleted with it.
struct CGLEntityGameSpecifics {
    uint32_t entityId = 0;
    uint32_t second = 0;
};

// The per-entity hooks the game logic gives the engine logic: the maker and
// deleter of the specifics, and the three that do nothing (initialisation
// from a creation record, behaviour creation, destruction).
CGLEntityGameSpecifics* CreateEntityGameSpecifics(EGL::CGLEEntity& entity);
void DeleteEntityGameSpecifics(CGLEntityGameSpecifics* specifics);
void IgnoreEntityHook(EGL::CGLEEntity& entity);

}  // namespace GGL
