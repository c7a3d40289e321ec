#pragma once

#include "logic/interfaces/BehaviorSlot.h"

namespace ED {

class CBehaviorProps;
class CEntity;

// The logic behaviour slot the props name on the entity's logic entity; null
// without a logic entity, for an index below 0 or one the entity has no slot at.
EGL::ISlot* FindLogicSlot(CEntity& entity, const CBehaviorProps& props);

// The same slot when it is of type Slot, else null.
template <class Slot>
Slot* FindLogicSlotOf(CEntity& entity, const CBehaviorProps& props) {
    return dynamic_cast<Slot*>(FindLogicSlot(entity, props));
}

}  // namespace ED
