#pragma once

#include <cstdint>

namespace QN {
class CEvent;
}

namespace EGL {

// Dispatches the event to the entity of the id at once. Ids come from
// replays, peers and scripts too: a stale or unknown id drops the event.
void PostEventToEntity(QN::CEvent& event, uint32_t entityId);
// The same for an effect; dropped until the effect store exists.
void PostEventToEffect(QN::CEvent& event, uint32_t effectId);

}  // namespace EGL
