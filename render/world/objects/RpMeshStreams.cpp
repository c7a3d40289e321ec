/*
 * Connects the extension chunks of geometries and world sectors to the engine core's mesh-set and
 * native-data code. For mesh sets, each callback first asks OwnerOf for a common view of the
 * object and the address of its mesh pointer, so one template serves both kinds. The native-data
 * callbacks only cast the object and forward it. RpMeshStreamsAttach registers everything,
 * geometries first, and has to run before such chunks are read or written.
 */
#include "render/world/objects/RpMeshStreams.h"

#include "render/core/RpGeometry.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/d3d9/RwD3D9NativeData.h"
#include "render/core/d3d9/RwD3D9WorldDriver.h"
#include "render/world/sectors/RpWorld.h"

namespace {

// The owner's view and where its mesh set lives; false when it has none (a sector outside a world).
bool OwnerOf(void* object, bool sector, RpMeshOwner* owner, RpMeshHeader*** mesh) {
    // The mesh address is filled in before the owner is asked for, so it is set even when the
    // answer is false; callers go by the result and not by the pointer.
    if (sector) {
        auto* worldSector = static_cast<RpWorldSector*>(object);
        *mesh = &worldSector->mesh;
        return RpWorldObjects().worldSectorOwner(worldSector, owner);
    }
    auto* geometry = static_cast<RpGeometry*>(object);
    *mesh = &geometry->mesh;
    return RpGeometryMeshOwner(geometry, owner);
}

// The stream callback's signature does not say which kind of object it gets, so the kind is fixed
// at compile time, with one instance for each registry.
template <bool Sector>
RwStream* ReadMeshSet(RwStream* stream, int32_t length, void* object, int32_t, int32_t) {
    RpMeshOwner owner{};
    RpMeshHeader** mesh = nullptr;
    if (!OwnerOf(object, Sector, &owner, &mesh))
        return nullptr;
    // The new set is read completely before the old one is touched, so a failed read leaves the
    // object with the mesh set it had.
    RpMeshHeader* header = RpMeshHeaderStreamRead(stream, &owner, owner.materials, uint32_t(length));
    if (!header)
        return nullptr;
    // A second mesh-set sub-chunk replaces the first.
    if (*mesh)
        RpMeshHeaderFree(*mesh);
    *mesh = header;
    return stream;
}

template <bool Sector>
RwStream* WriteMeshSet(RwStream* stream, int32_t, const void* object, int32_t, int32_t) {
    RpMeshOwner owner{};
    RpMeshHeader** mesh = nullptr;
    // An object without a mesh set has nothing to write. MeshSetSize answers 0 for the same two
    // conditions, and a writer that leaves out sub-chunks of size 0 does not get here.
    if (!OwnerOf(const_cast<void*>(object), Sector, &owner, &mesh) || !*mesh)
        return nullptr;
    return RpMeshHeaderStreamWrite(*mesh, &owner, stream, owner.materials);
}

template <bool Sector>
int32_t MeshSetSize(const void* object, int32_t, int32_t) {
    RpMeshOwner owner{};
    RpMeshHeader** mesh = nullptr;
    if (!OwnerOf(const_cast<void*>(object), Sector, &owner, &mesh) || !*mesh)
        return 0;
    return RpMeshHeaderStreamSize(*mesh, &owner);
}

// The core's reader answers a truth value, while a read callback must answer the stream for
// success and null for failure.
RwStream* ReadGeometryNative(RwStream* stream, int32_t, void* object, int32_t, int32_t) {
    return RpGeometryNativeDataRead(stream, static_cast<RpGeometry*>(object)) ? stream : nullptr;
}

RwStream* WriteGeometryNative(RwStream* stream, int32_t, const void* object, int32_t, int32_t) {
    return RpGeometryNativeDataWrite(stream, static_cast<RpGeometry*>(const_cast<void*>(object)));
}

int32_t GeometryNativeSize(const void* object, int32_t, int32_t) {
    return RpGeometryNativeDataSize(static_cast<RpGeometry*>(const_cast<void*>(object)));
}

RwStream* ReadSectorNative(RwStream* stream, int32_t, void* object, int32_t, int32_t) {
    return RpWorldSectorNativeDataRead(stream, static_cast<RpWorldSector*>(object)) ? stream : nullptr;
}

RwStream* WriteSectorNative(RwStream* stream, int32_t, const void* object, int32_t, int32_t) {
    return RpWorldSectorNativeDataWrite(stream, static_cast<RpWorldSector*>(const_cast<void*>(object)));
}

int32_t SectorNativeSize(const void* object, int32_t, int32_t) {
    return RpWorldSectorNativeDataSize(static_cast<RpWorldSector*>(const_cast<void*>(object)));
}

}  // namespace

// Both extensions have size 0: they add no bytes to the object and exist only to carry stream
// callbacks. Each is registered before its callbacks are set. Registration answers an offset, so
// only a negative value is a failure, and the chain stops at the first one.
RwBool RpMeshStreamsAttach() {
    if (RpGeometryRegisterPlugin(0, RpPluginIdMeshHeader, nullptr, nullptr, nullptr) < 0 ||
        RpGeometryRegisterPluginStream(RpPluginIdMeshHeader, ReadMeshSet<false>, WriteMeshSet<false>,
                                       MeshSetSize<false>) < 0 ||
        RpGeometryRegisterPlugin(0, RpPluginIdNativeData, nullptr, nullptr, nullptr) < 0 ||
        RpGeometryRegisterPluginStream(RpPluginIdNativeData, ReadGeometryNative, WriteGeometryNative,
                                       GeometryNativeSize) < 0)
        return 0;
    // Without a sector registry there is nothing to extend, and that counts as success: a program
    // without worlds still gets the geometry callbacks.
    if (!RpWorldObjects().worldSectorRegistry)
        return 1;
    return RpWorldSectorRegisterPlugin(0, RpPluginIdMeshHeader, nullptr, nullptr, nullptr) >= 0 &&
           RpWorldSectorRegisterPluginStream(RpPluginIdMeshHeader, ReadMeshSet<true>, WriteMeshSet<true>,
                                             MeshSetSize<true>) >= 0 &&
           RpWorldSectorRegisterPlugin(0, RpPluginIdNativeData, nullptr, nullptr, nullptr) >= 0 &&
           RpWorldSectorRegisterPluginStream(RpPluginIdNativeData, ReadSectorNative, WriteSectorNative,
                                             SectorNativeSize) >= 0;
}
