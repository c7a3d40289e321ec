#pragma once

#include "DriverFixture.h"

#include "render/core/RpMaterialList.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RwImage.h"
#include "render/core/RwPlugin.h"

#include <cstdint>
#include <deque>
#include <vector>

struct RwTexture;

namespace RenderTest {

// A material of the tests: the fields the mesh code reads.
struct FakeMaterial {
    RwRGBA colour{255, 255, 255, 255};
    RwTexture* texture = nullptr;
};

inline RpMaterial* AsMaterial(FakeMaterial& material) {
    return reinterpret_cast<RpMaterial*>(&material);
}

// A geometry or world sector of the tests: its kind byte first, as the engine's objects.
struct FakeMeshOwner {
    uint8_t kind = RpObjectKindGeometry;
    bool native = true;
    int32_t morphTargets = 1;
    uint32_t numVertices = 0;
    uint32_t triangles = 0;
    RpMaterialList materials{nullptr, 0, 0};
    RpMeshHeader* meshHeader = nullptr;
    RwResEntry* instanceData = nullptr;

    RpMeshOwner Owner() {
        return RpMeshOwner{this, kind == RpObjectKindWorldSector, native, &materials, meshHeader, &instanceData,
                           morphTargets, numVertices};
    }
};

// What the fake world service saw.
struct FakeWorld {
    RwPluginRegistry geometryRegistry = RwPluginRegistryOf(16);
    RwPluginRegistry sectorRegistry = RwPluginRegistryOf(16);
};
FakeWorld& World();

// The driver fixture with the mesh module and the fake world service installed.
class MeshFixture : public DriverFixture {
protected:
    MeshFixture();
    ~MeshFixture() override;
    void SetUp() override;
};

// A header of one mesh per index list, all of kind `flags`.
RpMeshHeader* MakeHeader(uint32_t flags, const std::vector<std::vector<uint16_t>>& meshes,
                         const std::vector<RpMaterial*>& materials);

}  // namespace RenderTest
