// Frames of a world on OpenGL through EGL at 1024 × 768: 200 prelit, lit and
// textured world sectors of 2,000 triangles each drawn through the
// world-sector all-in-one node, and 200 atomics standing on them through the
// atomic node, under one directional light; frames per second and draw calls
// per frame.
#include "BenchScene.h"
#include "D3D9BenchEngine.h"
#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "render/core/RpAtomicServices.h"
#include "render/core/RpGeometry.h"
#include "render/core/RpLightServices.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RpWorldSectorServices.h"
#include "render/core/RwBBox.h"
#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFrame.h"
#include "render/core/RwImage.h"
#include "render/core/RwPipeline.h"
#include "render/core/RwRaster.h"
#include "render/core/RwResources.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9AtomicAllInOne.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9InstanceFlags.h"
#include "render/core/d3d9/RwD3D9Lights.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/core/d3d9/RwD3D9WorldSectorAllInOne.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

using namespace D3D9;

constexpr int Width = 1024;
constexpr int Height = 768;
constexpr int SectorColumns = 20;
constexpr int SectorRows = 10;
constexpr float SectorSize = 8.0f;
// A sector: 40 × 25 quads, 2,000 triangles.
constexpr int QuadsAcross = 40;
constexpr int QuadsDown = 25;
// MakeAtomics places atomic i on sector i, so this may not exceed SectorColumns * SectorRows,
// which is also 200.
constexpr int Atomics = 200;

// Passed to the engine as an RpMaterial pointer by reinterpret_cast. Its fields are reached
// through the callbacks of InstallWorldServices, so the layout here is free.
struct Material {
    RwRGBA colour{255, 255, 255, 255};
    RwTexture* texture = nullptr;
};

struct Light {
    RpLightInfo info{};
    // Plugin memory inside the light. The lightRegisterPlugin callback returns this array's
    // offset, and MakeLight runs the constructor on its 16 bytes.
    alignas(8) uint8_t slot[16] = {};
    uint16_t mark = 0;
};

struct Sector {
    uint8_t kind = 255;
    // Together with kind this fills the first 80 bytes, so the registry, which starts at 16, has
    // 64 bytes for plugin data before the vectors begin. Plugins that need more must have a larger
    // array.
    uint8_t plugins[79] = {};  // the sector registry's plugin data from offset 16
    std::vector<RwV3d> vertices;
    // Four signed bytes per vertex, x, y, z and a padding byte, with 127 standing for 1.
    std::vector<int8_t> normals;
    std::vector<RwV2d> texCoords;
    std::vector<RwRGBA> preLit;
    RpMeshHeader* mesh = nullptr;
    // The sectorInfo callback hands out the address of this pointer, so the pipeline can keep its
    // instanced data here between frames. The engine's destructor frees it.
    RwResEntry* entry = nullptr;
    RwBBox box{};
    uint32_t triangles = 0;
};

struct Atomic {
    uint8_t kind = 1;
    RwFrame* frame = nullptr;
    RwResEntry* entry = nullptr;
    // World-space bounds, worked out once in MakeAtomics. They don't follow the frame, so code
    // that moves an atomic must also update this.
    RwSphere sphere{};
};

struct World {
    uint8_t kind = 7;
    RpGeometry* box = nullptr;
    Material ground;
    Material boxMaterial;
    Light sun;
};

// The service callbacks are lambdas without captures, because the services take plain function
// pointers. They find the current scene through this global, which must be set before one of them
// runs.
World* g_world = nullptr;
// Filled in by the lightRegisterPlugin callback and called later by MakeLight, so the light slot
// plugin has to be attached before the light is made.
RwPluginObjectConstructor g_slotConstruct = nullptr;
RwPluginRegistry g_sectors = RwPluginRegistryOf(16);

// Takes a const pointer and drops the const, so one helper serves the read-only queries and also
// sectorInfo, which gives out the address of entry.
Sector& SectorOf(const void* sector) {
    return *static_cast<Sector*>(const_cast<void*>(sector));
}
Atomic& AtomicOf(RpAtomic* atomic) {
    return *reinterpret_cast<Atomic*>(atomic);
}
const Material& MaterialOf(const RpMaterial* material) {
    return *reinterpret_cast<const Material*>(material);
}

