#pragma once

#include "logic/interfaces/C2DVector.h"
#include "logic/interfaces/EntitySound.h"

#include <cstdint>
#include <memory>

namespace EGL {

// What the sound reads of the logic: the ambient sound sources and whether
// a player has explored a place.
class IEntitiesSound {
public:
    virtual ~IEntitiesSound() = default;
    virtual std::unique_ptr<IEntitySoundIterator> CreateAmbientSoundIterator() = 0;
    // Null unless the id names an ambient sound entity.
    virtual IEntitySound* GetEntitySound(uint32_t id) = 0;
    // False off the map and for a player that is not present.
    virtual bool IsExplored(const C2DVector& position, int32_t player) = 0;
};

}  // namespace EGL
