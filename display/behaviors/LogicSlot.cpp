/*
 * Resolves a behaviour's props to a logic slot.
 */
#include "display/behaviors/LogicSlot.h"

#include "display/Entity.h"
#include "logic/interfaces/DisplayEntityProps.h"
#include "logic/interfaces/EntityDisplay.h"

namespace ED {

EGL::ISlot* FindLogicSlot(CEntity& entity, const CBehaviorProps& props) {
    EGL::IEntityDisplay* logic = entity.GetLogic();
    // The sign is checked before the cast, which would turn -1 into 4294967295.
    if (!logic || props.slotIndex < 0)
        return nullptr;
    return logic->GetBehaviorSlot(static_cast<uint32_t>(props.slotIndex));
}

}  // namespace ED