void InstallWorldServices() {
    RpWorldObjectService objects{};
    objects.geometryOwner = RpGeometryMeshOwner;
    objects.geometryRegistry = RpGeometryRegistry();
    objects.worldSectorRegistry = &g_sectors;
    objects.materialColour = [](const RpMaterial* m) -> const RwRGBA* { return &MaterialOf(m).colour; };
    objects.materialTexture = [](const RpMaterial* m) { return MaterialOf(m).texture; };
    // Reference counting does nothing here: both materials are members of World and live as long
    // as the engine object.
    objects.materialAddRef = [](RpMaterial*) {};
    objects.materialDestroy = [](RpMaterial*) {};
    objects.materialSurfaceProperties = [](const RpMaterial*) {
        // Ambient 1, specular 0, diffuse 1, shared by both materials.
        static const RwSurfaceProperties properties = {1.0f, 0.0f, 1.0f};
        return &properties;
    };
    objects.triangleCount = [](const void* object, int32_t) { return SectorOf(object).triangles; };
    objects.worldSectorBoundingBox = [](const void* object) -> const RwBBox* { return &SectorOf(object).box; };
    objects.atomicWorldBoundingSphere = [](void* atomic) -> const RwSphere* {
        return &AtomicOf(static_cast<RpAtomic*>(atomic)).sphere;
    };
    RpSetWorldObjectService(&objects);
    RpWorldSectorService sectors{};
    sectors.sectorInfo = [](RpWorldSector* object, RpWorldSectorInfo* info) {
        // The info points into the sector's own vectors, so these may not grow or move once
        // drawing has begun.
        Sector& sector = SectorOf(object);
        *info = {uint16_t(sector.vertices.size()), sector.vertices.data(), sector.normals.data(),
                 {sector.texCoords.data(), nullptr},     sector.preLit.data(),   sector.mesh,
                 &sector.entry};
        return true;
    };
    sectors.worldInfo = [](const RpWorld*, RpWorldInfo* info) {
        *info = {rpGEOMETRYPRELIT | rpGEOMETRYNORMALS | rpGEOMETRYLIGHT | rpGEOMETRYTEXTURED, nullptr};
        return true;
    };
    // No sector reports local lights, and neither does an atomic below. The light in the scene
    // arrives through worldGlobalLight instead.
    sectors.forAllLights = [](RpWorldSector*, RpSectorLightCallBack, void*) {};
    RpSetWorldSectorService(&sectors);
    RpAtomicService atomics{};
    atomics.geometry = [](RpAtomic*) { return g_world->box; };
    atomics.frame = [](RpAtomic* atomic) { return AtomicOf(atomic).frame; };
    atomics.instanceData = [](RpAtomic* atomic) { return &AtomicOf(atomic).entry; };
    atomics.worldBoundingSphere = [](RpAtomic* atomic) -> const RwSphere* { return &AtomicOf(atomic).sphere; };
    atomics.worldCurrent = [] { return true; };
    atomics.lightMark = [](RpLight* light) { return &reinterpret_cast<Light*>(light)->mark; };
    atomics.forAllSectorLights = [](RpAtomic*, RpSectorLightCallBack, void*) {};
    RpSetAtomicService(&atomics);
    RpLightService lights{};
    lights.lightInfo = [](const RpLight* light, RpLightInfo* info) {
        *info = reinterpret_cast<const Light*>(light)->info;
        return true;
    };
    lights.worldGlobalLight = [](int32_t index) {
        // Index 0 is the sun and any other index gives null, which marks the end of the list.
        return index == 0 ? reinterpret_cast<RpLight*>(&g_world->sun) : nullptr;
    };
    lights.lightRegisterPlugin = [](int32_t, uint32_t, RwPluginObjectConstructor construct, RwPluginObjectDestructor,
                                    RwPluginObjectCopy) {
        g_slotConstruct = construct;
        // The returned offset tells the plugin where its data lies within a Light.
        return int32_t(offsetof(Light, slot));
    };
    RpSetLightService(&lights);
}

