// The landscape regions' visibility over a 768 x 768-cell map (576 regions)
// seen by a tilted game camera that sees part of it.
#include "bench/display/BenchEngine.h"
#include "display/CameraEx.h"
#include "display/LandscapeRegions.h"
#include "display/VisibleRegionGrid.h"
#include "display/World.h"
#include "logic/engine/TerrainDisplay.h"
#include "logic/engine/TerrainHiRes.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Measures how long CLandscapeRegions::ComputeVisibility takes to fill a grid of visible regions
// for a camera that stands still. The terrain, the display grids and the regions are built on top
// of one another, so they are declared in that order and go in reverse. 769 nodes enclose 768
// cells. The counters afterwards describe the last pass.
constexpr uint32_t Nodes = 769;

using DisplayBench::CBenchEngine;

// Rolling hills between 1000 and 3000.
void MakeHills(EGL::CGLETerrainHiRes& hiRes) {
    for (uint32_t y = 0; y < Nodes; ++y) {
        for (uint32_t x = 0; x < Nodes; ++x) {
            const double h = 2000.0 + 600.0 * std::sin(x * 0.05) + 400.0 * std::cos(y * 0.07);
            hiRes.SetHeight(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<uint16_t>(h));
        }
    }
}

void BM_ComputeVisibility(benchmark::State& state) {
    CBenchEngine engine;
    if (!engine.Started()) {
        state.SkipWithError("no engine");
        return;
    }
    EGL::CGLETerrainHiRes hiRes(Nodes, Nodes);
    // The heights are in place before the display grids and the regions are made from the terrain.
    MakeHills(hiRes);
    EGL::CTerrainDisplay grids({.hiRes = &hiRes});
    ED::CLandscapeRegions regions(grids);
    ED::CVisibleRegionGrid grid;
    ED::CWorld world;
    world.SetSize(Nodes - 1, Nodes - 1);
    ED::CCameraEx camera(64, 48, 32, world.GetEngineWorld());
    RwCamera* engineCamera = camera.GetEngineCamera();
    RwFrame* frame = RwCameraGetFrame(engineCamera);
    // Tilted 45 degrees from straight down, looking along +y from 6,000 above the ground.
    const RwV3d axis{1.0f, 0.0f, 0.0f};
    const RwV3d position{38400.0f, 30000.0f, 8000.0f};
    // Replace drops whatever the frame held, and the translation is combined after the rotation,
    // so the position counts in world axes and is not turned with the camera.
    RwFrameRotate(frame, &axis, 135.0f, RwCombineReplace);
    RwFrameTranslate(frame, &position, RwCombinePostConcat);
    const RwV2d window{0.6f, 0.45f};
    RwCameraSetViewWindow(engineCamera, &window);
    RwCameraSetFarClipPlane(engineCamera, 30000.0f);
    // Brings the camera's world matrix and view planes up to date with the frame and window set
    // above; the visibility test would otherwise work from old ones.
    RwFrameSyncDirty();
    for (auto _ : state) {
        regions.ComputeVisibility(grid, engineCamera);
        benchmark::DoNotOptimize(grid.GetEntries().data());
    }
    uint32_t blocks = 0;
    // An entry stands for one region and its mask has a bit per visible block, so a mask of binary
    // 1011 adds 3.
    for (const ED::CVisibleRegionGrid::SEntry& entry : grid.GetEntries())
        blocks += static_cast<uint32_t>(__builtin_popcount(entry.mask));
    state.counters["regions"] = regions.GetRegionsAcross() * regions.GetRegionsDown();
    state.counters["visibleRegions"] = static_cast<double>(grid.GetEntries().size());
    state.counters["visibleBlocks"] = blocks;
    state.counters["spheresTested"] = regions.GetSpheresTested();
}
BENCHMARK(BM_ComputeVisibility)->Unit(benchmark::kMicrosecond);

}  // namespace
