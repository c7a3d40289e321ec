#pragma once

#include "render/core/RpMaterialList.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RwResources.h"

#include <cstdint>

// Geometries and world sectors of the mesh and native-data harnesses: the
// fields the world plugin would hand over, and three distinct materials.
namespace RwFuzz {

struct MeshOwner {
    uint8_t kind = RpObjectKindGeometry;  // first, as in the engine's objects
    bool native = true;
    int32_t morphTargets = 1;
    uint32_t numVertices = 0x10000;
    RwResEntry* instanceData = nullptr;

    RpMeshOwner View() {
        return RpMeshOwner{this, kind == RpObjectKindWorldSector, native, Materials(), nullptr, &instanceData,
                           morphTargets, numVertices};
    }

    ~MeshOwner() {
        if (instanceData)
            RwResourcesFreeEntry(instanceData);
    }

    static const RpMaterialList* Materials() {
        static uint32_t storage[3];
        static RpMaterial* entries[3] = {reinterpret_cast<RpMaterial*>(&storage[0]),
                                         reinterpret_cast<RpMaterial*>(&storage[1]),
                                         reinterpret_cast<RpMaterial*>(&storage[2])};
        static const RpMaterialList list = {entries, 3, 3};
        return &list;
    }
};

// Owners as they are; no material is transparent; dynamic geometry lists are the world's.
inline void InstallMeshWorld() {
    static const RpWorldObjectService service = {
        [](RpGeometry* geometry, RpMeshOwner* owner) {
            *owner = reinterpret_cast<MeshOwner*>(geometry)->View();
            return true;
        },
        [](RpWorldSector* sector, RpMeshOwner* owner) {
            *owner = reinterpret_cast<MeshOwner*>(sector)->View();
            return true;
        },
        [](const RpMaterial*) -> const RwRGBA* { return nullptr; },
        [](const RpMaterial*) -> RwTexture* { return nullptr; },
        [](const void*, int32_t) -> uint32_t { return 0; },
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    RpSetWorldObjectService(&service);
}

}  // namespace RwFuzz
