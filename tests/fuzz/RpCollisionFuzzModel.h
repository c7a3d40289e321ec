#pragma once

#include "render/core/RpGeometry.h"
#include "render/world/collision/RpCollision.h"
#include "render/world/objects/RpMaterial.h"

#include <cstdint>

// The geometry the collision harness reads its extension into, and its seeds
// are written from: a 8 x 8 grid of triangles, rising towards +x.
namespace RpCollisionFuzz {

inline constexpr int32_t Triangles = 64;

inline RpGeometry* Grid() {
    RpGeometry* geometry = RpGeometryCreate(Triangles * 3, Triangles, rpGEOMETRYPOSITIONS);
    if (!geometry)
        return nullptr;
    RpMaterial* material = MaterialCreate();
    for (int32_t t = 0; t < Triangles; ++t) {
        const auto x = float(t % 8);
        const auto y = float(t / 8);
        RwV3d* v = &geometry->morphTarget[0].verts[3 * t];
        v[0] = {x, y, x / 4};
        v[1] = {x + 1, y, x / 4};
        v[2] = {x, y + 1, x / 4 + 0.5f};
        geometry->triangles[t] = RpTriangle{{uint16_t(3 * t), uint16_t(3 * t + 1), uint16_t(3 * t + 2)}, 0};
        RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[t], material);
    }
    RpMaterialDestroy(material);
    geometry->morphTarget[0].boundingSphere = {{4, 4, 1}, 6};
    RpGeometryUnlock(geometry);
    return geometry;
}

// The collision extension's offset in a geometry; -1 without the plug-in.
inline int32_t GeometryOffset() {
    for (const RwPluginRegistryEntry* entry = RpGeometryRegistry()->first; entry; entry = entry->next)
        if (entry->pluginID == RpPluginIdCollision)
            return entry->offset;
    return -1;
}

}  // namespace RpCollisionFuzz
