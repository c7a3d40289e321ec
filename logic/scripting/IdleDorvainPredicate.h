#pragma once

#include "logic/engine/EntityPredicate.h"

namespace GGL {

// Passes a person unit whose current task list is its type's "IdleTaskList".
class CIdleDorvainPredicate : public EGL::IGLEEntityPredicate {
public:
    bool Test(const EGL::CGLEEntity& entity) const override;
};

}  // namespace GGL
