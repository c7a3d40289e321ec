// Frames of 1,000 atomics drawn through the atomic all-in-one node on OpenGL
// through EGL at 1024 × 768: one lit, textured geometry of 500 triangles
// shared by every atomic, a directional light and a point light; frames per
// second, draw calls and state changes per frame.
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
#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFrame.h"
#include "render/core/RwImage.h"
#include "render/core/RwMatrix.h"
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

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

using namespace D3D9;

constexpr int Width = 1024;
constexpr int Height = 768;
constexpr int Atomics = 1000;
// With 1,000 atomics this makes 25 rows, a number MakeAtomics gets by dividing, so Atomics should
// stay a multiple of Columns for the wall to be centred.
constexpr int Columns = 40;
// The geometry: a bent sheet of 25 × 10 quads.
constexpr int QuadsAcross = 25;
// 25 × 10 quads give 500 triangles on 26 × 11 = 286 vertices, which fits the 16-bit indices used
// in MakeGeometry.
constexpr int QuadsDown = 10;

// Passed to the library as an RpMaterial pointer and cast back in MaterialOf. Only the callbacks
// of InstallWorldServices know its real layout.
struct Material {
    RwRGBA colour{255, 255, 255, 255};
    RwTexture* texture = nullptr;
};

// Stands behind an RpLight pointer. The slot is the storage for the light plugin's data: its
// offset is what the plugin registration returns, and MakeLights runs the plugin's constructor on
// it.
struct Light {
    RpLightInfo info{};
    alignas(8) uint8_t slot[16] = {};
    uint16_t mark = 0;
};

// Stands behind an RpAtomic pointer. The entry starts out null and is reached from outside through
// its address, which the instanceData callback gives out; the destructor of SceneEngine frees it
// if it was set.
struct Atomic {
    RwFrame* frame = nullptr;
    RwResEntry* entry = nullptr;
    RwSphere sphere{};
};

// What the stand-in world holds.
struct World {
    RpGeometry* geometry = nullptr;
    Material material;
    Light directional;
    Light point;
};

// The service callbacks are lambdas without captures, so they can find the scene only through this
// pointer. It is set before the services are installed and cleared after they are removed, which
// allows one SceneEngine at a time.
World* g_world = nullptr;
// Kept by the lightRegisterPlugin callback when the light slot plugin attaches, and called by
// MakeLights for both lights.
RwPluginObjectConstructor g_slotConstruct = nullptr;
RwPluginRegistry g_sectors = RwPluginRegistryOf(16);

// Valid only for pointers that began as an Atomic, as those do that DrawFrame puts in the node's
// parameters.
Atomic& AtomicOf(RpAtomic* atomic) {
    return *reinterpret_cast<Atomic*>(atomic);
}

const Material& MaterialOf(const RpMaterial* material) {
    return *reinterpret_cast<const Material*>(material);
}

// Fills three tables of callbacks that answer from g_world and the structs above, in place of a
// real world. It runs before the engine starts, so that plugins attaching later already find the
// services.
void InstallWorldServices() {
    RpWorldObjectService objects{};
    objects.geometryOwner = RpGeometryMeshOwner;
    objects.geometryRegistry = RpGeometryRegistry();
    objects.worldSectorRegistry = &g_sectors;
    objects.materialColour = [](const RpMaterial* m) -> const RwRGBA* { return &MaterialOf(m).colour; };
    objects.materialTexture = [](const RpMaterial* m) { return MaterialOf(m).texture; };
    // Counting references does nothing here, because the one material is a member of World and
    // lives as long as the scene.
    objects.materialAddRef = [](RpMaterial*) {};
    objects.materialDestroy = [](RpMaterial*) {};
    objects.materialSurfaceProperties = [](const RpMaterial*) {
        // Static, because the callback returns its address and the caller reads it after the
        // return.
        static const RwSurfaceProperties properties = {1.0f, 0.0f, 1.0f};
        return &properties;
    };
    objects.atomicWorldBoundingSphere = [](void* atomic) -> const RwSphere* {
        return &AtomicOf(static_cast<RpAtomic*>(atomic)).sphere;
    };
    RpSetWorldObjectService(&objects);
    RpAtomicService atomics{};
    atomics.geometry = [](RpAtomic*) { return g_world->geometry; };
    atomics.frame = [](RpAtomic* atomic) { return AtomicOf(atomic).frame; };
    // Gives the address of the pointer, not the entry itself, so that a new entry can be stored in
    // the atomic and found again in the next frame.
    atomics.instanceData = [](RpAtomic* atomic) { return &AtomicOf(atomic).entry; };
    atomics.worldBoundingSphere = [](RpAtomic* atomic) -> const RwSphere* { return &AtomicOf(atomic).sphere; };
    atomics.worldCurrent = [] { return true; };
    atomics.lightMark = [](RpLight* light) { return &reinterpret_cast<Light*>(light)->mark; };
    // There are no sectors to walk: whatever the atomic, the callback is run once, for the point
    // light.
    atomics.forAllSectorLights = [](RpAtomic*, RpSectorLightCallBack callback, void* data) {
        callback(reinterpret_cast<RpLight*>(&g_world->point), data);
    };
    RpSetAtomicService(&atomics);
    RpLightService lights{};
    lights.lightInfo = [](const RpLight* light, RpLightInfo* info) {
        *info = reinterpret_cast<const Light*>(light)->info;
        return true;
    };
    // Index 0 is the directional light and every other index gives null, so a walk over the global
    // lights finds one.
    lights.worldGlobalLight = [](int32_t index) {
        return index == 0 ? reinterpret_cast<RpLight*>(&g_world->directional) : nullptr;
    };
    // The plugin gets no space added to the light. It is told the offset of the slot already in
    // Light, and its constructor is kept because no library call creates these lights.
    lights.lightRegisterPlugin = [](int32_t, uint32_t, RwPluginObjectConstructor construct, RwPluginObjectDestructor,
                                    RwPluginObjectCopy) {
        g_slotConstruct = construct;
        return int32_t(offsetof(Light, slot));
    };
    RpSetLightService(&lights);
}

