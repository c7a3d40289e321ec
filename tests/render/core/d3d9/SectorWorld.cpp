#include "SectorWorld.h"

#include "render/core/RpAtomicServices.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RwEngine.h"
#include "render/core/RwImage.h"
#include "render/core/RwResources.h"
#include "render/core/RwVector.h"
#include "render/core/d3d9/RwD3D9Lights.h"

#include <algorithm>
#include <cstddef>

namespace RenderTest {

namespace {

RwPluginObjectConstructor g_slotConstruct = nullptr;

FakeSector& Sector(const void* sector) {
    return *static_cast<FakeSector*>(const_cast<void*>(sector));
}

void InstallServices() {
    RpWorldSectorService sectors{};
    sectors.sectorInfo = [](RpWorldSector* object, RpWorldSectorInfo* info) {
        FakeSector& sector = Sector(object);
        *info = RpWorldSectorInfo{uint16_t(sector.vertices.size()),
                                  sector.vertices.empty() ? nullptr : sector.vertices.data(),
                                  sector.normals.empty() ? nullptr : sector.normals.data(),
                                  {sector.texCoords[0].empty() ? nullptr : sector.texCoords[0].data(),
                                   sector.texCoords[1].empty() ? nullptr : sector.texCoords[1].data()},
                                  sector.preLit.empty() ? nullptr : sector.preLit.data(),
                                  sector.mesh,
                                  &sector.entry};
        return true;
    };
    sectors.worldInfo = [](const RpWorld* world, RpWorldInfo* info) {
        const auto* record = reinterpret_cast<const FakeWorldRecord*>(world);
        *info = RpWorldInfo{record->flags, record->render};
        return true;
    };
    sectors.forAllLights = [](RpWorldSector* sector, RpSectorLightCallBack callback, void* data) {
        for (SceneLight* light : Sector(sector).lights)
            callback(AsLight(light), data);
    };
    sectors.ownPipeline = [](const void* object) {
        const uint8_t kind = *static_cast<const uint8_t*>(object);
        return kind == 255 ? Sector(object).pipeline
                           : const_cast<FakeWorldRecord*>(static_cast<const FakeWorldRecord*>(object))->pipeline;
    };
    RpSetWorldSectorService(&sectors);

    RpLightService lights{};
    lights.lightInfo = [](const RpLight* light, RpLightInfo* info) {
        *info = reinterpret_cast<const SceneLight*>(light)->info;
        return true;
    };
    lights.worldGlobalLight = [](int32_t index) {
        const auto& global = SectorFixture::CurrentWorld().globalLights;
        return size_t(index) < global.size() ? AsLight(global[size_t(index)]) : nullptr;
    };
    lights.lightRegisterPlugin = [](int32_t, uint32_t, RwPluginObjectConstructor construct, RwPluginObjectDestructor,
                                    RwPluginObjectCopy) {
        g_slotConstruct = construct;
        return int32_t(offsetof(SceneLight, slot));
    };
    RpSetLightService(&lights);

    RpAtomicService atomics{};
    atomics.worldCurrent = [] { return true; };
    atomics.lightMark = [](RpLight* light) { return &reinterpret_cast<SceneLight*>(light)->mark; };
    RpSetAtomicService(&atomics);

    RpWorldObjectService objects = RpWorldObjects();
    objects.triangleCount = [](const void* object, int32_t) { return Sector(object).triangles; };
    objects.worldSectorBoundingBox = [](const void* object) -> const RwBBox* { return &Sector(object).box; };
    RpSetWorldObjectService(&objects);
}

}  // namespace

FakeWorldRecord& SectorFixture::CurrentWorld() {
    static FakeWorldRecord world;
    return world;
}

void SectorFixture::SetUp() {
    profile.caps.DeclTypes = declTypes;
    GeometryFixture::SetUp();
    InstallWorld();
}

void SectorFixture::InstallWorld() {
    CurrentWorld() = FakeWorldRecord{};
    InstallServices();
    g_rwEngineInstance->currentWorld = &CurrentWorld();
    ASSERT_TRUE(RwD3D9LightSlotPluginAttach());
    RwD3D9LightSlotsOpen();
}

void SectorFixture::TearDown() {
    RwD3D9LightSlotsRelease();
    if (g_rwEngineInstance)
        g_rwEngineInstance->currentWorld = nullptr;
    RpSetWorldSectorService(nullptr);
    RpSetLightService(nullptr);
    RpSetAtomicService(nullptr);
}

void SectorFixture::AddLightSlot(SceneLight& light) {
    g_slotConstruct(&light, int32_t(offsetof(SceneLight, slot)), 16);
}

void SectorFixture::Release(FakeSector& sector) {
    if (sector.entry)
        RwResourcesFreeEntry(sector.entry);
    sector.entry = nullptr;
    if (sector.mesh)
        RpMeshHeaderFree(sector.mesh);
    sector.mesh = nullptr;
}

void MakeGrid(FakeSector& sector, int32_t n, float size, RwV3d origin, RpMaterial* material, RwRGBA colour) {
    const int32_t side = n + 1;
    const float step = size / float(n);
    for (int32_t z = 0; z < side; ++z)
        for (int32_t x = 0; x < side; ++x) {
            sector.vertices.push_back({origin.x + step * float(x), origin.y, origin.z + step * float(z)});
            sector.normals.insert(sector.normals.end(), {0, 127, 0, 0});
            sector.texCoords[0].push_back({float(x) / float(n), float(z) / float(n)});
            sector.texCoords[1].push_back({float(z) / float(n), float(x) / float(n)});
            sector.preLit.push_back(colour);
        }
    std::vector<uint16_t> indices;
    for (int32_t z = 0; z < n; ++z)
        for (int32_t x = 0; x < n; ++x) {
            const auto corner = uint16_t(z * side + x);
            const auto right = uint16_t(corner + 1);
            const auto above = uint16_t(corner + side);
            indices.insert(indices.end(), {corner, above, right, right, above, uint16_t(above + 1)});
        }
    sector.triangles = uint32_t(indices.size() / 3);
    RpMeshHeader* header = RpMeshHeaderAllocate(RpMeshHeaderBlockSize(1, uint32_t(indices.size())));
    *header = {RpMeshHeaderTriList, 1, RpMeshNextSerialNum(), uint32_t(indices.size()), 0};
    RpMesh* mesh = RpMeshHeaderGetMeshes(header);
    auto* area = reinterpret_cast<uint16_t*>(mesh + 1);
    *mesh = {area, uint32_t(indices.size()), material};
    std::copy(indices.begin(), indices.end(), area);
    sector.mesh = header;
    sector.box = {{origin.x + size, origin.y, origin.z + size}, origin};
}

}  // namespace RenderTest
