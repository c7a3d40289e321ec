// Per-mesh work of the vertex-shader pipelines on the recording device: the
// light constants of an atomic reached by two directional, four point and two
// spot lights through a scaling world matrix, and the surface factors applied
// and loaded for each material.
#include "D3D9BenchEngine.h"
#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "render/core/RpAtomicServices.h"
#include "render/core/RpGeometry.h"
#include "render/core/RpLightServices.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMatrix.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9InstanceFlags.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9ShaderLights.h"
#include "render/core/d3d9/RwD3D9ShaderTransforms.h"
#include "render/core/d3d9/RwD3D9Shaders.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

using namespace D3D9;

// Times the light and surface constants for one atomic without a real world behind it.
// ConstantsEngine publishes its Scene through a global, installs service callbacks that answer
// from that scene, then starts the engine and fills the scene in. The light code receives the
// scene's address as the atomic and gets its geometry, bounding sphere and lights back through the
// callbacks. Light objects travel as RpLight pointers and are cast back there.
struct Light {
    RpLightInfo info{};
    uint16_t mark = 0;
};

// Its address is handed out as the atomic. The first two lights are the world's global ones and
// the remaining six are reached through the sector walk.
struct Scene {
    uint8_t kind = 1;  // as the engine's atomics
    RpGeometry* geometry = nullptr;
    RwSphere sphere{{0, 0, 0}, 2.0f};
    std::array<Light, 8> lights;
    // Only the address is used, as a non-null current world.
    int world = 0;
};

// The service callbacks capture nothing and find the scene through this pointer, so only one
// ConstantsEngine may exist at a time.
Scene* g_scene = nullptr;

void InstallServices() {
    RpAtomicService atomics{};
    atomics.geometry = [](RpAtomic*) { return g_scene->geometry; };
    atomics.worldBoundingSphere = [](RpAtomic*) -> const RwSphere* { return &g_scene->sphere; };
    atomics.worldCurrent = [] { return true; };
    // The cast is valid only for pointers that these services gave out, since each of them is
    // really a Light.
    atomics.lightMark = [](RpLight* light) { return &reinterpret_cast<Light*>(light)->mark; };
    atomics.forAllSectorLights = [](RpAtomic*, RpSectorLightCallBack callback, void* data) {
        // Starts at 2 because lights 0 and 1 are already reported as global lights; visiting them
        // here would offer them twice.
        for (size_t i = 2; i < g_scene->lights.size(); ++i)
            callback(reinterpret_cast<RpLight*>(&g_scene->lights[i]), data);
    };
    RpSetAtomicService(&atomics);
    RpLightService lights{};
    lights.lightInfo = [](const RpLight* light, RpLightInfo* info) {
        *info = reinterpret_cast<const Light*>(light)->info;
        return true;
    };
    lights.worldGlobalLight = [](int32_t index) {
        // Null past index 1 marks the end of the global lights.
        return index < 2 ? reinterpret_cast<RpLight*>(&g_scene->lights[size_t(index)]) : nullptr;
    };
    RpSetLightService(&lights);
}

IDirect3D9* CreateRecording(UINT) {
    return CreateDirect3D(BackEnd::Recording, StartingProfile());
}

RwBool AttachPlugins() {
    return RwD3D9RasterPluginAttach() && RpMeshPluginAttach();
}

class ConstantsEngine {
public:
    ConstantsEngine() {
        // The scene is published before the services are installed, as every callback that uses it
        // dereferences the pointer unchecked.
        g_scene = &m_scene;
        InstallServices();
        m_started = RenderBench::StartD3D9Engine(m_window.Handle(), CreateRecording, AttachPlugins, 1 << 16);
        if (m_started) {
            // The engine instance is touched only after a successful start.
            g_rwEngineInstance->currentWorld = &m_scene.world;
            m_started = MakeScene();
        }
    }
    ~ConstantsEngine() {
        // Frames and geometry are destroyed while the engine is still up. The null checks cover a
        // start or a scene that failed part way. The services go last, followed by the pointer
        // they read.
        for (Light& light : m_scene.lights)
            if (light.info.frame)
                RwFrameDestroy(light.info.frame);
        if (m_scene.geometry)
            RpGeometryDestroy(m_scene.geometry);
        if (g_rwEngineInstance)
            g_rwEngineInstance->currentWorld = nullptr;
        RenderBench::EndD3D9Engine(m_started);
        RpSetLightService(nullptr);
        RpSetAtomicService(nullptr);
        g_scene = nullptr;
    }
    ConstantsEngine(const ConstantsEngine&) = delete;
    ConstantsEngine& operator=(const ConstantsEngine&) = delete;

