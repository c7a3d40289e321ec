// A world of 64 leaves (8 x 8 over a 256 x 256 map) holding 2,000 atomics,
// drawn by RpWorldRender on the recording back end while the camera moves
// each frame: time per frame, frustum tests per atomic per frame (at most 1:
// an atomic tied to several visible leaves is tested once) and allocations
// per frame once warm (operator new and the engine's memory functions; 0).
#include "BenchWindow.h"
#include "CountingEngineMemory.h"
#include "support/AllocationCounter.h"
#include "support/BenchEngineStop.h"
#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "platform/os/win32/Window.h"
#include "render/core/RpGeometry.h"
#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFrame.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/world/PluginAttach.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpLight.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/sectors/RpWorld.h"
#include "tests/render/SceneParts.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int Width = 640;
constexpr int Height = 480;
constexpr int Atomics = 2000;
constexpr int LeavesAcross = 8;
constexpr float MapSize = 256.0f;
constexpr float LeafHeight = 16.0f;
constexpr int PathFrames = 64;

RwBool AttachPlugins() {
    return RwD3D9RasterPluginAttach() && RpWorldPluginAttach();
}

// Leaves of the box [x0, x1) x [z0, z1), each side split until the cells are leafSize wide.
RpWorldSector* Tree(float x0, float x1, float z0, float z1, float leafSize) {
    // The longer side is cut first, x on a tie: 256 x 256 is cut at x = 128, each 128 x 256 half
    // at z = 128, and so on. Three cuts each way reach 32 x 32, which gives the 64 leaves.
    const bool alongX = x1 - x0 >= z1 - z0;
    if (x1 - x0 <= leafSize && z1 - z0 <= leafSize) {
        // The upper corner comes first in the box, then the lower one.
        const RwBBox box{{x1, LeafHeight, z1}, {x0, 0, z0}};
        return RpWorldSectorCreateLeaf(&box, 0, 0, 0);
    }
    if (alongX) {
        const float middle = (x0 + x1) / 2;
        return RpPlaneSectorCreate(RpSectorTypePlaneX, middle, Tree(x0, middle, z0, z1, leafSize),
                                   Tree(middle, x1, z0, z1, leafSize), middle, middle);
    }
    const float middle = (z0 + z1) / 2;
    return RpPlaneSectorCreate(RpSectorTypePlaneZ, middle, Tree(x0, x1, z0, middle, leafSize),
                               Tree(x0, x1, middle, z1, leafSize), middle, middle);
}


// Builds the scene in Start, draws it in Frame and takes it down in the destructor. Frame uses the
// camera and the world unchecked, so it may only run after Start has answered true.
class WorldScene {
public:
    bool Start() {
        m_window = RenderBench::CreateBenchWindow(Width, Height);
        RwD3D9SetDirect3DCreate(RenderBench::CreateRecordingDirect3D);
        RwEngineSetDriver(RwD3D9System, AttachPlugins);
        RwEngineOpenParams params{m_window};
        // The calls build on one another and stop at the first failure. The driver and the device
        // factory are set before them, because opening and starting the engine goes through both.
        m_started =
            RwEngineInit(RenderBench::CountingMemory(), 0, 1 << 22) && RwEngineOpen(&params) && RwEngineStart();
        // A failing Build leaves m_started true, so the destructor still goes through the scene.
        return m_started && Build();
    }

    ~WorldScene() {
        if (m_started) {
            for (RpAtomic* atomic : m_atomics) {
                // The frame is read while the atomic still exists; destroying the atomic does not
                // destroy its frame, so that follows separately.
                RwFrame* frame = RpAtomicGetFrame(atomic);
                RpAtomicDestroy(atomic);
                RwFrameDestroy(frame);
            }
            if (m_camera) {
                RpWorldRemoveCamera(m_world, m_camera);
                RwFrame* frame = RwCameraGetFrame(m_camera);
                RwRasterDestroy(m_camera->frameBuffer);
                RwRasterDestroy(m_camera->zBuffer);
                RwCameraDestroy(m_camera);
                RwFrameDestroy(frame);
            }
            WorldDestroy(m_world);
        }
        BenchSupport::StopBenchEngine(m_started, m_window);
    }

