#pragma once

#include "logic/interfaces/EntityDisplay.h"
#include "logic/interfaces/EntityIDIterator.h"

#include <cstdint>
#include <memory>

namespace EGL {

// What the display reads of the entities: which stand in a region or an
// area, and each one's display view. The caller owns the iterators; none may
// outlive a change of the entities it walks. Display flags: bit 0 admits
// invisible entities, bit 1 keeps visible ones out.
class IEntitiesDisplay {
public:
    virtual ~IEntitiesDisplay() = default;
    // The entities of one region in the access categories of the mask.
    virtual std::unique_ptr<IEntityDisplayIterator> CreateRegionIterator(int32_t column, int32_t row,
                                                                         uint32_t categoryMask,
                                                                         uint32_t displayFlags) = 0;
    virtual std::unique_ptr<IGLEEntityIDIterator> CreateAreaIterator(float x1, float y1, float x2, float y2,
                                                                     uint32_t displayFlags) = 0;
    // Null for an id that names no entity.
    virtual IEntityDisplay* GetEntityDisplay(uint32_t id) = 0;
};

}  // namespace EGL