IDirect3D9* CreateOpenGl(UINT) {
    return CreateDirect3D(BackEnd::OpenGL, StartingProfile());
}

RwBool AttachPlugins() {
    return RwD3D9RasterPluginAttach() && RpMeshPluginAttach() && RpD3D9InstanceFlagsPluginAttach();
}

// The engine on OpenGL with the stand-in world and a camera over the whole window.
class SceneEngine {
public:
    // The order matters: the callbacks need g_world, and the light slot plugin must attach before
    // MakeLights, which calls the constructor that attaching hands over. A step that fails leaves
    // the later ones undone and Started() false; the destructor then gives back what was made.
    SceneEngine() {
        g_world = &m_world;
        InstallWorldServices();
        m_started = RenderBench::StartD3D9Engine(m_window.Handle(), CreateOpenGl, AttachPlugins, 1 << 22) &&
                    RwD3D9LightSlotPluginAttach() && RwD3D9LightSlotsOpen();
        if (m_started)
            m_started = MakeCamera() && MakeGeometry() && MakeLights() && MakeAtomics();
    }
    // Scene objects go first, while the engine still runs, then the light slots and the engine.
    // The services are removed last, since destroying the geometry can still call the material
    // callbacks.
    ~SceneEngine() {
        for (Atomic& atomic : m_atomics) {
            if (atomic.entry)
                RwResourcesFreeEntry(atomic.entry);
            RwFrameDestroy(atomic.frame);
        }
        if (m_world.geometry)
            RpGeometryDestroy(m_world.geometry);
        if (m_world.material.texture)
            RwTextureDestroy(m_world.material.texture);
        if (m_camera)
            RenderBench::DestroyBenchCamera(m_camera);
        // Destroying the camera leaves its frame alone, so that frame is destroyed here with those
        // of the two lights.
        for (RwFrame* frame : {m_cameraFrame, m_world.directional.info.frame, m_world.point.info.frame})
            if (frame)
                RwFrameDestroy(frame);
        RwD3D9LightSlotsRelease();
        RenderBench::EndD3D9Engine(m_started);
        RpSetLightService(nullptr);
        RpSetAtomicService(nullptr);
        RpSetWorldObjectService(nullptr);
        g_world = nullptr;
    }
    SceneEngine(const SceneEngine&) = delete;
    SceneEngine& operator=(const SceneEngine&) = delete;

    bool Started() const { return m_started; }

    // Draws all atomics in one camera update and shows the result. A failed atomic does not end
    // the frame: the rest are drawn, the update is closed and the raster is shown, and only then
    // does the result turn false.
    bool DrawFrame() {
        RwRGBA background{40, 50, 70, 255};
        if (!RwCameraBeginUpdate(m_camera) || !RwCameraClear(m_camera, &background, RwCameraClearImage | RwCameraClearZ))
            return false;
        bool drawn = true;
        for (Atomic& atomic : m_atomics) {
            const RwPipelineExecParams params{&atomic, nullptr};
            // The call stands to the left of the &&, so it runs even when an earlier atomic has
            // failed.
            drawn = RwD3D9AtomicAllInOneNodeBody(&m_node, &params) && drawn;
        }
        return RwCameraEndUpdate(m_camera) && RwD3D9RasterShowRaster(m_camera->frameBuffer, nullptr, 0) && drawn;
    }

