/*
 * Tests the run-time type first and then the task list id, so an entity of another kind, or a unit
 * without props, fails.
 */
#include "logic/scripting/IdleDorvainPredicate.h"

#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"

namespace GGL {

bool CIdleDorvainPredicate::Test(const EGL::CGLEEntity& entity) const {
    const auto* unit = dynamic_cast<const CDorvain*>(&entity);
    if (!unit)
        return false;
    const CGLDorvainProps* props = unit->GetProps();
    return props && entity.GetTaskListID() == props->idleTaskList;
}

}  // namespace GGL