    // One frame with the camera at step `frame` of its path over the map.
    void Frame(int frame) {
        // The eye goes round an ellipse once in 64 frames: frame 0 puts it at (218, 60, 40), frame
        // 16 at about (128, 60, 100), and frame 64 is back at the first place.
        const float angle = 6.2831853f * float(frame % PathFrames) / PathFrames;
        const RwV3d right{1, 0, 0};
        const RwV3d eye{128 + 90 * std::cos(angle), 60, 40 + 60 * std::sin(angle)};
        RwFrame* cameraFrame = RwCameraGetFrame(m_camera);
        // Replacing drops the matrix of the last frame, so nothing accumulates over a long run.
        // The move is applied after the rotation and is not rotated itself, so the eye lands on
        // the given point.
        RwFrameRotate(cameraFrame, &right, 45.0f, RwCombineReplace);
        RwFrameTranslate(cameraFrame, &eye, RwCombinePostConcat);
        RwRGBA background{40, 60, 90, 255};
        RwCameraBeginUpdate(m_camera);
        RwCameraClear(m_camera, &background, RwCameraClearImage | RwCameraClearZ);
        RpWorldRender(m_world);
        RwCameraEndUpdate(m_camera);
        // Emptied every frame, or the recorded calls of the whole run would pile up in it.
        D3D9::RecordingDevice(RwD3D9GetDevice())->Log().Clear();
    }

private:
    bool Build() {
        const RwBBox map{{MapSize, LeafHeight, MapSize}, {0, 0, 0}};
        m_world = RpWorldCreate(&map);
        if (!m_world || !RpWorldSetSectorTree(m_world, Tree(0, MapSize, 0, MapSize, MapSize / LeavesAcross)))
            return false;
        RpLight* sun = LightCreate(rpLIGHTDIRECTIONAL);
        RwObjectSetFrame(&sun->object, RwFrameCreate());
        WorldAddLight(m_world, sun);
        RpMaterial* material = MaterialCreate();
        RpGeometry* geometry = QNTest::CreateCube(rpGEOMETRYNORMALS | rpGEOMETRYLIGHT, 1.0f, 1.75f, material);
        // Gives up the bench's own reference only; the geometry goes on using the material. The
        // geometry is let go the same way once the atomics hold it.
        RpMaterialDestroy(material);
        // A fixed seed places the atomics alike in every run, so timings can be compared. The
        // unsigned arithmetic wraps at 32 bits, which the generator relies on.
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            // Dropping the low 8 bits leaves 24, which a float holds exactly, so the result is at
            // least 0 and below 1.
            return float(seed >> 8) / float(1u << 24);
        };
        for (int i = 0; i < Atomics; ++i) {
            RpAtomic* atomic = AtomicCreate();
            AtomicSetGeometry(atomic, geometry, 0);
            RwFrame* frame = RwFrameCreate();
            // Keeps positions 2 units inside the map's edges, between 2 and 254. Braced values are
            // evaluated left to right, so x takes the first number and z the second.
            const RwV3d position{2 + next() * (MapSize - 4), 1, 2 + next() * (MapSize - 4)};
            RwFrameTranslate(frame, &position, RwCombineReplace);
            RpAtomicSetFrame(atomic, frame);
            RpWorldAddAtomic(m_world, atomic);
            m_atomics.push_back(atomic);
        }
        RpGeometryDestroy(geometry);
        m_camera = RwCameraCreate();
        RwCameraSetFrame(m_camera, RwFrameCreate());
        m_camera->frameBuffer = RwRasterCreate(Width, Height, 0, rwRASTERTYPECAMERA);
        m_camera->zBuffer = RwRasterCreate(Width, Height, 0, rwRASTERTYPEZBUFFER);
        // The two values have the 4:3 ratio of the 640 x 480 raster, so the picture is not
        // stretched.
        const RwV2d window{0.5f, 0.375f};
        RwCameraSetViewWindow(m_camera, &window);
        RwCameraSetFarClipPlane(m_camera, 200.0f);
        RpWorldAddCamera(m_world, m_camera);
        return true;
    }

    Win32::HWND m_window = nullptr;
    bool m_started = false;
    RpWorld* m_world = nullptr;
    RwCamera* m_camera = nullptr;
    std::vector<RpAtomic*> m_atomics;
};

void BM_WorldFrame(benchmark::State& state) {
    WorldScene scene;
    if (!scene.Start()) {
        state.SkipWithError("the engine did not start");
        return;
    }
    int frame = 0;
    // A whole turn of the camera path makes every list as long as it gets.
    for (; frame < 4 * PathFrames; ++frame)
        scene.Frame(frame);
    // Both counters are running totals, so their values after the warm-up are subtracted at the
    // end.
    const uint64_t tests = RpWorldFrustumTestCount();
    const uint64_t engineAllocations = RenderBench::EngineAllocations();
    // Counted around each frame only: the benchmark loop itself allocates.
    uint64_t allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const uint64_t before = AllocationCount();
        scene.Frame(frame++);
        allocations += AllocationCount() - before;
        ++frames;
    }
    state.counters["frustum tests/atomic/frame"] =
        double(RpWorldFrustumTestCount() - tests) / double(frames) / double(Atomics);
    state.counters["allocations/frame"] = double(allocations) / double(frames);
    // Taken over the whole loop, unlike the count above: the benchmark library does not allocate
    // through the engine's memory functions.
    state.counters["engine allocations/frame"] =
        double(RenderBench::EngineAllocations() - engineAllocations) / double(frames);
}

BENCHMARK(BM_WorldFrame)->Unit(benchmark::kMillisecond);

}  // namespace
