#pragma once

#include <cstdint>

namespace EGL {
class CGLEEntity;
}

// The queries the GUI interface asks entities: a query event with the start
// value false or 0, dispatched to the entity; an entity without a handler for
// the id (or null) leaves the start value.
namespace GGL::GUIQuery {

bool AskBool(EGL::CGLEEntity* entity, uint32_t id);
int32_t AskInt(EGL::CGLEEntity* entity, uint32_t id);
float AskFloat(EGL::CGLEEntity* entity, uint32_t id);

// The entity of a live id; null for 0 and stale ids.
EGL::CGLEEntity* Entity(uint32_t id);
// Links made by others to the entity under the type, and the first one (0 when none).
uint32_t CountLinksFrom(const EGL::CGLEEntity& entity, uint32_t type);
uint32_t FirstLinkFrom(const EGL::CGLEEntity& entity, uint32_t type);
// The first entity the entity is linked to under the type; 0 when none.
uint32_t FirstLinkTo(const EGL::CGLEEntity& entity, uint32_t type);

}  // namespace GGL::GUIQuery