    // Holds the calls counted since the device's log began, so a reader who wants a span of frames
    // has to take a difference.
    CCallLog& Log() { return RecordingDevice(RwD3D9GetDevice())->Log(); }

private:
    bool MakeCamera() {
        if (!RenderBench::MakeBenchCamera(Width, Height, 0.5f, 200.0f, m_cameraFrame, m_camera))
            return false;
        // The node is put together by hand, outside any pipeline. It needs its definition and its
        // private data before the init call, and DrawFrame then uses the same node for each
        // atomic.
        m_node.definition = RwD3D9GetAtomicAllInOneNode();
        m_node.privateData = &m_steps;
        RwD3D9AtomicAllInOneNodeInit(&m_node);
        // MakeBenchCamera also succeeds when a buffer could not be made, so both are checked here.
        return m_camera->frameBuffer && m_camera->zBuffer;
    }

    // A sheet of 25 × 10 quads bent into half a tube of radius 1, normals outwards.
    bool MakeGeometry() {
        m_world.material.texture = RenderBench::PatternTexture(13);
        if (!m_world.material.texture)
            return false;
        constexpr int Across = QuadsAcross + 1;
        constexpr int Down = QuadsDown + 1;
        RpGeometry* geometry = RpGeometryCreate(Across * Down, 2 * QuadsAcross * QuadsDown,
                                                rpGEOMETRYNORMALS | rpGEOMETRYTEXTURED | rpGEOMETRYLIGHT);
        if (!geometry)
            return false;
        // Stored before it is filled, so the destructor frees it even if a later step fails.
        m_world.geometry = geometry;
        RpMorphTarget& target = geometry->morphTarget[0];
        for (int y = 0; y < Down; ++y)
            for (int x = 0; x < Across; ++x) {
                // Vertices lie row by row, 26 to a row: x = 2 in row 1 is vertex 28.
                const int i = y * Across + x;
                // The angle runs from 0 to half a turn across the sheet. Column 0 is at x = 1 and
                // column 25 at x = -1, and the middle bulges towards negative z, which faces the
                // camera before an atomic is turned. As the radius is 1, the normal also serves as
                // the x and z of the position.
                const float angle = 3.14159265f * float(x) / QuadsAcross;
                const RwV3d normal{std::cos(angle), 0.0f, -std::sin(angle)};
                target.verts[i] = {normal.x, float(y) / QuadsDown * 2.0f - 1.0f, normal.z};
                target.normals[i] = normal;
                geometry->texCoords[0][i] = {float(x) / QuadsAcross, float(y) / QuadsDown};
            }
        RpTriangle* triangle = geometry->triangles;
        for (int y = 0; y < QuadsDown; ++y)
            for (int x = 0; x < QuadsAcross; ++x) {
                // The top left corner of the quad in its row order. The quad at vertex 0 becomes
                // the triangles 0, 1, 26 and 1, 27, 26, which share the edge from 1 to 26. The -1
                // means no material until the loop below sets one.
                const auto v = uint16_t(y * Across + x);
                *triangle++ = {{v, uint16_t(v + 1), uint16_t(v + Across)}, -1};
                *triangle++ = {{uint16_t(v + 1), uint16_t(v + Across + 1), uint16_t(v + Across)}, -1};
            }
        auto* material = reinterpret_cast<RpMaterial*>(&m_world.material);
        for (int32_t i = 0; i < geometry->numTriangles; ++i)
            RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[i], material);
        // The farthest vertices are at the rims, the square root of 2 or about 1.414 from the
        // centre, so a radius of 1.5 holds the whole sheet.
        target.boundingSphere = {{0, 0, 0}, 1.5f};
        return RpGeometryUnlock(geometry) != nullptr;
    }

    bool MakeLights() {
        const RwV3d up{0, 1, 0};
        const RwV3d right{1, 0, 0};
        m_world.directional.info = {rpLIGHTDIRECTIONAL, rpLIGHTLIGHTATOMICS, 0.6f, 0.6f, 0.6f, 0.0f, 0.0f,
                                    RwFrameCreate()};
        // The first turn replaces what the frame holds and the second is added after it. Swapping
        // the two would give another direction.
        RwFrameRotate(m_world.directional.info.frame, &up, 20.0f, RwCombineReplace);
        RwFrameRotate(m_world.directional.info.frame, &right, 30.0f, RwCombinePostConcat);
        // Reaches every atomic, so that each one sets both lights.
        m_world.point.info = {rpLIGHTPOINT, rpLIGHTLIGHTATOMICS, 0.5f, 0.4f, 0.2f, 500.0f, 0.0f, RwFrameCreate()};
        // The light is 10 in front of the wall. The farthest atomic centre is about 20.8 away, far
        // inside the radius of 500.
        const RwV3d position{0.0f, 0.0f, 20.0f};
        RwFrameTranslate(m_world.point.info.frame, &position, RwCombineReplace);
        // Sets up the plugin's slot in each light, which a library call that creates lights would
        // otherwise do. The offset is the one returned at registration.
        for (Light* light : {&m_world.directional, &m_world.point})
            g_slotConstruct(light, int32_t(offsetof(Light, slot)), 16);
        return m_world.directional.info.frame && m_world.point.info.frame;
    }

    // 40 × 25 atomics on a wall 30 in front of the camera, each turned its own way.
    bool MakeAtomics() {
        m_atomics.resize(Atomics);
        const RwV3d up{0, 1, 0};
        for (int i = 0; i < Atomics; ++i) {
            Atomic& atomic = m_atomics[size_t(i)];
            atomic.frame = RwFrameCreate();
            if (!atomic.frame)
                return false;
            // Column and row are counted from the middle of the wall: atomic 0 is at x = -14.625,
            // y = -10.8 and atomic 999 at x = 14.625, y = 10.8.
            const RwV3d at{(float(i % Columns) - (Columns - 1) * 0.5f) * 0.75f,
                           (float(i / Columns) - (Atomics / Columns - 1) * 0.5f) * 0.9f, 30.0f};
            // Steps of 37 degrees, wrapped at 360: atomic 10 is turned by 370 - 360 = 10 degrees.
            // As 37 and 360 share no factor, 360 atomics in a row all get different angles.
            RwFrameRotate(atomic.frame, &up, float(i * 37 % 360), RwCombineReplace);
            // Added after the turn, so the atomic turns about its own centre and not about the
            // world's origin.
            RwFrameTranslate(atomic.frame, &at, RwCombinePostConcat);
            // The geometry's sphere is centred on its origin, so the turn does not matter and the
            // position alone gives the sphere in the world.
            atomic.sphere = {at, 1.5f};
        }
        return true;
    }

    // Declared first because the constructor needs its handle. Members are destroyed after the
    // destructor's body, so the window is still there while the engine shuts down.
    RenderBench::BenchWindow m_window{Width, Height};
    bool m_started = false;
    World m_world;
    std::vector<Atomic> m_atomics;
    RwFrame* m_cameraFrame = nullptr;
    RwCamera* m_camera = nullptr;
    RwD3D9AllInOnePrivateData m_steps{};
    RwPipelineNode m_node{};
};