    bool Started() const { return m_started; }
    void* Atomic() { return &m_scene; }
    const RwMatrix* World() const { return &m_world; }

private:
    bool MakeScene() {
        m_scene.geometry = RpGeometryCreate(3, 1, rpGEOMETRYNORMALS | rpGEOMETRYLIGHT);
        if (!m_scene.geometry)
            return false;
        // One triangle over the three vertices, written while the geometry is still locked; the
        // unlock below ends the editing.
        m_scene.geometry->triangles[0] = {{0, 1, 2}, -1};
        RpGeometryUnlock(m_scene.geometry);
        // The directional lights must stay in the first two places, because the callbacks split
        // the array at index 2.
        const int32_t kinds[8] = {rpLIGHTDIRECTIONAL, rpLIGHTDIRECTIONAL, rpLIGHTPOINT,    rpLIGHTPOINT,
                                  rpLIGHTPOINT,       rpLIGHTPOINT,       rpLIGHTSPOTSOFT, rpLIGHTSPOT};
        for (size_t i = 0; i < m_scene.lights.size(); ++i) {
            Light& light = m_scene.lights[i];
            light.info = {kinds[i], rpLIGHTLIGHTATOMICS, 0.5f, 0.4f, 0.3f, 5.0f, 0.6f, RwFrameCreate()};
            if (!light.info.frame)
                return false;
            // Spreads the lights along x from 0 to 2.1. The farthest sits at (2.1, 1, -1), about
            // 2.5 units from the centre of the bounding sphere.
            const RwV3d position{float(i) * 0.3f, 1.0f, -1.0f};
            RwFrameTranslate(light.info.frame, &position, RwCombineReplace);
        }
        RwMatrixSetIdentity(&m_world);
        const RwV3d scale{1.5f, 1.5f, 1.5f};
        const RwV3d axis{0, 1, 0};
        const RwV3d offset{2, 0, 3};
        // Scale replaces the matrix, then rotation and translation are appended, so a point is
        // scaled, turned about y and moved in that order: (0, 1, 0) becomes (0, 1.5, 0) and ends
        // at (2, 1.5, 3).
        RwMatrixScale(&m_world, &scale, RwCombineReplace);
        RwMatrixRotate(&m_world, &axis, 30.0f, RwCombinePostConcat);
        RwMatrixTranslate(&m_world, &offset, RwCombinePostConcat);
        return true;
    }

    RenderBench::BenchWindow m_window{64, 48};
    bool m_started = false;
    Scene m_scene;
    RwMatrix m_world{};
};

void BM_LightConstantsPerMesh(benchmark::State& state) {
    ConstantsEngine engine;
    if (!engine.Started()) {
        state.SkipWithError("no engine");
        return;
    }
    float image[4 * 64] = {};
    RwD3D9ShaderFeatures features{};
    for (auto _ : state) {
        // Set inside the loop, so the cost per mesh includes taking in a new object matrix.
        RwD3D9ShaderSetObjectMatrix(engine.World());
        float* end = RwD3D9ShaderLightConstants(engine.Atomic(), 1, image, &features);
        benchmark::DoNotOptimize(end);
    }
    state.counters["lights"] = double(features.DirectionalLights() + features.PointLights() + features.SpotLights());
}
BENCHMARK(BM_LightConstantsPerMesh);

void BM_SurfaceFactorsPerMesh(benchmark::State& state) {
    ConstantsEngine engine;
    if (!engine.Started()) {
        state.SkipWithError("no engine");
        return;
    }
    float image[4 * 64] = {};
    RwD3D9ShaderFeatures features{};
    // One pass of the light code fills the image and the features that the surface step works on;
    // it stays outside the timing.
    RwD3D9ShaderSetObjectMatrix(engine.World());
    RwD3D9ShaderLightConstants(engine.Atomic(), 1, image, &features);
    for (auto _ : state) {
        // Relative factors, as a pipeline passes them from one material to the next.
        benchmark::DoNotOptimize(RwD3D9ShaderApplySurface(image, &features, 1.0001f, 0.9999f));
    }
}
BENCHMARK(BM_SurfaceFactorsPerMesh);

}  // namespace
