/*
 * Gives the engine core access to the world plug-in's objects through four tables of functions.
 * RpWorldInstallServices fills each table from the helpers above it, from small lambdas and from
 * functions of the plug-in, then hands it to the matching setter. The helpers read fields straight
 * from atomics, lights, sectors and worlds; several answer with addresses inside those objects, so
 * the results are live and last only as long as the object does.
 */
#include "render/world/sectors/RpWorldServices.h"

#include "render/core/RpAtomicServices.h"
#include "render/core/RpGeometry.h"
#include "render/core/RpLightServices.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RpWorldSectorServices.h"
#include "render/core/RwEngine.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpLight.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/sectors/RpWorld.h"
#include "render/world/sectors/RpWorldExtensions.h"

namespace {

RpAtomic* Atomic(void* object) {
    return static_cast<RpAtomic*>(object);
}

// Calls back with each light tied to the leaf, in the order of its light ties.
void ForAllSectorLights(RpWorldSector* sector, RpSectorLightCallBack callback, void* data) {
    // The next link is read before the callback runs, so the callback may untie the light it is
    // given.
    RwLinkList& ties = sector->lightsInWorldSector;
    for (RwLLLink* link = ties.link.next; link != &ties.link;) {
        RwLLLink* next = link->next;
        callback(static_cast<RpLight*>(RW_LINK_OWNER(link, RpTie, lInSector)->object), data);
        link = next;
    }
}

// Goes from the atomic to each sector it is tied to, then to that sector's lights. Nothing filters
// repeats: a light tied to two of the atomic's sectors is reported twice.
void AtomicSectorLights(RpAtomic* atomic, RpSectorLightCallBack callback, void* data) {
    RwLinkList& ties = atomic->llWorldSectorsInAtomic;
    for (RwLLLink* link = ties.link.next; link != &ties.link; link = link->next)
        ForAllSectorLights(RW_LINK_OWNER(link, RpTie, lInObject)->sector, callback, data);
}

// Copies the light's values as they are now, so later changes to the light do not reach the info;
// the frame is passed on as a pointer.
bool LightInfo(const RpLight* light, RpLightInfo* info) {
    *info = RpLightInfo{light->object.object.subType,
                        light->object.object.flags,
                        light->color.red,
                        light->color.green,
                        light->color.blue,
                        light->radius,
                        RpLightGetConeAngle(light),
                        static_cast<RwFrame*>(light->object.object.parent)};
    return true;
}

// Finds a directional light of the current world by its position in the list. The index counts
// down along the links: 2 passes two lights and answers the third. A negative index, one past the
// end or no current world gives null.
RpLight* WorldGlobalLight(int32_t index) {
    const RpWorld* world = static_cast<const RpWorld*>(RpCurrentWorld());
    if (!world || index < 0)
        return nullptr;
    const RwLinkList& lights = world->directionalLightList;
    for (RwLLLink* link = lights.link.next; link != &lights.link; link = link->next)
        if (index-- == 0)
            return RW_LINK_OWNER(link, RpLight, inWorld);
    return nullptr;
}

// The vertex arrays are not copied: the info points at the sector's own, and at its repEntry slot,
// so a caller can change that slot in place.
bool SectorInfo(RpWorldSector* sector, RpWorldSectorInfo* info) {
    *info = RpWorldSectorInfo{sector->numVertices,
                              sector->vertices,
                              sector->normals,
                              {sector->texCoords[0], sector->texCoords[1]},
                              sector->preLitLum,
                              sector->mesh,
                              &sector->repEntry};
    return true;
}

bool WorldInfo(const RpWorld* world, RpWorldInfo* info) {
    *info = RpWorldInfo{world->worldFlags, world->renderCallBack};
    return true;
}

// Relies on the type being the object's first byte, which is read before the object is cast to its
// real type. Null means either an unlisted type or an object with no pipeline of its own; no
// default is looked up here.
RwPipeline* OwnPipeline(const void* object) {
    switch (*static_cast<const uint8_t*>(object)) {
    case RpObjectTypeAtomic:
        return static_cast<const RpAtomic*>(object)->pipeline;
    case RpObjectTypeWorld:
        return static_cast<const RpWorld*>(object)->pipeline;
    case RpObjectKindWorldSector:
        return static_cast<const RpWorldSector*>(object)->pipeline;
    default:
        return nullptr;
    }
}

// The native flag and the material list belong to the world, so a sector whose world cannot be
// found has no owner record; the answer is then false and the output stays untouched.
bool SectorOwner(RpWorldSector* sector, RpMeshOwner* owner) {
    const RpWorld* world = RpWorldSectorGetWorld(sector);
    if (!world)
        return false;
    *owner = RpMeshOwner{sector,
                         true,
                         (world->worldFlags & RpGeometryNativeFlag) != 0,
                         &world->matList,
                         sector->mesh,
                         &sector->repEntry,
                         1,
                         sector->numVertices};
    return true;
}

// The caller names the kind; it is not read from the object, so a wrong kind would read the wrong
// struct. An atomic without geometry and any other kind count 0 triangles.
uint32_t TriangleCount(const void* object, int32_t kind) {
    if (kind == RpObjectKindAtomic) {
        const RpGeometry* geometry = static_cast<const RpAtomic*>(object)->geometry;
        return geometry ? uint32_t(geometry->numTriangles) : 0;
    }
    return kind == RpObjectKindWorldSector ? static_cast<const RpWorldSector*>(object)->numPolygons : 0;
}

}  // namespace