// Adds up the logged calls of the kinds listed, for the whole life of the log. Calls that set
// shader constants are not among them.
uint64_t StateChanges(CCallLog& log) {
    uint64_t changes = 0;
    for (Call call : {Call::SetTransform, Call::SetMaterial, Call::SetLight, Call::LightEnable, Call::SetRenderState,
                      Call::SetTexture, Call::SetTextureStageState, Call::SetSamplerState,
                      Call::SetVertexDeclaration, Call::SetFVF, Call::SetVertexShader, Call::SetStreamSource,
                      Call::SetIndices, Call::SetPixelShader})
        changes += log.CountOf(call);
    return changes;
}

uint64_t DrawCalls(CCallLog& log) {
    return log.CountOf(Call::DrawPrimitive) + log.CountOf(Call::DrawIndexedPrimitive);
}

void BM_LitTexturedAtomicsPerFrame(benchmark::State& state) {
    SceneEngine engine;
    // The first frame instances the geometry and builds the programs.
    if (!engine.Started() || !engine.DrawFrame()) {
        state.SkipWithError("no OpenGL through EGL");
        return;
    }
    // Totals after the first frame. Taking them off at the end keeps the set-up work out of the
    // averages per frame.
    const uint64_t draws = DrawCalls(engine.Log());
    const uint64_t changes = StateChanges(engine.Log());
    for (auto _ : state)
        if (!engine.DrawFrame()) {
            state.SkipWithError("a frame failed");
            return;
        }
    const double frames = double(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["draws/frame"] = double(DrawCalls(engine.Log()) - draws) / frames;
    state.counters["state changes/frame"] = double(StateChanges(engine.Log()) - changes) / frames;
}
BENCHMARK(BM_LitTexturedAtomicsPerFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
