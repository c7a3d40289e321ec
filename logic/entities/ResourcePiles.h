#pragma once

#include "logic/interfaces/C2DVector.h"

#include <cstdint>

namespace GGL {

// What mines need of resource piles, by entity id; the world's
// GGL::CResourceDoodad entities answer it unless a test installs its own.
// SetAmount 0 removes the pile.
class IResourcePiles {
public:
    virtual ~IResourcePiles() = default;
    // The pile nearest to the position among all entities; 0 when there is none.
    virtual uint32_t FindNearestPile(const EGL::C2DVector& position) = 0;
    virtual int32_t GetResourceType(uint32_t pile) = 0;
    virtual int32_t GetAmount(uint32_t pile) = 0;
    virtual void SetAmount(uint32_t pile, int32_t amount) = 0;
};

// The installed service, or the one over the world's piles.
IResourcePiles& GetResourcePiles();
// Not owned; null puts the world's piles back.
void SetResourcePiles(IResourcePiles* piles);

}  // namespace GGL