void RpWorldInstallServices() {
    // The empty braces give each entry a defined value, so one that is not assigned below is not
    // left indeterminate.
    RpAtomicService atomics{};
    atomics.geometry = [](RpAtomic* atomic) { return atomic->geometry; };
    atomics.frame = [](RpAtomic* atomic) { return RpAtomicGetFrame(atomic); };
    atomics.instanceData = [](RpAtomic* atomic) { return &atomic->repEntry; };
    atomics.interpolator = [](RpAtomic* atomic) { return &atomic->interpolator.morph; };
    atomics.worldBoundingSphere = RpAtomicGetWorldBoundingSphere;
    atomics.forAllSectorLights = AtomicSectorLights;
    atomics.worldCurrent = [] { return RpCurrentWorld() != nullptr; };
    // Answers the address of the stamp, not its value, so the caller can both test and set it on
    // the light.
    atomics.lightMark = [](RpLight* light) { return &light->lightFrame; };
    RpSetAtomicService(&atomics);

    RpLightService lights{};
    lights.lightInfo = LightInfo;
    lights.worldGlobalLight = WorldGlobalLight;
    lights.lightRegisterPlugin = LightRegisterPlugin;
    RpSetLightService(&lights);

    RpWorldSectorService sectors{};
    sectors.sectorInfo = SectorInfo;
    sectors.worldInfo = WorldInfo;
    sectors.forAllLights = ForAllSectorLights;
    sectors.ownPipeline = OwnPipeline;
    RpSetWorldSectorService(&sectors);

    RpWorldObjectService objects{};
    objects.geometryOwner = RpGeometryMeshOwner;
    objects.worldSectorOwner = SectorOwner;
    objects.materialColour = [](const RpMaterial* material) { return &material->color; };
    objects.materialTexture = [](const RpMaterial* material) { return material->texture; };
    objects.triangleCount = TriangleCount;
    // Both registries are fetched once, at installation, and kept in the table as values.
    objects.geometryRegistry = RpGeometryRegistry();
    objects.worldSectorRegistry = RpWorldSectorGetRegistry();
    objects.materialAddRef = [](RpMaterial* material) { ++material->refCount; };
    objects.materialDestroy = [](RpMaterial* material) { RpMaterialDestroy(material); };
    objects.materialPipeline = [](const RpMaterial* material) { return material->pipeline; };
    objects.materialSurfaceProperties = [](const RpMaterial* material) { return &material->surfaceProps; };
    // The same sphere as in the atomic service, for callers that hold the atomic only as an
    // untyped pointer.
    objects.atomicWorldBoundingSphere = [](void* atomic) { return RpAtomicGetWorldBoundingSphere(Atomic(atomic)); };
    objects.worldSectorBoundingBox = [](const void* sector) {
        return &static_cast<const RpWorldSector*>(sector)->boundingBox;
    };
    RpSetWorldObjectService(&objects);
}
