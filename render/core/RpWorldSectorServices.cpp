/*
 * Keeps the current table of world and world-sector calls, and finds the world being rendered. An
 * installed table is copied, then its null calls are taken from the null table, whose stubs log
 * once between them and report failure.
 */
#include "render/core/RpWorldSectorServices.h"

#include "core/Log.h"
#include "render/core/RwEngine.h"
#include "render/core/ServiceFallback.h"

namespace {

bool g_sectorLogged = false;

void LogMissingSector() {
    if (!g_sectorLogged) {
        g_sectorLogged = true;
        QN::Log("Render engine: the world plugin's world-sector service is not there yet\n");
    }
}

bool NullSectorInfo(RpWorldSector*, RpWorldSectorInfo*) {
    LogMissingSector();
    return false;
}

bool NullWorldInfo(const RpWorld*, RpWorldInfo*) {
    LogMissingSector();
    return false;
}

// The callback is never run, so without a service a sector looks as if it had no lights.
void NullForAllLights(RpWorldSector*, RpSectorLightCallBack, void*) {
    LogMissingSector();
}

RwPipeline* NullOwnPipeline(const void*) {
    LogMissingSector();
    return nullptr;
}

const RpWorldSectorService g_nullSectorService = {NullSectorInfo, NullWorldInfo, NullForAllLights, NullOwnPipeline};
RpWorldSectorService g_sectorService = g_nullSectorService;

}  // namespace

void RpSetWorldSectorService(const RpWorldSectorService* service) {
    g_sectorService = service ? *service : g_nullSectorService;
    FillInMissing(g_sectorService.sectorInfo, g_nullSectorService.sectorInfo);
    FillInMissing(g_sectorService.worldInfo, g_nullSectorService.worldInfo);
    FillInMissing(g_sectorService.forAllLights, g_nullSectorService.forAllLights);
    FillInMissing(g_sectorService.ownPipeline, g_nullSectorService.ownPipeline);
}

const RpWorldSectorService& RpWorldSectors() {
    return g_sectorService;
}

// Null also before the engine instance exists. The cast is unchecked: whoever sets currentWorld
// has to store an RpWorld there.
RpWorld* RpCurrentWorld() {
    return g_rwEngineInstance ? static_cast<RpWorld*>(g_rwEngineInstance->currentWorld) : nullptr;
}
