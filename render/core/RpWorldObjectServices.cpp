/*
 * Holds the table of calls through which rendering code reaches geometries, world sectors and
 * materials. Installing a service copies its table over the current one and fills each null call
 * from a null table, so callers can call through the result without testing pointers. The stubs in
 * the null table share one log flag and answer false, null or 0.
 */
#include "render/core/RpWorldObjectServices.h"

#include "core/Log.h"
#include "render/core/ServiceFallback.h"

namespace {

// Shared by all the stubs and never cleared, so one line is logged per process, whichever stub is
// called first and however often services are swapped.
bool g_objectLogged = false;

void LogMissingObject() {
    if (!g_objectLogged) {
        g_objectLogged = true;
        QN::Log("Render engine: the world plugin's object service is not there yet\n");
    }
}

bool NullGeometryOwner(RpGeometry*, RpMeshOwner*) {
    LogMissingObject();
    return false;
}

bool NullWorldSectorOwner(RpWorldSector*, RpMeshOwner*) {
    LogMissingObject();
    return false;
}

const RwRGBA* NullMaterialColour(const RpMaterial*) {
    LogMissingObject();
    return nullptr;
}

RwTexture* NullMaterialTexture(const RpMaterial*) {
    LogMissingObject();
    return nullptr;
}

uint32_t NullTriangleCount(const void*, int32_t) {
    LogMissingObject();
    return 0;
}

void NullMaterialReference(RpMaterial*) {
    LogMissingObject();
}

RpMaterial* NullMaterialStreamRead(RwStream*) {
    LogMissingObject();
    return nullptr;
}

RwPipeline* NullMaterialPipeline(const RpMaterial*) {
    LogMissingObject();
    return nullptr;
}

const RwSurfaceProperties* NullSurfaceProperties(const RpMaterial*) {
    LogMissingObject();
    return nullptr;
}

const RwSphere* NullBoundingSphere(void*) {
    LogMissingObject();
    return nullptr;
}

const RwBBox* NullBoundingBox(const void*) {
    LogMissingObject();
    return nullptr;
}

// The initialiser is positional and has to follow the field order of RpWorldObjectService. The two
// nullptr entries are geometryRegistry and worldSectorRegistry; NullMaterialReference stands for
// both materialAddRef and materialDestroy.
const RpWorldObjectService g_nullObjectService = {NullGeometryOwner,     NullWorldSectorOwner,      NullMaterialColour,
                                            NullMaterialTexture,   NullTriangleCount,
                                            nullptr,               nullptr,                   NullMaterialReference,
                                            NullMaterialReference, NullMaterialStreamRead,    NullMaterialPipeline,
                                            NullSurfaceProperties, NullBoundingSphere,        NullBoundingBox};

RpWorldObjectService g_objectService = g_nullObjectService;

}  // namespace

void RpSetWorldObjectService(const RpWorldObjectService* service) {
    g_objectService = service ? *service : g_nullObjectService;
    // Only the calls are filled in. The two registry pointers keep what the service gave, null
    // included, so their users have to test them.
    FillInMissing(g_objectService.geometryOwner, g_nullObjectService.geometryOwner);
    FillInMissing(g_objectService.worldSectorOwner, g_nullObjectService.worldSectorOwner);
    FillInMissing(g_objectService.materialColour, g_nullObjectService.materialColour);
    FillInMissing(g_objectService.materialTexture, g_nullObjectService.materialTexture);
    FillInMissing(g_objectService.triangleCount, g_nullObjectService.triangleCount);
    FillInMissing(g_objectService.materialAddRef, g_nullObjectService.materialAddRef);
    FillInMissing(g_objectService.materialDestroy, g_nullObjectService.materialDestroy);
    FillInMissing(g_objectService.materialStreamRead, g_nullObjectService.materialStreamRead);
    FillInMissing(g_objectService.materialPipeline, g_nullObjectService.materialPipeline);
    FillInMissing(g_objectService.materialSurfaceProperties, g_nullObjectService.materialSurfaceProperties);
    FillInMissing(g_objectService.atomicWorldBoundingSphere, g_nullObjectService.atomicWorldBoundingSphere);
    FillInMissing(g_objectService.worldSectorBoundingBox, g_nullObjectService.worldSectorBoundingBox);
}

// The reference is to the live table, so a holder sees the calls of a service installed later.
const RpWorldObjectService& RpWorldObjects() {
    return g_objectService;
}
