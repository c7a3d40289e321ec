// 1,000 doodad decals of 2 x 2 cells over a map of 3 x 3 regions, generated
// from the terrain and drawn with "DecalDoodad" on the recording back end,
// once per frame (target: at most 2 ms); the batches drawn are counted.
#include "bench/display/BenchEngine.h"
#include "core/FileSystemMgr.h"
#include "display/Model.h"
#include "display/VisibleRegionGrid.h"
#include "display/decals/TerrainDecals.h"
#include "display/decals/TerrainDecalsDevice.h"
#include "display/terrain/TerrainRegion.h"
#include "logic/engine/TerrainDisplay.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"
#include "render/ext/Engine.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Draws a fixed set of doodad decals over flat-lit test terrain and reports how many batches and
// draws that took. Height grids feed the terrain regions, the decals look these regions up through
// a callback, and the decals device does the drawing on the started engine. Data folder, engine,
// terrain, device and decals are set up in that order, since the later ones use the earlier ones.
// The timed part is only the drawing and the step to the next vertex buffer frame.
constexpr int32_t Regions = 3;
constexpr int32_t Cells = 32 * Regions;
constexpr int32_t Doodads = 1000;

void BM_DrawThousandDoodadDecals(benchmark::State& state) {
    // The effects are read from the sources' data folder.
    QN::CFileSystemMgr files;
    files.EnableDataPrefixStripping();
    // Three steps up from this source file: bench/display, bench, then the checkout. It works only
    // while the sources are still at the path they were compiled from.
    const std::filesystem::path checkout = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
    const std::filesystem::path data = checkout / "data";
    files.AddDirectory(data.c_str(), false, {});
    DisplayBench::CBenchEngine engine;
    if (!engine.Started()) {
        state.SkipWithError("the engine does not start");
        return;
    }
    // Heights sit on cell corners, so 96 cells need 97 points a side; the coarse grid has a point
    // every 4 cells, 96 / 4 + 1 = 25.
    EGL::CGLETerrainHiRes hiRes(Cells + 1, Cells + 1);
    EGL::CGLETerrainLowRes lowRes(Cells / 4 + 1, Cells / 4 + 1);
    for (int32_t y = 0; y <= Cells; ++y)
        for (int32_t x = 0; x <= Cells; ++x)
            hiRes.SetHeight(x, y, static_cast<uint16_t>(2000 + (x * 7 + y * 13) % 50));
    const EGL::CTerrainDisplay grids({.hiRes = &hiRes, .lowRes = &lowRes});
    std::vector<std::unique_ptr<ED::CTerrainRegion>> terrain;
    // Regions are stored row by row, which the lookup below relies on: region (2, 1) has index 2 +
    // 3 * 1 = 5 and starts at cell (64, 32).
    for (int32_t ry = 0; ry < Regions; ++ry)
        for (int32_t rx = 0; rx < Regions; ++rx) {
            ED::STerrainRegionSources sources;
            sources.terrain = &grids;
            terrain.push_back(std::make_unique<ED::CTerrainRegion>(sources, 32 * rx, 32 * ry));
        }
    ED::CTerrainDecalsDevice device(QNRw::GetEngine());
    ED::STerrainDecalsSources sources;
    sources.cellsAcross = Cells;
    sources.cellsDown = Cells;
    sources.device = &device;
    sources.doodadTexture = device.GetDoodadTexture();
    // The vector is captured by reference and must outlive the decals; it is declared before them,
    // so it is destroyed after them. The index is not checked, so only regions 0 to 2 on each axis
    // may be asked for.
    sources.terrain = [&terrain](int32_t rx, int32_t ry) -> const ED::CTerrainRegion* {
        return terrain[static_cast<size_t>(rx + Regions * ry)].get();
    };
    ED::CTerrainDecals decals(std::move(sources));
    std::vector<ED::CTerrainDecalAligned*> doodads;
    const ED::SDoodadDecalDescription description{2, 2, 0.0f, 1.0f, 1.0f, 0.0f};
    for (int32_t i = 0; i < Doodads; ++i) {
        // The remainder runs from 0 to 93, so positions go from 100 to 9400 and stay off the map's
        // far edge. Decal 3 has 111 % 94 = 17 and 159 % 94 = 65, which gives (1800, 6600). Both
        // axes repeat after 94 decals, so ten or eleven decals share a position.
        const float x = 100.0f + static_cast<float>((i * 37) % (Cells - 2)) * 100.0f;
        const float y = 100.0f + static_cast<float>((i * 53) % (Cells - 2)) * 100.0f;
        doodads.push_back(decals.CreateAlignedDecal(ED::DecalKindDoodad, x, y, description));
    }
    ED::CVisibleRegionGrid visible;
    visible.Reset();
    // Marks the full 32 x 32 cells of all nine regions with all 16 mask bits set, so the whole map
    // counts as visible.
    for (int32_t ry = 0; ry < Regions; ++ry)
        for (int32_t rx = 0; rx < Regions; ++rx)
            visible.Mark(rx, ry, {0, 0, 32, 32}, 0xFFFF);
    for (auto _ : state) {
        decals.RenderDoodads(visible);
        RwD3D9DynamicVertexBufferNextFrame();
    }
    // Without a single batch the time would be that of an empty draw, so the run is reported as an
    // error.
    if (decals.GetDoodadBatches() == 0)
        state.SkipWithError("\"DecalDoodad\" drew nothing");
    state.counters["batches"] = static_cast<double>(decals.GetDoodadBatches());
    state.counters["draws"] = static_cast<double>(device.GetDraws());
    // The decals are given back while their owner still exists; it goes at the end of the
    // function.
    for (ED::CTerrainDecalAligned* doodad : doodads)
        doodad->Release();
}
BENCHMARK(BM_DrawThousandDoodadDecals)->Unit(benchmark::kMillisecond);

}  // namespace