IDirect3D9* CreateOpenGl(UINT) {
    return CreateDirect3D(BackEnd::OpenGL, StartingProfile());
}

RwBool AttachPlugins() {
    // Evaluated from left to right, stopping at the first plugin that can't be attached.
    return RwD3D9RasterPluginAttach() && RpMeshPluginAttach() && RpD3D9InstanceFlagsPluginAttach();
}

// The engine on OpenGL with the stand-in world and a camera looking down on it.
class WorldEngine {
public:
    WorldEngine() {
        g_world = &m_world;
        // Starts again from 16 bytes, so plugin space registered by an earlier engine in the same
        // process isn't added to this one's.
        g_sectors = RwPluginRegistryOf(16);
        // The services come before the engine start and the plugin attachment, because attaching
        // the light slots goes through the light service and sets g_slotConstruct.
        InstallWorldServices();
        m_started = RenderBench::StartD3D9Engine(m_window.Handle(), CreateOpenGl, AttachPlugins, 1 << 24) &&
                    RwD3D9LightSlotPluginAttach() && RwD3D9LightSlotsOpen();
        if (m_started) {
            g_rwEngineInstance->currentWorld = &m_world;
            // The order matters: MakeAtomics reads the boxes that MakeSectors computes. A step
            // that fails stops the chain and leaves the later members empty, which is why the
            // destructor tests most of them for null.
            m_started = MakeCamera() && MakeLight() && MakeSectors() && MakeBox() && MakeAtomics();
        }
    }
    ~WorldEngine() {
        for (Atomic& atomic : m_atomics) {
            if (atomic.entry)
                RwResourcesFreeEntry(atomic.entry);
            RwFrameDestroy(atomic.frame);
        }
        // The instanced data and the meshes are released while the engine is still running, since
        // they belong to its resource and memory systems.
        for (Sector& sector : m_sectors) {
            if (sector.entry)
                RwResourcesFreeEntry(sector.entry);
            if (sector.mesh)
                RpMeshHeaderFree(sector.mesh);
        }
        if (m_world.box)
            RpGeometryDestroy(m_world.box);
        for (Material* material : {&m_world.ground, &m_world.boxMaterial})
            if (material->texture)
                RwTextureDestroy(material->texture);
        if (m_camera)
            RenderBench::DestroyBenchCamera(m_camera);
        for (RwFrame* frame : {m_cameraFrame, m_world.sun.info.frame})
            if (frame)
                RwFrameDestroy(frame);
        RwD3D9LightSlotsRelease();
        if (g_rwEngineInstance)
            g_rwEngineInstance->currentWorld = nullptr;
        RenderBench::EndD3D9Engine(m_started);
        // The services are withdrawn after the engine has ended, so its shutdown can still call
        // them. g_world goes last because the callbacks read it.
        RpSetLightService(nullptr);
        RpSetAtomicService(nullptr);
        RpSetWorldSectorService(nullptr);
        RpSetWorldObjectService(nullptr);
        g_world = nullptr;
    }
    WorldEngine(const WorldEngine&) = delete;
    WorldEngine& operator=(const WorldEngine&) = delete;

    bool Started() const { return m_started; }

    bool DrawFrame() {
        RwRGBA background{40, 50, 70, 255};
        if (!RwCameraBeginUpdate(m_camera) || !RwCameraClear(m_camera, &background, RwCameraClearImage | RwCameraClearZ))
            return false;
        bool drawn = true;
        for (Sector& sector : m_sectors) {
            const RwPipelineExecParams params{&sector, nullptr};
            // The node is called before "&& drawn" is tested, so one failure doesn't keep the
            // remaining objects from being drawn.
            drawn = RwD3D9WorldSectorAllInOneNodeBody(&m_sectorNode, &params) && drawn;
        }
        for (Atomic& atomic : m_atomics) {
            const RwPipelineExecParams params{&atomic, nullptr};
            drawn = RwD3D9AtomicAllInOneNodeBody(&m_atomicNode, &params) && drawn;
        }
        // drawn comes last for the same reason: a frame with a failed object is still ended and
        // shown before false is returned.
        return RwCameraEndUpdate(m_camera) && RwD3D9RasterShowRaster(m_camera->frameBuffer, nullptr, 0) && drawn;
    }

