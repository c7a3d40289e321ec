#pragma once

#include <cstdint>

namespace EGL {
class CGLEEntity;
}

// The questions and orders a person unit sends to itself and others, which
// the behaviours answer (a unit without such a behaviour keeps the default:
// false, 0 or the start value).
namespace GGL::DorvainEvent {

// The answer of the entity to a yes/no question (false when null).
bool AskBool(EGL::CGLEEntity* entity, uint32_t eventId);
// The answer of the entity to a number question (0 when null).
int32_t AskInt(EGL::CGLEEntity* entity, uint32_t eventId);

}  // namespace GGL::DorvainEvent
