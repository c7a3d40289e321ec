/*
 * Holds the one table of functions through which render code asks about atomics and the world.
 * RpSetAtomicService copies a table in and fills its gaps from the null table, so users of
 * RpAtomics can call an entry without testing it for null. The null entries share one flag, which
 * limits them to a single log line in the whole run.
 */
#include "render/core/RpAtomicServices.h"

#include "core/Log.h"
#include "render/core/ServiceFallback.h"

namespace {

bool g_atomicLogged = false;

void LogMissingAtomic() {
    if (!g_atomicLogged) {
        g_atomicLogged = true;
        QN::Log("Render engine: the world plugin's atomic service is not there yet\n");
    }
}

// R is what the answer points to, so Null<RwResEntry*> answers an RwResEntry**.
template <typename R>
R* Null(RpAtomic*) {
    LogMissingAtomic();
    return nullptr;
}

void NullForAllSectorLights(RpAtomic*, RpSectorLightCallBack, void*) {
    LogMissingAtomic();
}

bool NullWorldCurrent() {
    LogMissingAtomic();
    return false;
}

uint16_t* NullLightMark(RpLight*) {
    LogMissingAtomic();
    return nullptr;
}

const RpAtomicService g_nullAtomicService = {Null<RpGeometry>,       Null<RwFrame>,          Null<RwResEntry*>,
                                       Null<RpInterpolator>,   Null<const RwSphere>,   NullForAllSectorLights,
                                       NullWorldCurrent,       NullLightMark};
// Must stay below the null table, which it copies at start-up.
RpAtomicService g_atomicService = g_nullAtomicService;

}  // namespace

void RpSetAtomicService(const RpAtomicService* service) {
    // The table is copied, so the caller's own may go away afterwards. A new entry in
    // RpAtomicService needs its line below and its place in the null table.
    g_atomicService = service ? *service : g_nullAtomicService;
    FillInMissing(g_atomicService.geometry, g_nullAtomicService.geometry);
    FillInMissing(g_atomicService.frame, g_nullAtomicService.frame);
    FillInMissing(g_atomicService.instanceData, g_nullAtomicService.instanceData);
    FillInMissing(g_atomicService.interpolator, g_nullAtomicService.interpolator);
    FillInMissing(g_atomicService.worldBoundingSphere, g_nullAtomicService.worldBoundingSphere);
    FillInMissing(g_atomicService.forAllSectorLights, g_nullAtomicService.forAllSectorLights);
    FillInMissing(g_atomicService.worldCurrent, g_nullAtomicService.worldCurrent);
    FillInMissing(g_atomicService.lightMark, g_nullAtomicService.lightMark);
}

const RpAtomicService& RpAtomics() {
    return g_atomicService;
}