    CCallLog& Log() { return RecordingDevice(RwD3D9GetDevice())->Log(); }

private:
    bool MakeCamera() {
        if (!RenderBench::MakeBenchCamera(Width, Height, 1.0f, 400.0f, m_cameraFrame, m_camera))
            return false;
        // High above the middle of the near edge, looking down over the whole world.
        const RwV3d right{1, 0, 0};
        const RwV3d eye{0.0f, 90.0f, -40.0f};
        // Turning 55 degrees about x tips the view direction from (0, 0, 1) to about (0, -0.82,
        // 0.57). From a height of 90 the centre of the picture meets the ground near z = 23.
        // Replace followed by PostConcat leaves the eye position unrotated.
        RwFrameRotate(m_cameraFrame, &right, 55.0f, RwCombineReplace);
        RwFrameTranslate(m_cameraFrame, &eye, RwCombinePostConcat);
        m_sectorNode.definition = RwD3D9GetWorldSectorAllInOneNode();
        // Each node gets its own private data, a member of this class, which must be connected
        // before the node's Init function runs.
        m_sectorNode.privateData = &m_sectorSteps;
        RwD3D9WorldSectorAllInOneNodeInit(&m_sectorNode);
        m_atomicNode.definition = RwD3D9GetAtomicAllInOneNode();
        m_atomicNode.privateData = &m_atomicSteps;
        RwD3D9AtomicAllInOneNodeInit(&m_atomicNode);
        return m_camera->frameBuffer && m_camera->zBuffer;
    }

    bool MakeLight() {
        const RwV3d up{0, 1, 0};
        const RwV3d right{1, 0, 0};
        m_world.sun.info = {rpLIGHTDIRECTIONAL, rpLIGHTLIGHTATOMICS | rpLIGHTLIGHTWORLD, 0.7f, 0.7f, 0.6f, 0.0f, 0.0f,
                            RwFrameCreate()};
        // A directional light shines along its frame's z axis. The two turns take (0, 0, 1) to
        // about (0.25, -0.87, 0.43), so it falls on the ground from above at a slant.
        RwFrameRotate(m_world.sun.info.frame, &right, 60.0f, RwCombineReplace);
        RwFrameRotate(m_world.sun.info.frame, &up, 30.0f, RwCombinePostConcat);
        // Runs the slot plugin's constructor by hand, because this light isn't created by the
        // engine and nothing else would set up its slot.
        g_slotConstruct(&m_world.sun, int32_t(offsetof(Light, slot)), 16);
        return m_world.sun.info.frame != nullptr;
    }

