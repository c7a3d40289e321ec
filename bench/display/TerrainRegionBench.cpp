// Building one terrain region of 32 x 32 cells whose patches mix four terrain
// types (two with the standard transitions, two with their own), heights,
// normals and colours included (target: at most 1 ms).
#include "core/IDManager.h"
#include "display/terrain/TerrainRegion.h"
#include "display/terrain/TerrainTextures.h"
#include "logic/engine/TerrainDisplay.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"
#include "logic/engine/TerrainVertexColors.h"
#include "logic/interfaces/DisplayTables.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Rebuilds a single terrain region over and over with textures, buffers and device replaced by
// plain memory, so that the time is the processor's work alone. A display table with five types
// feeds the texture set, and three grids supply heights, terrain types and colours. The region
// reads both through its sources and writes vertices and indices into vectors that the memory
// device creates for it. Since nothing is ever drawn, the vertex count taken from the finished
// layers shows how much was built.
class CBenchReader final : public ED::ITerrainTextureReader {
public:
    RwTexture* Read(const char*) override { return nullptr; }
    void Destroy(RwTexture*) override {}
};

// Storage in memory: the build's own work without a device.
class CMemoryStorage final : public ED::ITerrainMeshStorage {
public:
    // Memory is not lost as device buffers can be, so rebuilds come only from the changes marked
    // in the timed loop.
    bool NeedsRefill() const override { return false; }
    void* LockVertices(uint32_t count) override {
        // 44 bytes a vertex. The vector keeps its capacity, so later builds of the same size
        // allocate nothing here. The pointer holds only until a later lock makes the vector grow.
        m_vertices.resize(count * 44);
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
    std::vector<uint8_t> m_vertices;
    std::vector<uint16_t> m_indices;
};

class CMemoryDevice final : public ED::ITerrainRegionDevice {
public:
    std::unique_ptr<ED::ITerrainMeshStorage> CreateStorage() override { return std::make_unique<CMemoryStorage>(); }
    // Reports an effect as present, with no flags set.
    bool GetEffect(uint32_t& flags) override {
        flags = 0;
        return true;
    }
    void BeginPass(uint32_t) override {}
    void SetTexture(uint32_t, RwTexture*) override {}
    void SetTextureFactor(uint32_t) override {}
    bool SetFog(bool on) override { return on; }
    void SetDestBlend(uint32_t) override {}
};

void BM_BuildTerrainRegionOfFourTypes(benchmark::State& state) {
    QN::CIDManagerEx* ids = QN::CIDManagerEx::Create();
    QN::CIDManagerEx* textureIds = QN::CIDManagerEx::Create();
    GGlue::CTerrainDisplayTable table;
    table.ids = ids;
    table.textureIds = textureIds;
    const char* names[] = {"BlackInternalUseOnly", "Grass", "Sand", "Rock", "Moss"};
    const char* transitions[] = {"Transitions01", "Transitions01", "Transitions01", "t_rock_tr", "t_moss_tr"};
    // Type IDs start at 1 because record 0 stays unused: names[0] becomes ID 1 and names[4] ID 5,
    // hence six records.
    table.records.resize(6);
    for (uint32_t i = 0; i < 5; ++i) {
        ids->AddID(names[i], i + 1);
        table.records[i + 1].priority = static_cast<int32_t>(i);
        table.records[i + 1].baseTexture = textureIds->AddID(names[i], 0);
        // The first three types share one transitions name. Looking it up first lets types 2 and 3
        // reuse the ID that type 1 added, instead of adding the name again; an ID of 0 means the
        // name is not there yet.
        table.records[i + 1].transitionsTexture =
            textureIds->GetIDByName(transitions[i]) ? textureIds->GetIDByName(transitions[i])
                                                    : textureIds->AddID(transitions[i], 0);
        table.records[i + 1].quads = 4;
    }
    CBenchReader reader;
    ED::CTerrainTextures textures(&table, nullptr, reader);
    EGL::CGLETerrainHiRes hiRes(33, 33);
    EGL::CGLETerrainLowRes lowRes(9, 9);
    EGL::CTerrainVertexColors colors(33);
    // The loops run one point beyond the grid on each side, from -1 to 33, so the border is filled
    // too. In C++ a remainder keeps its sign: at (-1, -1) it is -48, which gives 1952 and still
    // fits the unsigned type.
    for (int32_t y = -1; y <= 33; ++y)
        for (int32_t x = -1; x <= 33; ++x)
            hiRes.SetHeight(x, y, static_cast<uint16_t>(2000 + (x * 37 + y * 11) % 200));
    // Adding 16 keeps the sum positive at the border, where the smallest is -7 - 3 + 16 = 6. The
    // result is a type from 2 to 5. Points (0, 0), (1, 0), (0, 1) and (1, 1) get 2, 5, 5 and 4, so
    // neighbours along either axis differ and need transitions.
    for (int32_t y = -1; y <= 9; ++y)
        for (int32_t x = -1; x <= 9; ++x)
            lowRes.SetTerrainType(x, y, static_cast<uint8_t>(2 + (x * 7 + y * 3 + 16) % 4));
    CMemoryDevice device;
    ED::STerrainRegionSources sources;
    // The grids and sources hold addresses of the locals above, so those must be declared before
    // the region and outlive it.
    const EGL::CTerrainDisplay grids({.hiRes = &hiRes, .lowRes = &lowRes, .colors = &colors});
    sources.terrain = &grids;
    sources.textures = &textures;
    sources.device = &device;
    ED::CTerrainRegion region(sources, 0, 0);
    for (auto _ : state) {
        // Marks the region as changed before each Update; otherwise only the first iteration would
        // have something to build.
        region.SetChanged(true, true, true, false, false);
        region.Update();
        benchmark::DoNotOptimize(region.GetLayers().data());
    }
    // Counted once after the timing, from the layers of the last build.
    uint32_t vertices = 0;
    for (const auto& layer : region.GetLayers())
        for (const auto& range : layer.ranges)
            vertices += range.vertexCount;
    state.counters["vertices"] = vertices;
    ids->Release();
    textureIds->Release();
}
BENCHMARK(BM_BuildTerrainRegionOfFourTypes)->Unit(benchmark::kMicrosecond);

}  // namespace
