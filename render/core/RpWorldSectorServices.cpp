#include "render/core/RpWorldSectorServices.h"

#include "core/Log.h"
#include "render/core/RwEngine.h"

namespace {

bool g_logged = false;

void LogMissing() {
    if (!g_logged) {
        g_logged = true;
        QN::Log("Render engine: the world plugin's world-sector service is not there yet\n");
    }
}

bool NullSectorInfo(RpWorldSector*, RpWorldSectorInfo*) {
    LogMissing();
    return false;
}

bool NullWorldInfo(const RpWorld*, RpWorldInfo*) {
    LogMissing();
    return false;
}

void NullForAllLights(RpWorldSector*, RpSectorLightCallBack, void*) {
    LogMissing();
}

RwPipeline* NullOwnPipeline(const void*) {
    LogMissing();
    return nullptr;
}

const RpWorldSectorService g_nullService = {NullSectorInfo, NullWorldInfo, NullForAllLights, NullOwnPipeline};
RpWorldSectorService g_service = g_nullService;

template <typename F>
void FillIn(F& call, F fallback) {
    if (!call)
        call = fallback;
}

}  // namespace

void RpSetWorldSectorService(const RpWorldSectorService* service) {
    g_service = service ? *service : g_nullService;
    FillIn(g_service.sectorInfo, g_nullService.sectorInfo);
    FillIn(g_service.worldInfo, g_nullService.worldInfo);
    FillIn(g_service.forAllLights, g_nullService.forAllLights);
    FillIn(g_service.ownPipeline, g_nullService.ownPipeline);
}

const RpWorldSectorService& RpWorldSectors() {
    return g_service;
}

RpWorld* RpCurrentWorld() {
    return g_rwEngineInstance ? static_cast<RpWorld*>(g_rwEngineInstance->currentWorld) : nullptr;
}
