#include "render/core/RpLightServices.h"

#include "core/Log.h"

namespace {

bool g_logged = false;

void LogMissing() {
    if (!g_logged) {
        g_logged = true;
        QN::Log("Render engine: the world plugin's light service is not there yet\n");
    }
}

bool NullLightInfo(const RpLight*, RpLightInfo*) {
    LogMissing();
    return false;
}

RpLight* NullGlobalLight(int32_t) {
    LogMissing();
    return nullptr;
}

int32_t NullRegisterPlugin(int32_t, uint32_t, RwPluginObjectConstructor, RwPluginObjectDestructor,
                           RwPluginObjectCopy) {
    LogMissing();
    return -1;
}

const RpLightService g_nullService = {NullLightInfo, NullGlobalLight, NullRegisterPlugin};
RpLightService g_service = g_nullService;

}  // namespace

void RpSetLightService(const RpLightService* service) {
    g_service = service ? *service : g_nullService;
    if (!g_service.lightInfo)
        g_service.lightInfo = NullLightInfo;
    if (!g_service.worldGlobalLight)
        g_service.worldGlobalLight = NullGlobalLight;
    if (!g_service.lightRegisterPlugin)
        g_service.lightRegisterPlugin = NullRegisterPlugin;
}

const RpLightService& RpLights() {
    return g_service;
}
