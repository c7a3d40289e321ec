#include "render/core/RpAtomicServices.h"

#include "core/Log.h"

namespace {

bool g_logged = false;

void LogMissing() {
    if (!g_logged) {
        g_logged = true;
        QN::Log("Render engine: the world plugin's atomic service is not there yet\n");
    }
}

template <typename R>
R* Null(RpAtomic*) {
    LogMissing();
    return nullptr;
}

void NullForAllSectorLights(RpAtomic*, RpSectorLightCallBack, void*) {
    LogMissing();
}

bool NullWorldCurrent() {
    LogMissing();
    return false;
}

uint16_t* NullLightMark(RpLight*) {
    LogMissing();
    return nullptr;
}

const RpAtomicService g_nullService = {Null<RpGeometry>,       Null<RwFrame>,          Null<RwResEntry*>,
                                       Null<RpInterpolator>,   Null<const RwSphere>,   NullForAllSectorLights,
                                       NullWorldCurrent,       NullLightMark};
RpAtomicService g_service = g_nullService;

template <typename F>
void FillIn(F& call, F fallback) {
    if (!call)
        call = fallback;
}

}  // namespace

void RpSetAtomicService(const RpAtomicService* service) {
    g_service = service ? *service : g_nullService;
    FillIn(g_service.geometry, g_nullService.geometry);
    FillIn(g_service.frame, g_nullService.frame);
    FillIn(g_service.instanceData, g_nullService.instanceData);
    FillIn(g_service.interpolator, g_nullService.interpolator);
    FillIn(g_service.worldBoundingSphere, g_nullService.worldBoundingSphere);
    FillIn(g_service.forAllSectorLights, g_nullService.forAllSectorLights);
    FillIn(g_service.worldCurrent, g_nullService.worldCurrent);
    FillIn(g_service.lightMark, g_nullService.lightMark);
}

const RpAtomicService& RpAtomics() {
    return g_service;
}
