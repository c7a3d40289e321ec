#include "render/core/RpWorldObjectServices.h"

#include "core/Log.h"

namespace {

bool g_logged = false;

void LogMissing() {
    if (!g_logged) {
        g_logged = true;
        QN::Log("Render engine: the world plugin's object service is not there yet\n");
    }
}

bool NullGeometryOwner(RpGeometry*, RpMeshOwner*) {
    LogMissing();
    return false;
}

bool NullWorldSectorOwner(RpWorldSector*, RpMeshOwner*) {
    LogMissing();
    return false;
}

const RwRGBA* NullMaterialColour(const RpMaterial*) {
    LogMissing();
    return nullptr;
}

RwTexture* NullMaterialTexture(const RpMaterial*) {
    LogMissing();
    return nullptr;
}

uint32_t NullTriangleCount(const void*, int32_t) {
    LogMissing();
    return 0;
}

void NullRemoveDynamicGeometry(void*, uint8_t) {
    LogMissing();
}

const RpWorldObjectService g_nullService = {NullGeometryOwner,  NullWorldSectorOwner,    NullMaterialColour,
                                            NullMaterialTexture, NullTriangleCount, NullRemoveDynamicGeometry,
                                            nullptr,             nullptr};
RpWorldObjectService g_service = g_nullService;

}  // namespace

void RpSetWorldObjectService(const RpWorldObjectService* service) {
    g_service = service ? *service : g_nullService;
}

const RpWorldObjectService& RpWorldObjects() {
    return g_service;
}
