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

void NullMaterialReference(RpMaterial*) {
    LogMissing();
}

RpMaterial* NullMaterialStreamRead(RwStream*) {
    LogMissing();
    return nullptr;
}

RwPipeline* NullMaterialPipeline(const RpMaterial*) {
    LogMissing();
    return nullptr;
}

const RwSurfaceProperties* NullSurfaceProperties(const RpMaterial*) {
    LogMissing();
    return nullptr;
}

const RwSphere* NullBoundingSphere(void*) {
    LogMissing();
    return nullptr;
}

const RwBBox* NullBoundingBox(const void*) {
    LogMissing();
    return nullptr;
}

const RpWorldObjectService g_nullService = {NullGeometryOwner,     NullWorldSectorOwner,      NullMaterialColour,
                                            NullMaterialTexture,   NullTriangleCount,
                                            nullptr,               nullptr,                   NullMaterialReference,
                                            NullMaterialReference, NullMaterialStreamRead,    NullMaterialPipeline,
                                            NullSurfaceProperties, NullBoundingSphere,        NullBoundingBox};

template <typename F>
void FillIn(F& call, F fallback) {
    if (!call)
        call = fallback;
}
RpWorldObjectService g_service = g_nullService;

}  // namespace

void RpSetWorldObjectService(const RpWorldObjectService* service) {
    g_service = service ? *service : g_nullService;
    FillIn(g_service.geometryOwner, g_nullService.geometryOwner);
    FillIn(g_service.worldSectorOwner, g_nullService.worldSectorOwner);
    FillIn(g_service.materialColour, g_nullService.materialColour);
    FillIn(g_service.materialTexture, g_nullService.materialTexture);
    FillIn(g_service.triangleCount, g_nullService.triangleCount);
    FillIn(g_service.materialAddRef, g_nullService.materialAddRef);
    FillIn(g_service.materialDestroy, g_nullService.materialDestroy);
    FillIn(g_service.materialStreamRead, g_nullService.materialStreamRead);
    FillIn(g_service.materialPipeline, g_nullService.materialPipeline);
    FillIn(g_service.materialSurfaceProperties, g_nullService.materialSurfaceProperties);
    FillIn(g_service.atomicWorldBoundingSphere, g_nullService.atomicWorldBoundingSphere);
    FillIn(g_service.worldSectorBoundingBox, g_nullService.worldSectorBoundingBox);
}

const RpWorldObjectService& RpWorldObjects() {
    return g_service;
}
