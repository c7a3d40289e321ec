/*
 * Hands out display views of entities: an iterator over one region, an iterator of ids over a
 * rectangle, and a single entity by id. Each call enters CLogicFPMode before it builds or looks up
 * anything. The caller owns the iterators, but not the entity that a lookup returns.
 */
#include "logic/engine/GLEEntitiesDisplay.h"

#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/LogicFPMode.h"

namespace EGL {

std::unique_ptr<IEntityDisplayIterator> CGLEEntitiesDisplay::CreateRegionIterator(int32_t column, int32_t row,
                                                                                  uint32_t categoryMask,
                                                                                  uint32_t displayFlags) {
    CLogicFPMode fpMode;
    return std::make_unique<CDisplayRegionIterator>(column, row, categoryMask, displayFlags);
}

std::unique_ptr<IGLEEntityIDIterator> CGLEEntitiesDisplay::CreateAreaIterator(float x1, float y1, float x2, float y2,
                                                                              uint32_t displayFlags) {
    CLogicFPMode fpMode;
    return std::make_unique<CDisplayAreaIterator>(C2DVector{x1, y1}, C2DVector{x2, y2}, displayFlags);
}

IEntityDisplay* CGLEEntitiesDisplay::GetEntityDisplay(uint32_t id) {
    CLogicFPMode fpMode;
    return GetEntityByIDChecked(id);
}

}  // namespace EGL
