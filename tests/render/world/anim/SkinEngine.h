/*
 * Gives the skin data tests a running engine and small geometries and atomics to put skins on.
 * Geometry and On record what they make, and TearDown destroys it while the engine member is still
 * alive.
 */
#pragma once

#include "AnimEngine.h"

#include "render/core/RpGeometry.h"
#include "render/core/RpMeshHeader.h"
#include "render/world/anim/RpSkin.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpMaterial.h"

#include <gtest/gtest.h>

#include <vector>

namespace SkinTest {

// Stops at the first plug-in that fails, which makes the engine's start fail too.
inline RwBool AttachSkin() {
    return AnimTest::AttachAnimation() && RpMeshPluginAttach() && RpSkinPluginAttach();
}

// An engine with the skin plug-in; geometries and atomics made through it are destroyed at the end.
class SkinEngine : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(engine.Start(AttachSkin)); }
    void TearDown() override {
        // Atomics go first, since they refer to the geometries.
        for (RpAtomic* atomic : atomics)
            RpAtomicDestroy(atomic);
        for (RpGeometry* geometry : geometries)
            RpGeometryDestroy(geometry);
    }

    // `vertices` vertices in `meshes` meshes of one triangle each, one material a mesh.
    RpGeometry* Geometry(int32_t vertices, int32_t meshes = 1) {
        RpGeometry* geometry = RpGeometryCreate(vertices, meshes, rpGEOMETRYPOSITIONS | rpGEOMETRYNORMALS);
        for (int32_t m = 0; m < meshes; ++m) {
            RpTriangle& triangle = geometry->triangles[m];
            for (int k = 0; k < 3; ++k)
                triangle.vertIndex[k] = uint16_t((m + k) % vertices);
            // A material of its own for each triangle puts each into a separate mesh.
            RpMaterial* material = MaterialCreate();
            RpGeometryTriangleSetMaterial(geometry, &triangle, material);
            RpMaterialDestroy(material);
        }
        // Unlocking builds the meshes, so it comes after all triangles have their materials.
        RpGeometryUnlock(geometry);
        geometries.push_back(geometry);
        return geometry;
    }

    // The atomic has no frame and no skin type; a test that needs them sets them.
    RpAtomic* On(RpGeometry* geometry) {
        RpAtomic* atomic = AtomicCreate();
        AtomicSetGeometry(atomic, geometry, 0);
        atomics.push_back(atomic);
        return atomic;
    }

    std::vector<RpAtomic*> atomics;
    std::vector<RpGeometry*> geometries;
    WorldTest::TestEngine engine;
};

}  // namespace SkinTest
