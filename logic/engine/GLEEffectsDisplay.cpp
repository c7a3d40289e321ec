/*
 * Answers display queries about effects: which effects lie in an area, and which effect has a
 * given id. The four-float form only packs its values into two corners and passes them on, so
 * iterators are built in one place.
 */
#include "logic/engine/GLEEffectsDisplay.h"

#include "logic/engine/Effect.h"
#include "logic/engine/EffectStore.h"
#include "logic/engine/LogicFPMode.h"

namespace EGL {

std::unique_ptr<IGLEEffectIDIterator> CGLEEffectsDisplay::CreateAreaIterator(float x1, float y1, float x2, float y2) {
    return CreateAreaIteratorFromCorners({x1, y1}, {x2, y2});
}

IEffectDisplay* CGLEEffectsDisplay::GetEffectDisplay(uint32_t id) {
    CLogicFPMode fpMode;
    return GetEffectByIDChecked(id);
}

std::unique_ptr<IGLEEffectIDIterator> CGLEEffectsDisplay::CreateAreaIteratorFromCorners(const C2DVector& corner1,
                                                                                        const C2DVector& corner2) {
    CLogicFPMode fpMode;
    return std::make_unique<CGLEEffectAreaIterator>(corner1, corner2);
}

}  // namespace EGL
