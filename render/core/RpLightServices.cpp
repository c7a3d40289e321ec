/*
 * Keeps one process-wide table of light callbacks, which RpLights hands out by reference. While no
 * service is installed, the slots hold the null functions, whose shared flag lets just the first
 * such call log.
 */
#include "render/core/RpLightServices.h"

#include "core/Log.h"

namespace {

bool g_lightLogged = false;

void LogMissingLight() {
    if (!g_lightLogged) {
        g_lightLogged = true;
        QN::Log("Render engine: the world plugin's light service is not there yet\n");
    }
}

bool NullLightInfo(const RpLight*, RpLightInfo*) {
    LogMissingLight();
    return false;
}

RpLight* NullGlobalLight(int32_t) {
    LogMissingLight();
    return nullptr;
}

int32_t NullRegisterPlugin(int32_t, uint32_t, RwPluginObjectConstructor, RwPluginObjectDestructor,
                           RwPluginObjectCopy) {
    LogMissingLight();
    return -1;
}

const RpLightService g_nullLightService = {NullLightInfo, NullGlobalLight, NullRegisterPlugin};
RpLightService g_lightService = g_nullLightService;

}  // namespace

void RpSetLightService(const RpLightService* service) {
    // The table is copied, so the caller's struct need not outlive this call. Empty slots are then
    // filled one by one, which spares callers a null test.
    g_lightService = service ? *service : g_nullLightService;
    if (!g_lightService.lightInfo)
        g_lightService.lightInfo = NullLightInfo;
    if (!g_lightService.worldGlobalLight)
        g_lightService.worldGlobalLight = NullGlobalLight;
    if (!g_lightService.lightRegisterPlugin)
        g_lightService.lightRegisterPlugin = NullRegisterPlugin;
}

const RpLightService& RpLights() {
    return g_lightService;
}
