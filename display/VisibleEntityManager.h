#pragma once

#include <cstdint>

namespace ED {

class CEntity;
class CVisibleRegionGrid;

// Keeps a display entity for every logic entity in a landscape region the
// camera sees, and for no other; the logic globals own it while a game logic
// is attached. Positions are in world units, times in seconds.
class IVisibleEntityManager {
public:
    // Destroys the manager.
    virtual void Release() = 0;
    virtual void Update(int32_t turn, float gameTime, CVisibleRegionGrid& regions) = 0;
    virtual void RenderOrnamentalItems(CVisibleRegionGrid& regions) = 0;
    // The display entity of the id; null when none is shown.
    virtual CEntity* GetEntity(uint32_t entityId) = 0;
    // The display entity's frame position, else the logic entity's; false without either.
    virtual bool GetEntityPosition(uint32_t entityId, float& x, float& y) = 0;
    // Re-tints the entities of the regions whose heights or vertex colours changed.
    virtual void RetintChangedRegions() = 0;
    virtual void DestroyAll() = 0;

protected:
    virtual ~IVisibleEntityManager() = default;
};

}  // namespace ED
