#pragma once

#include "logic/interfaces/C2DVector.h"
#include "logic/interfaces/EffectDisplay.h"
#include "logic/interfaces/EffectIDIterator.h"

#include <cstdint>
#include <memory>

namespace EGL {

// What the display reads of the effects: which lie in an area and each one's
// display view. The caller owns the iterators.
class IGLEEffectsDisplay {
public:
    virtual ~IGLEEffectsDisplay() = default;
    virtual std::unique_ptr<IGLEEffectIDIterator> CreateAreaIterator(float x1, float y1, float x2, float y2) = 0;
    // Null for an id that names no effect.
    virtual IEffectDisplay* GetEffectDisplay(uint32_t id) = 0;
    virtual std::unique_ptr<IGLEEffectIDIterator> CreateAreaIteratorFromCorners(const C2DVector& corner1,
                                                                                const C2DVector& corner2) = 0;
};

}  // namespace EGL
