/*
 * Stands in for the world module so the mesh code can run without real geometries, sectors or
 * materials. The opaque pointers the service receives are really fake owners and fake materials,
 * and its functions cast them back. The fixture's constructor installs service and driver before
 * SetUp opens the engine, and its destructor removes the service.
 */
#include "MeshWorld.h"

#include "render/core/RwEngine.h"
#include "render/core/d3d9/RwD3D9InstanceFlags.h"
#include "render/core/d3d9/RwD3D9Raster.h"

namespace RenderTest {

namespace {

// Undoes AsMaterial, so the pointer must have come from a FakeMaterial.
FakeMaterial& Fake(const RpMaterial* material) {
    return *reinterpret_cast<FakeMaterial*>(const_cast<RpMaterial*>(material));
}

bool GeometryOwner(RpGeometry* geometry, RpMeshOwner* owner) {
    *owner = reinterpret_cast<FakeMeshOwner*>(geometry)->Owner();
    return true;
}

bool SectorOwner(RpWorldSector* sector, RpMeshOwner* owner) {
    *owner = reinterpret_cast<FakeMeshOwner*>(sector)->Owner();
    return true;
}

const RwRGBA* Colour(const RpMaterial* material) {
    return &Fake(material).colour;
}

RwTexture* Texture(const RpMaterial* material) {
    return Fake(material).texture;
}

uint32_t Triangles(const void* object, int32_t) {
    return static_cast<const FakeMeshOwner*>(object)->triangles;
}

RwBool AttachPlugins() {
    return RwD3D9RasterPluginAttach() && RpMeshPluginAttach() && RpD3D9InstanceFlagsPluginAttach();
}

}  // namespace

// One object shared by all tests of the process, built on first use.
FakeWorld& World() {
    static FakeWorld world;
    return world;
}

MeshFixture::MeshFixture() {
    // Fresh registries keep registrations of an earlier test from piling up in the shared world.
    World().geometryRegistry = RwPluginRegistryOf(16);
    World().sectorRegistry = RwPluginRegistryOf(16);
    const RpWorldObjectService service = {GeometryOwner, SectorOwner,   Colour,
                                          Texture,       Triangles,
                                          &World().geometryRegistry, &World().sectorRegistry,
                                          nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr};
    RpSetWorldObjectService(&service);
    RwEngineSetDriver(RwD3D9System, AttachPlugins);
}

MeshFixture::~MeshFixture() {
    RpSetWorldObjectService(nullptr);
}

void MeshFixture::SetUp() {
    ASSERT_TRUE(OpenAndStart());
}

// Lays out one block: the header, the mesh array, then all indices back to back. Lists of 4 and 3
// indices give a total of 7, and the second mesh points 4 indices into the area. There must be at
// least one material per list, and the caller frees the block with RpMeshHeaderFree.
RpMeshHeader* MakeHeader(uint32_t flags, const std::vector<std::vector<uint16_t>>& meshes,
                         const std::vector<RpMaterial*>& materials) {
    uint32_t total = 0;
    for (const auto& mesh : meshes)
        total += uint32_t(mesh.size());
    RpMeshHeader* header = RpMeshHeaderAllocate(RpMeshHeaderBlockSize(uint32_t(meshes.size()), total));
    *header = {flags, uint16_t(meshes.size()), RpMeshNextSerialNum(), total, 0};
    RpMesh* mesh = RpMeshHeaderGetMeshes(header);
    uint16_t* area = reinterpret_cast<uint16_t*>(mesh + meshes.size());
    for (size_t m = 0; m < meshes.size(); ++m) {
        mesh[m] = {area, uint32_t(meshes[m].size()), materials[m]};
        for (uint16_t index : meshes[m])
            *area++ = index;
    }
    return header;
}

}  // namespace RenderTest
