#pragma once

#include "logic/engine/EntityPredicate.h"

namespace GGL {

// Passes exactly the buildings (construction sites, being buildings, too).
class CGLIsBuildingPredicate : public EGL::IGLEEntityPredicate {
public:
    bool Test(const EGL::CGLEEntity& entity) const override;
};

}  // namespace GGL
