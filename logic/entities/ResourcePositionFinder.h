#pragma once

#include "logic/engine/C2DVector.h"

#include <cstdint>
#include <memory>

namespace EGL {
class CGLEEntity;
}

namespace GGL {

// Where units stand to work a resource: a free work position for a unit as a
// distance along the resource's circle or line (negative when none is free),
// and the world position at such a distance ((-100, -100) for a negative one).
class CPositionAtResourceFinder {
public:
    virtual ~CPositionAtResourceFinder() = default;
    virtual float FindFreeParameter(EGL::CGLEEntity& unit) = 0;
    virtual EGL::C2DVector GetPositionAt(float parameter) = 0;

    // The finder of a resource entity; null when none can be made. Until the
    // finders are installed a null service answers null and logs once.
    static std::unique_ptr<CPositionAtResourceFinder> Create(uint32_t resourceId);
};

using ResourceFinderFactory = std::unique_ptr<CPositionAtResourceFinder> (*)(uint32_t resourceId);
// Null restores the null service.
void SetResourceFinderFactory(ResourceFinderFactory factory);

}  // namespace GGL
