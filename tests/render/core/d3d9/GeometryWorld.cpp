#include "GeometryWorld.h"
#include "../StandInServices.h"

#include "render/core/RpMeshHeader.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RwChunk.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/d3d9/RwD3D9InstanceFlags.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9Transforms.h"

namespace RenderTest {

namespace {

CountedMaterial& Fake(const RpMaterial* material) {
    return *reinterpret_cast<CountedMaterial*>(const_cast<RpMaterial*>(material));
}

RwPluginRegistry g_sectors = RwPluginRegistryOf(16);

RpMaterial* ReadMaterial(RwStream* stream) {
    int32_t id = 0;
    if (!RwStreamReadInt32(stream, &id, sizeof(id)))
        return nullptr;
    CountedMaterial& material = GeometryFixture::ReadMaterials().emplace_back();
    material.id = id;
    return reinterpret_cast<RpMaterial*>(&material);
}

RwBool AttachPlugins() {
    return RwD3D9RasterPluginAttach() && RpMeshPluginAttach() && RpD3D9InstanceFlagsPluginAttach();
}

}  // namespace

std::deque<CountedMaterial>& GeometryFixture::ReadMaterials() {
    static std::deque<CountedMaterial> materials;
    return materials;
}

RwError GeometryFixture::TakeError() {
    RwError error{0, 0};
    RwErrorGet(&error);
    return error;
}

GeometryFixture::GeometryFixture() {
    ReadMaterials().clear();
    g_sectors = RwPluginRegistryOf(16);
    RpWorldObjectService service{};
    service.geometryOwner = RpGeometryMeshOwner;
    service.materialColour = [](const RpMaterial* material) -> const RwRGBA* { return &Fake(material).colour; };
    service.materialTexture = [](const RpMaterial* material) { return Fake(material).texture; };
    service.geometryRegistry = RpGeometryRegistry();
    service.worldSectorRegistry = &g_sectors;
    service.materialAddRef = [](RpMaterial* material) { ++Fake(material).refs; };
    service.materialDestroy = [](RpMaterial* material) { --Fake(material).refs; };
    service.materialStreamRead = ReadMaterial;
    service.materialSurfaceProperties = [](const RpMaterial*) {
        static const RwSurfaceProperties properties = {1.0f, 0.0f, 1.0f};
        return &properties;
    };
    service.atomicWorldBoundingSphere = [](void* atomic) { return static_cast<const RwSphere*>(atomic); };
    RpSetWorldObjectService(&service);
    InstallPluginStreamStandIn();
    RwEngineSetDriver(RwD3D9System, AttachPlugins);
}

GeometryFixture::~GeometryFixture() {
    RpSetWorldObjectService(nullptr);
    RemoveStandInServices();
}

void GeometryFixture::SetUp() {
    arenaSize = 1 << 16;
    ASSERT_TRUE(OpenAndStart());
    TakeError();
}

void Append(std::vector<uint8_t>& bytes, const void* data, size_t size) {
    const auto* begin = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), begin, begin + size);
}

namespace {

void ChunkHeader(std::vector<uint8_t>& bytes, uint32_t type, uint32_t length, uint32_t version = RwLibraryVersion) {
    MemoryWriter writer;
    RwStreamWriteChunkHeader(writer.Stream(), type, length, version, RwLibraryBuild);
    const std::vector<uint8_t> header = writer.Finish();
    bytes.insert(bytes.end(), header.begin(), header.end());
}

}  // namespace

std::vector<uint8_t> MaterialListChunk(const std::vector<int32_t>& entries) {
    std::vector<uint8_t> body;
    ChunkHeader(body, RwChunkStruct, uint32_t(4 + 4 * entries.size()));
    AppendValue(body, int32_t(entries.size()));
    for (int32_t entry : entries)
        AppendValue(body, entry);
    int32_t id = 1;
    for (int32_t entry : entries)
        if (entry < 0) {
            ChunkHeader(body, RpChunkMaterial, 4);
            AppendValue(body, id++);
        }
    std::vector<uint8_t> bytes;
    ChunkHeader(bytes, RpChunkMaterialList, uint32_t(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

std::vector<uint8_t> GeometryChunk::Bytes() const {
    std::vector<uint8_t> bytes;
    ChunkHeader(bytes, RwChunkStruct, uint32_t(16 + arrays.size()), structVersion);
    AppendValue(bytes, format);
    AppendValue(bytes, triangles);
    AppendValue(bytes, vertices);
    AppendValue(bytes, morphTargets);
    bytes.insert(bytes.end(), arrays.begin(), arrays.end());
    const std::vector<uint8_t> list = MaterialListChunk(materialEntries);
    bytes.insert(bytes.end(), list.begin(), list.end());
    ChunkHeader(bytes, RwChunkExtension, 0);
    return bytes;
}

}  // namespace RenderTest
