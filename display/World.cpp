/*
 * Creates one engine world, draws it, resizes its sectors and destroys it; after a failed creation
 * the calls do nothing.
 */
#include "display/World.h"

#include "render/core/RwBBox.h"
#include "render/world/sectors/RpWorld.h"

namespace ED {

namespace {

RpWorldSector* SetSectorBox(RpWorldSector* sector, void* data) {
    // Returning the sector keeps the engine's iteration going; null would end it.
    sector->boundingBox = *static_cast<const RwBBox*>(data);
    return sector;
}

}  // namespace

CWorld::CWorld() {
    const RwBBox empty{};
    m_world = RpWorldCreate(&empty);
}

CWorld::~CWorld() {
    if (m_world)
        WorldDestroy(m_world);
}

void CWorld::Render() {
    if (m_world)
        RpWorldRender(m_world);
}

void CWorld::SetSize(uint32_t width, uint32_t height) {
    if (!m_world)
        return;
    RwBBox box{};
    // Only the upper corner is set, the lower one stays at the origin: 64 x 32 cells reach to
    // (6400, 3200, 16384).
    box.sup = {static_cast<float>(width) * CellSize, static_cast<float>(height) * CellSize, Height};
    RpWorldForAllWorldSectors(m_world, SetSectorBox, &box);
}

}  // namespace ED
