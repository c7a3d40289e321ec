/*
 * Finds the special attack whose task list the entity is running. The fallback is asked first,
 * then the behaviours in order, and the fallback is returned when none matches or nothing runs.
 */
#include "logic/behaviours/heroes/SpecialAttack.h"

#include "logic/engine/Behavior.h"
#include "logic/engine/Entity.h"

namespace GGL {

ISpecialAttack& SpecialAttackFor(EGL::CGLEEntity& entity, ISpecialAttack& fallback) {
    const uint32_t running = entity.GetTaskListID();
    if (running == 0 || fallback.GetSpecialAttackTaskList() == running)
        return fallback;
    for (size_t i = 0; i < entity.GetBehaviorCount(); ++i)
        if (auto* attack = dynamic_cast<ISpecialAttack*>(entity.GetBehavior(i)))
            if (attack->GetSpecialAttackTaskList() == running)
                return *attack;
    return fallback;
}

}  // namespace GGL
