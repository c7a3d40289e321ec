/*
 * Declares the effect lookups that a world hands to its display side: an area iterator, made from
 * four coordinates or two corners, and a single effect by id.
 */
#pragma once

#include "logic/interfaces/GLEEffectsDisplay.h"

namespace EGL {

// The world's effects display adapter; it keeps nothing.
class CGLEEffectsDisplay final : public IGLEEffectsDisplay {
public:
    std::unique_ptr<IGLEEffectIDIterator> CreateAreaIterator(float x1, float y1, float x2, float y2) override;
    IEffectDisplay* GetEffectDisplay(uint32_t id) override;
    std::unique_ptr<IGLEEffectIDIterator> CreateAreaIteratorFromCorners(const C2DVector& corner1,
                                                                        const C2DVector& corner2) override;
};

}  // namespace EGL
