/*
 * Draws a world for the engine's current camera. RpWorldRender walks the sectors listed in the
 * camera's world extension, passes each to the render callback, and draws the atomics tied to it
 * only if the callback answers that same sector. RpWorldSectorDefaultRender fits that contract: it
 * runs one sector through a pipeline and answers null on failure. A frame stamp on each atomic
 * keeps one that is tied to several sectors from being tested twice in a frame.
 */
#include "render/core/RwEngine.h"
#include "render/core/RwPipeline.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/sectors/RpWorld.h"
#include "render/world/sectors/RpWorldExtensions.h"

namespace {

uint64_t g_frustumTests = 0;

// Offers each atomic tied to the leaf to the frustum once a frame: the stamp
// is set whether or not it was drawn.
void RenderTiedAtomics(RpWorldSector* sector, const RwCamera* camera, uint16_t frame) {
    RwLinkList& ties = sector->collAtomicsInWorldSector;
    for (RwLLLink* link = ties.link.next; link != &ties.link; link = link->next) {
        auto* atomic = static_cast<RpAtomic*>(RW_LINK_OWNER(link, RpTie, lInSector)->object);
        if (!(atomic->object.object.flags & rpATOMICRENDER) || atomic->renderFrame == frame)
            continue;
        ++g_frustumTests;
        if (RwCameraFrustumTestSphere(camera, RpAtomicGetWorldBoundingSphere(atomic)) != RwFrustumOutside)
            atomic->renderCallBack(atomic);
        atomic->renderFrame = frame;
    }
}

}  // namespace

RpWorld* RpWorldRender(RpWorld* world) {
    RwCamera* camera = g_rwEngineInstance->currentCamera;
    if (!camera)
        return world;
    // The engine's current world takes precedence; the argument supplies the callback only when no
    // world is current.
    auto* current = static_cast<RpWorld*>(g_rwEngineInstance->currentWorld);
    if (!current)
        current = world;
    const RpCameraWorldExt* ext = RpCameraWorld(camera);
    const uint16_t frame = g_rwEngineInstance->renderFrame;
    for (int32_t i = 0; i < ext->count; ++i) {
        RpWorldSector* sector = ext->frustumSectors[i];
        if (current->renderCallBack(sector) == sector)
            RenderTiedAtomics(sector, camera, frame);
    }
    return world;
}

RpWorldSector* RpWorldSectorDefaultRender(RpWorldSector* sector) {
    // A sector without polygons still answers itself, so the atomics tied to it are drawn.
    if (sector->numPolygons == 0)
        return sector;
    RwPipeline* pipeline = sector->pipeline;
    const auto* world = static_cast<const RpWorld*>(g_rwEngineInstance->currentWorld);
    if (!pipeline && world)
        pipeline = world->pipeline;
    if (!pipeline) {
        RwPipeline** fallback = RwPipelineDefaultWorldSector();
        pipeline = fallback ? *fallback : nullptr;
    }
    return pipeline && RwPipelineExecute(pipeline, sector, 1) ? sector : nullptr;
}

uint64_t RpWorldFrustumTestCount() {
    return g_frustumTests;
}