    // 20 × 10 sectors of 8 × 8 in the plane y = 0, gently waved.
    bool MakeSectors() {
        m_world.ground.texture = RenderBench::PatternTexture(13);
        if (!m_world.ground.texture)
            return false;
        // Sized once here and not resized again, so the addresses of the sectors and of their
        // entry pointers stay valid.
        m_sectors.resize(SectorColumns * SectorRows);
        // Neighbouring quads share their vertices, so 40 x 25 quads need 41 x 26 = 1,066 vertices,
        // well within 16-bit indices.
        constexpr int Across = QuadsAcross + 1;
        constexpr int Down = QuadsDown + 1;
        for (int s = 0; s < SectorColumns * SectorRows; ++s) {
            Sector& sector = m_sectors[size_t(s)];
            // Columns are centred on x = 0 while rows start at z = 0. Sector 23 is column 3, row
            // 1, so x0 = (3 - 10) * 8 = -56 and z0 = 8; the whole world covers x from -80 to 80
            // and z from 0 to 80.
            const float x0 = (float(s % SectorColumns) - SectorColumns * 0.5f) * SectorSize;
            const float z0 = float(s / SectorColumns) * SectorSize;
            for (int z = 0; z < Down; ++z)
                for (int x = 0; x < Across; ++x) {
                    const float px = x0 + SectorSize * float(x) / QuadsAcross;
                    const float pz = z0 + SectorSize * float(z) / QuadsDown;
                    // The height cycles through 0, 0.25 and 0.5 along both directions, which fixes
                    // the 0 to 0.5 range of the box below. The normals stay straight up and ignore
                    // this wave.
                    sector.vertices.push_back({px, 0.25f * float((x + z) % 3), pz});
                    sector.normals.insert(sector.normals.end(), {0, 127, 0, 0});
                    sector.texCoords.push_back({float(x) / 8.0f, float(z) / 8.0f});
                    sector.preLit.push_back({uint8_t(40 + s % 50), 50, uint8_t(60 + z), 255});
                }
            std::vector<uint16_t> indices;
            for (int z = 0; z < QuadsDown; ++z)
                for (int x = 0; x < QuadsAcross; ++x) {
                    // The quad at x = 3, z = 2 has v = 2 * 41 + 3 = 85, and its two triangles are
                    // 85, 126, 86 and 86, 126, 127.
                    const auto v = uint16_t(z * Across + x);
                    indices.insert(indices.end(), {v, uint16_t(v + Across), uint16_t(v + 1), uint16_t(v + 1),
                                                   uint16_t(v + Across), uint16_t(v + Across + 1)});
                }
            sector.triangles = uint32_t(indices.size() / 3);
            // One block holds the header, a single RpMesh and the 6,000 indices, so
            // RpMeshHeaderFree releases all three together.
            sector.mesh = RpMeshHeaderAllocate(RpMeshHeaderBlockSize(1, uint32_t(indices.size())));
            if (!sector.mesh)
                return false;
            *sector.mesh = {RpMeshHeaderTriList, 1, RpMeshNextSerialNum(), uint32_t(indices.size()), 0};
            RpMesh* mesh = RpMeshHeaderGetMeshes(sector.mesh);
            // The indices start directly behind the one mesh record. With a second mesh they would
            // have to start after that record too.
            auto* area = reinterpret_cast<uint16_t*>(mesh + 1);
            *mesh = {area, uint32_t(indices.size()), reinterpret_cast<RpMaterial*>(&m_world.ground)};
            std::copy(indices.begin(), indices.end(), area);
            // The upper corner comes first, then the lower one.
            sector.box = {{x0 + SectorSize, 0.5f, z0 + SectorSize}, {x0, 0.0f, z0}};
        }
        return true;
    }

