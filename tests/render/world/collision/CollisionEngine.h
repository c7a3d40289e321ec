#pragma once

#include "../TestEngine.h"

#include "render/core/RpGeometry.h"
#include "render/core/RpMeshHeader.h"
#include "render/world/collision/RpCollision.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/objects/RpObjectModules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace CollisionTest {

inline RwBool AttachCollision() {
    return RpObjectModulesAttach() && RpCollisionPluginAttach() && RpMeshPluginAttach();
}

// A started engine with the object modules and the collision plug-in; the
// geometries made through it are destroyed at the end of the test.
class CollisionFixture : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(engine.Start(AttachCollision)); }
    void TearDown() override {
        for (RpGeometry* geometry : geometries)
            RpGeometryDestroy(geometry);
    }

    // A geometry of the given corners, three per triangle, with one material.
    RpGeometry* Geometry(const std::vector<RwV3d>& corners, int32_t morphTargets = 1) {
        const auto triangles = int32_t(corners.size() / 3);
        RpGeometry* geometry = RpGeometryCreate(int32_t(corners.size()), triangles, rpGEOMETRYPOSITIONS);
        if (morphTargets > 1)
            RpGeometryAddMorphTargets(geometry, morphTargets - 1);
        for (int32_t m = 0; m < morphTargets; ++m)
            for (size_t i = 0; i < corners.size(); ++i)
                geometry->morphTarget[m].verts[i] = corners[i];
        RpMaterial* material = MaterialCreate();
        for (int32_t t = 0; t < triangles; ++t) {
            geometry->triangles[t] = RpTriangle{{uint16_t(3 * t), uint16_t(3 * t + 1), uint16_t(3 * t + 2)}, -1};
            RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[t], material);
        }
        RpMaterialDestroy(material);
        for (int32_t m = 0; m < morphTargets; ++m)
            geometry->morphTarget[m].boundingSphere = RwSphere{{0, 0, 0}, 1000};
        RpGeometryUnlock(geometry);
        geometries.push_back(geometry);
        return geometry;
    }

    // The collision extension's offset in a geometry.
    static int32_t GeometryOffset() {
        for (const RwPluginRegistryEntry* entry = RpGeometryRegistry()->first; entry; entry = entry->next)
            if (entry->pluginID == RpPluginIdCollision)
                return entry->offset;
        return -1;
    }

    std::vector<RpGeometry*> geometries;
    WorldTest::TestEngine engine;
};

}  // namespace CollisionTest
