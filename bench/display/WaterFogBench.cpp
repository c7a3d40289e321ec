// Building the water and the shore-wave strip of a region holding a round
// lake (target: at most 2 ms), and filling the 256 x 256 fog-of-war texture
// from a player's exploration (target: at most 0.5 ms).
#include "display/fog/LandscapeFogOfWar.h"
#include "display/water/WaterRegion.h"
#include "logic/engine/C2DBitArray.h"
#include "logic/engine/TerrainDisplay.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"
#include "logic/interfaces/DisplayTables.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Storage in memory: the build's own work without a device.
class CWaterMemoryStorage final : public ED::ITerrainMeshStorage {
public:
    // The vertex size is a parameter because the same class holds water vertices of 44 bytes and
    // shore vertices of 36.
    explicit CWaterMemoryStorage(size_t stride) : m_stride(stride) {}
    // Memory keeps its content, so the region is rebuilt only when the benchmark invalidates it.
    bool NeedsRefill() const override { return false; }
    void* LockVertices(uint32_t count) override {
        // Resizing to the same count keeps the block, so after the first build the time holds no
        // allocation for these vertices. The pointer is good until a later lock makes the vector
        // grow.
        m_vertices.resize(count * m_stride);
        return m_vertices.data();
    }
    void UnlockVertices() override {}
    uint16_t* LockIndices(uint32_t count) override {
        m_indices.resize(count);
        return m_indices.data();
    }
    void UnlockIndices() override {}
    void Draw(const ED::STerrainDrawRange&) override {}

private:
    size_t m_stride;
    std::vector<uint8_t> m_vertices;
    std::vector<uint16_t> m_indices;
};

class CWaterMemoryDevice final : public ED::IWaterRegionDevice {
public:
    std::unique_ptr<ED::ITerrainMeshStorage> CreateStorage() override {
        return std::make_unique<CWaterMemoryStorage>(44);
    }
    std::unique_ptr<ED::ITerrainMeshStorage> CreateShoreStorage() override {
        return std::make_unique<CWaterMemoryStorage>(36);
    }
    void SetTexture(uint32_t, RwTexture*) override {}
};

void BM_BuildLakeRegionWithShoreWaves(benchmark::State& state) {
    EGL::CGLETerrainHiRes hiRes(33, 33);
    EGL::CGLETerrainLowRes lowRes(9, 9);
    // A bowl round the middle of the region, rippled, and water at 2000: a lake of radius ~1200.
    for (int32_t y = -1; y <= 33; ++y)
        for (int32_t x = -1; x <= 33; ++x) {
            // Distance from point (16, 16) at 100 units a cell. The middle has 800 + 0 + 768 % 60
            // = 848, deep under water. The ground reaches 2000 where distance and ripple add up to
            // 1200, so the shore wavers between about 1141 and 1200 from the middle. The region's
            // edge, at least 1600 away, stays dry.
            const float dx = static_cast<float>(x - 16) * 100.0f, dy = static_cast<float>(y - 16) * 100.0f;
            const float height = 800.0f + std::sqrt(dx * dx + dy * dy) + static_cast<float>((x * 37 + y * 11) % 60);
            hiRes.SetHeight(x, y, static_cast<uint16_t>(height));
        }
    for (int32_t y = -1; y <= 9; ++y)
        for (int32_t x = -1; x <= 9; ++x) {
            // Type and level are the same at every point, the dry ones too, so the shape of the
            // lake comes from the heights alone.
            lowRes.SetWaterType(x, y, 1);
            lowRes.SetWaterLevel(x, y, 2000);
        }
    GGlue::CWaterDisplayTable water;
    // Water type 1 is the one set in the grid above, so record 0 stays unused. The shore-wave flag
    // is set before Derive, which works from the record's fields.
    water.records.resize(2);
    water.records[1].drawShoreWave = true;
    water.records[1].Derive();
    CWaterMemoryDevice device;
    ED::SWaterRegionSources sources;
    const EGL::CTerrainDisplay grids({.hiRes = &hiRes, .lowRes = &lowRes});
    sources.terrain = &grids;
    sources.water = &water;
    sources.device = &device;
    ED::CWaterRegion region(sources, 0, 0);
    for (auto _ : state) {
        // Without this the second Update would find the region up to date and the loop would time
        // nothing.
        region.Invalidate();
        region.Update();
        benchmark::DoNotOptimize(region.GetShoreWaves().GetVertices().data());
    }
    // Only the first group is counted, which fits a map with a single water type; with no groups
    // at all the counter is 0.
    state.counters["patches"] = static_cast<double>(region.GetGroups().empty() ? 0 : region.GetGroups()[0].patches.size());
    state.counters["shoreVertices"] = static_cast<double>(region.GetShoreWaves().GetVertices().size());
}
BENCHMARK(BM_BuildLakeRegionWithShoreWaves)->Unit(benchmark::kMicrosecond);

void BM_FillFogOfWarTexture256(benchmark::State& state) {
    ED::SFogOfWarSources sources;
    // Needed only for its two lookup tables; Fill itself is called as a static function.
    const ED::CLandscapeFogOfWar fog(sources);
    // The texture is made of blocks of 4 x 4 texels with 16 bytes each, so a row of blocks takes
    // 256 / 4 * 16 = 1024 bytes.
    constexpr uint32_t Cells = 768, Size = 256, Pitch = Size / 4 * 16;
    EGL::C2DArray1Bit now(Cells, Cells), seen(Cells, Cells);
    for (uint32_t y = 0; y < Cells; ++y)
        for (uint32_t x = 0; x < Cells; ++x) {
            // The explored cells are scattered, four out of five, so the fill meets changes almost
            // everywhere. The cells visible now form squares of 40 x 40, one square in three along
            // each axis, which gives long edges and even areas as well.
            seen.Set(x, y, (x * 7 + y * 3) % 5 != 0 ? 1 : 0);
            now.Set(x, y, (x / 40 + y / 40) % 3 == 0 ? 1 : 0);
        }
    // 1024 bytes times 64 rows of blocks, 65536 bytes in all.
    std::vector<uint8_t> blocks(Pitch * Size / 4);
    // The start (64, 96) is region (2, 3) times 32 cells. With 256 cells a side the window ends at
    // (320, 352), well inside the 768 cells of the arrays.
    for (auto _ : state) {
        // Eight regions on each side from region (2, 3).
        ED::CLandscapeFogOfWar::Fill(blocks.data(), Pitch, Size, now.View(), seen.View(), 64, 96, 256, 256, fog.GetVisibleTable(),
                                     fog.GetExploredTable());
        benchmark::DoNotOptimize(blocks.data());
    }
}
BENCHMARK(BM_FillFogOfWarTexture256)->Unit(benchmark::kMicrosecond);

}  // namespace
