#pragma once

#include "logic/engine/EntityPredicate.h"

#include <cstdint>

namespace GGL {

// Passes the entities that answer the query 0x19006 with true; one that does
// not answer is not ready to burn.
class CReadyToBurnPredicate : public EGL::IGLEEntityPredicate {
public:
    bool Test(const EGL::CGLEEntity& entity) const override;
};

}  // namespace GGL