    // A box of 12 triangles, 1 wide.
    bool MakeBox() {
        m_world.boxMaterial.texture = RenderBench::PatternTexture(29);
        RpGeometry* geometry = RpGeometryCreate(24, 12, rpGEOMETRYNORMALS | rpGEOMETRYTEXTURED | rpGEOMETRYLIGHT);
        if (!geometry || !m_world.boxMaterial.texture)
            return false;
        // Stored in the world before it is filled, so the destructor finds it even if a later step
        // fails.
        m_world.box = geometry;
        // Each row is a face: its outward normal, then the two directions that span it. Faces
        // don't share vertices, since each needs its own normals and texture coordinates; that
        // gives 6 * 4 = 24.
        const RwV3d faces[6][3] = {
            {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
            {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
            {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        };
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        RpMorphTarget& target = geometry->morphTarget[0];
        for (int face = 0; face < 6; ++face) {
            const RwV3d& n = faces[face][0];
            const RwV3d& u = faces[face][1];
            const RwV3d& v = faces[face][2];
            for (int corner = 0; corner < 4; ++corner) {
                const int i = face * 4 + corner;
                const float s = corners[corner][0];
                const float t = corners[corner][1];
                // Starts at the middle of the face and steps half a unit along both directions.
                // Face 0, corner 0 gives (-0.5, -0.5, -0.5).
                target.verts[i] = {0.5f * (n.x + s * u.x + t * v.x), 0.5f * (n.y + s * u.y + t * v.y),
                                   0.5f * (n.z + s * u.z + t * v.z)};
                target.normals[i] = n;
                // Maps -1..1 to 0..1 and flips t, so corner 0 gets (0, 1) and corner 2 gets (1,
                // 0).
                geometry->texCoords[0][i] = {(s + 1) * 0.5f, (1 - t) * 0.5f};
            }
            const auto first = uint16_t(face * 4);
            // The quad is split along the diagonal from corner 0 to corner 2. The material index
            // -1 means none yet; the loop below assigns one.
            geometry->triangles[2 * face] = {{first, uint16_t(first + 1), uint16_t(first + 2)}, -1};
            geometry->triangles[2 * face + 1] = {{first, uint16_t(first + 2), uint16_t(first + 3)}, -1};
        }
        auto* material = reinterpret_cast<RpMaterial*>(&m_world.boxMaterial);
        for (int i = 0; i < 12; ++i)
            RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[i], material);
        // The corners lie about 0.866 from the centre, so a radius of 0.9 encloses the box.
        target.boundingSphere = {{0, 0, 0}, 0.9f};
        // Unlocking is what builds the geometry's meshes from its triangles, so it has to follow
        // the material assignment.
        return RpGeometryUnlock(geometry) != nullptr;
    }

    // One atomic standing in the middle of each sector, each turned its own way.
    bool MakeAtomics() {
        m_atomics.resize(Atomics);
        const RwV3d up{0, 1, 0};
        for (int i = 0; i < Atomics; ++i) {
            Atomic& atomic = m_atomics[size_t(i)];
            atomic.frame = RwFrameCreate();
            if (!atomic.frame)
                return false;
            const RwBBox& box = m_sectors[size_t(i)].box;
            // The box reaches 0.5 below its centre and the ground's crests are at 0.5, so a height
            // of 1 puts its underside level with the crests.
            const RwV3d at{(box.inf.x + box.sup.x) * 0.5f, 1.0f, (box.inf.z + box.sup.z) * 0.5f};
            // 37 and 360 have no common factor, so the 200 angles all differ; atomic 10 gets 370 %
            // 360 = 10 degrees.
            RwFrameRotate(atomic.frame, &up, float(i * 37 % 360), RwCombineReplace);
            RwFrameTranslate(atomic.frame, &at, RwCombinePostConcat);
            atomic.sphere = {at, 0.9f};
        }
        return true;
    }

    // Declared first and therefore destroyed last, after the destructor body has ended the engine
    // that draws into it.
    RenderBench::BenchWindow m_window{Width, Height};
    bool m_started = false;
    World m_world;
    std::vector<Sector> m_sectors;
    std::vector<Atomic> m_atomics;
    RwFrame* m_cameraFrame = nullptr;
    RwCamera* m_camera = nullptr;
    RwD3D9AllInOnePrivateData m_sectorSteps{};
    RwD3D9AllInOnePrivateData m_atomicSteps{};
    RwPipelineNode m_sectorNode{};
    RwPipelineNode m_atomicNode{};
};

uint64_t DrawCalls(CCallLog& log) {
    return log.CountOf(Call::DrawPrimitive) + log.CountOf(Call::DrawIndexedPrimitive);
}

void BM_WorldSectorsAndAtomicsPerFrame(benchmark::State& state) {
    WorldEngine engine;
    // The first frame instances the sectors and the box and builds the programs.
    if (!engine.Started() || !engine.DrawFrame()) {
        state.SkipWithError("no OpenGL through EGL");
        return;
    }
    // The log also holds the calls of the first frame, so this count is subtracted at the end
    // instead of clearing the log.
    const uint64_t draws = DrawCalls(engine.Log());
    for (auto _ : state)
        if (!engine.DrawFrame()) {
            state.SkipWithError("a frame failed");
            return;
        }
    const double frames = double(state.iterations());
    // kIsRate divides the frame count by the measured time, which UseRealTime below makes
    // wall-clock time. CPU time of this thread alone could miss work done by driver threads.
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    // If the log counted 400 draws before the loop and 4,400 after ten frames, this would show
    // 400.
    state.counters["draws/frame"] = double(DrawCalls(engine.Log()) - draws) / frames;
}
BENCHMARK(BM_WorldSectorsAndAtomicsPerFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
