#pragma once

#include <cstdint>

namespace QN {
class CEvent;
}

namespace GGUI {

// The entity that acts in a player command the game GUI posts (the first
// entity it names); 0 for a command that names none.
uint32_t GetActingEntity(const QN::CEvent& command);

}  // namespace GGUI
