#pragma once

#include "GeometryWorld.h"

#include "render/core/RpLightServices.h"
#include "render/core/RpWorldSectorServices.h"
#include "render/core/RwBBox.h"
#include "render/core/RwTypes.h"

#include <cstdint>
#include <vector>

struct RpMeshHeader;
struct RwPipeline;
struct RwResEntry;

namespace RenderTest {

// A light of the stand-in world: what it reports, its slot and its gather mark.
struct SceneLight {
    RpLightInfo info{};
    alignas(8) uint8_t slot[16] = {};
    uint16_t mark = 0;
};

// A world sector of the stand-in world, its kind byte first as the engine's objects.
struct FakeSector {
    uint8_t kind = 255;
    uint8_t header[15] = {};
    uint8_t plugins[64] = {};  // the sector registry's plugin data from offset 16
    std::vector<RwV3d> vertices;
    std::vector<int8_t> normals;  // four a vertex
    std::vector<RwV2d> texCoords[2];
    std::vector<RwRGBA> preLit;
    RpMeshHeader* mesh = nullptr;
    RwResEntry* entry = nullptr;
    std::vector<SceneLight*> lights;
    RwBBox box{{1e6f, 1e6f, 1e6f}, {-1e6f, -1e6f, -1e6f}};
    RwPipeline* pipeline = nullptr;
    uint32_t triangles = 0;
};

// The world being rendered.
struct FakeWorldRecord {
    uint8_t kind = 7;
    uint32_t flags = 0;
    std::vector<SceneLight*> globalLights;
    RpWorldSectorRenderCallBack render = nullptr;
    RwPipeline* pipeline = nullptr;
};

inline RpWorldSector* AsSector(FakeSector& sector) {
    return reinterpret_cast<RpWorldSector*>(&sector);
}
inline RpLight* AsLight(SceneLight* light) {
    return reinterpret_cast<RpLight*>(light);
}

// The geometry fixture with world-sector, light and atomic services over the
// stand-in world below, made the engine's current world; the light slots are
// attached and open. `devCaps`, `declTypes` set before SetUp reach the device.
class SectorFixture : public GeometryFixture {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // The services over the stand-in world and the light slots, on a started engine.
    void InstallWorld();
    // Gives the light its slot; the light must outlive the test.
    void AddLightSlot(SceneLight& light);
    // Frees the sector's instance data and mesh header.
    static void Release(FakeSector& sector);

    static FakeWorldRecord& CurrentWorld();
    uint32_t declTypes = 0;
};

// A grid of n x n quads (two triangles each) in the plane y = 0 from `origin`,
// `size` wide, one material, normals up, texture coordinates 0..1 over the grid.
void MakeGrid(FakeSector& sector, int32_t n, float size, RwV3d origin, RpMaterial* material, RwRGBA colour);

}  // namespace RenderTest
