/*
 * Gives geometries and world sectors an extra 32-bit word of plugin space and reads and writes it
 * through a byte offset. Attaching registers with the engine, then with the geometry registry,
 * then with the world-sector registry, and keeps the offsets the last two return. The getters and
 * setters add those offsets to the object's address unchecked, so they need a successful attach
 * first.
 */
#include "render/core/d3d9/RwD3D9InstanceFlags.h"

#include "render/core/RpWorldObjectServices.h"
#include "render/core/RwEngine.h"
#include "render/core/RwPlugin.h"

#include <cstring>

namespace {

// Byte offset of the word inside a geometry; negative while no space has been granted.
int32_t g_geometryOffset = -1;
int32_t g_sectorOffset = -1;
int32_t g_openCount = 0;

uint32_t& Word(void* object, int32_t offset) {
    return *reinterpret_cast<uint32_t*>(static_cast<char*>(object) + offset);
}

uint32_t ReadWord(const void* object, int32_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, static_cast<const char*>(object) + offset, sizeof(value));
    return value;
}

void* RpD3D9InstanceFlagsOpen(void* instance, int32_t, int32_t) {
    ++g_openCount;
    return instance;
}

void* RpD3D9InstanceFlagsClose(void* instance, int32_t, int32_t) {
    --g_openCount;
    return instance;
}

// Serves as both constructor and destructor callback, so the word is 0 before the first set and
// again once the object goes.
void* ClearFlags(void* object, int32_t offset, int32_t) {
    Word(object, offset) = 0;
    return object;
}

void* RpD3D9InstanceFlagsCopy(void* destination, const void* source, int32_t offset, int32_t) {
    Word(destination, offset) = ReadWord(source, offset);
    return destination;
}

}  // namespace

// The first failure ends the attach with 0, and registrations already made stay in place. A
// missing registry yields -1, which takes the same path as a refused registration.
RwBool RpD3D9InstanceFlagsPluginAttach() {
    if (RwEngineRegisterPlugin(0, RpPluginIdInstanceFlags, RpD3D9InstanceFlagsOpen, RpD3D9InstanceFlagsClose) < 0)
        return 0;
    RwPluginRegistry* geometries = RpWorldObjects().geometryRegistry;
    g_geometryOffset = geometries ? RwPluginRegistryAddPlugin(geometries, 4, RpPluginIdInstanceFlags, ClearFlags,
                                                              ClearFlags, RpD3D9InstanceFlagsCopy)
                                  : -1;
    if (g_geometryOffset < 0)
        return 0;
    RwPluginRegistry* sectors = RpWorldObjects().worldSectorRegistry;
    g_sectorOffset = sectors ? RwPluginRegistryAddPlugin(sectors, 4, RpPluginIdInstanceFlags, ClearFlags,
                                                         ClearFlags, RpD3D9InstanceFlagsCopy)
                             : -1;
    return g_sectorOffset >= 0;
}

void RpD3D9GeometrySetInstanceFlags(RpGeometry* geometry, uint32_t flags) {
    Word(geometry, g_geometryOffset) = flags;
}

uint32_t RpD3D9GeometryGetInstanceFlags(const RpGeometry* geometry) {
    return ReadWord(geometry, g_geometryOffset);
}

void RpD3D9WorldSectorSetInstanceFlags(RpWorldSector* sector, uint32_t flags) {
    Word(sector, g_sectorOffset) = flags;
}

uint32_t RpD3D9WorldSectorGetInstanceFlags(const RpWorldSector* sector) {
    return ReadWord(sector, g_sectorOffset);
}

int32_t RpD3D9InstanceFlagsOpenCount() {
    return g_openCount;
}
