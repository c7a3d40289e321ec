#include "render/core/RpWorldSectorServices.h"

#include "core/Log.h"
#include "render/core/RwEngine.h"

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

void NullForAllLights(RpWorldSector*, RpSectorLightCallBack, void*) {
    LogMissingSector();
}

RwPipeline* NullOwnPipeline(const void*) {
    LogMissingSector();
    return nullptr;
}

const RpWorldSectorService g_nullSectorService = {NullSectorInfo, NullWorldInfo, NullForAllLights, NullOwnPipeline};
RpWorldSectorService g_sectorService = g_nullSectorService;

template <typename F>
void FillInSector(F& call, F fallback) {
    if (!call)
        call = fallback;
}

}  // namespace

void RpSetWorldSectorService(const RpWorldSectorService* service) {
    g_sectorService = service ? *service : g_nullSectorService;
    FillInSector(g_sectorService.sectorInfo, g_nullSectorService.sectorInfo);
    FillInSector(g_sectorService.worldInfo, g_nullSectorService.worldInfo);
    FillInSector(g_sectorService.forAllLights, g_nullSectorService.forAllLights);
    FillInSector(g_sectorService.ownPipeline, g_nullSectorService.ownPipeline);
}

const RpWorldSectorService& RpWorldSectors() {
    return g_sectorService;
}

RpWorld* RpCurrentWorld() {
    return g_rwEngineInstance ? static_cast<RpWorld*>(g_rwEngineInstance->currentWorld) : nullptr;
}
