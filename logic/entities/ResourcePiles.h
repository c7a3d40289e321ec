#pragma once

#include "logic/engine/C2DVector.h"

#include <cstdint>

namespace GGL {

// What mines need of resource piles, by entity id. The pile entity's own
// class answers it once it is there; until then a null service finds no pile
// (and says so once in the log). SetAmount 0 removes the pile.
class IResourcePiles {
public:
    virtual ~IResourcePiles() = default;
    // The pile nearest to the position among all entities; 0 when there is none.
    virtual uint32_t FindNearestPile(const EGL::C2DVector& position) = 0;
    virtual int32_t GetResourceType(uint32_t pile) = 0;
    virtual int32_t GetAmount(uint32_t pile) = 0;
    virtual void SetAmount(uint32_t pile, int32_t amount) = 0;
};

// The installed service, or the null one.
IResourcePiles& GetResourcePiles();
// Not owned; null puts the null service back.
void SetResourcePiles(IResourcePiles* piles);

}  // namespace GGL
