#pragma once

#include <cstdint>

namespace EGL {
class CGLEEntity;
}

namespace GGL {

// An ability that runs the special-attack tasks (168 set the animation, 169
// perform). Task handlers are one per task id, so a hero with two such
// abilities would run the later one's for both orders: the registered
// handler hands the task to the ability whose task list is running.
class ISpecialAttack {
public:
    virtual ~ISpecialAttack() = default;
    virtual uint32_t GetSpecialAttackTaskList() const = 0;
    virtual void SetSpecialAttackAnim() = 0;
    virtual void PerformSpecialAttack() = 0;
};

// The entity's special-attack ability whose task list is the running one;
// `fallback` when none is.
ISpecialAttack& SpecialAttackFor(EGL::CGLEEntity& entity, ISpecialAttack& fallback);

}  // namespace GGL
