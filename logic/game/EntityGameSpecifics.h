#pragma once

#include <cstdint>

namespace GGL {

// What the game keeps with every entity of the engine: its id and a second
// word (0). Made when the entity is constructed and deleted with it; the
// entity holds it as its proxy (EGL::CGLEEntity::GetDisplayProxy).
struct CGLEntityGameSpecifics {
    uint32_t entityId = 0;
    uint32_t second = 0;
};

// Installs the engine's per-entity hooks: the maker of the specifics at
// construction, their deleter at deletion, and hooks that do nothing at
// initialisation from a creation record, behaviour creation and destruction.
void InstallEntityHooks();

}  // namespace GGL
