// Meshes and instancing of the Direct3D 9 driver over a recording device:
// mesh headers for 10,000 triangles as lists and as strips, the vertex
// converters per million vertices of each declaration type, tangents for
// 5,000 and 20,000 vertices, and reading a native-data chunk of 50,000 vertices.
#include "D3D9BenchEngine.h"
#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "render/core/RpMaterialList.h"
#include "render/core/RpMeshBuild.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RwEngine.h"
#include "render/core/RwMemory.h"
#include "render/core/RwResources.h"
#include "render/core/RwStream.h"
#include "render/core/RwVector.h"
#include "render/core/d3d9/RwD3D9Converters.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"
#include "render/core/d3d9/RwD3D9NativeData.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace D3D9;

// Times mesh building, vertex conversion, tangents and native-data reading. MeshEngine starts the
// driver with the device creator and plugin callback defined here, and the benchmarks that need a
// running engine hold one for their whole scope; the two converter benchmarks work on plain arrays
// without it. GridList feeds the header builder with separate triangles, while GridHeader lays out
// a finished header by hand for the tangent and native-data runs. Inputs are prepared before the
// loops or with the clock paused.
IDirect3D9* CreateRecording(UINT) {
    return CreateDirect3D(BackEnd::Recording, StartingProfile());
}

// The mesh plugin is attached only if the raster plugin succeeded; either failure is reported to
// the caller as 0.
RwBool AttachPlugins() {
    return RwD3D9RasterPluginAttach() && RpMeshPluginAttach();
}

// The engine with the mesh module on the driver over a recording device.
class MeshEngine {
public:
    MeshEngine() {
        m_started = RenderBench::StartD3D9Engine(m_window.Handle(), CreateRecording, AttachPlugins, 0);
    }
    // Runs after a failed start as well, which is why the result of the start is passed along.
    ~MeshEngine() {
        RenderBench::EndD3D9Engine(m_started);
    }
    // A copy would end the same engine a second time.
    MeshEngine(const MeshEngine&) = delete;
    MeshEngine& operator=(const MeshEngine&) = delete;
    bool Started() const { return m_started; }

private:
    // Declared first, so the window exists when the constructor body asks for its handle and is
    // destroyed only after the destructor body has ended the engine.
    RenderBench::BenchWindow m_window{64, 48};
    bool m_started = false;
};

// Four words whose addresses serve as distinct material pointers. No RpMaterial is constructed in
// them, so the pointers are good for telling materials apart and not for reading fields; the index
// must be 0 to 3.
uint32_t g_materialStorage[4];

RpMaterial* Material(int i) {
    return reinterpret_cast<RpMaterial*>(&g_materialStorage[i]);
}

// A grid of quads in four materials: 2 triangles per quad.
RpBuildMesh* GridList(uint32_t columns, uint32_t rows) {
    RpBuildMesh* list = MeshBuildListCreate(columns * rows * 2);
    const uint32_t side = columns + 1;
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < columns; ++x) {
            // The modulo keeps v + side + 1 within 16 bits for any side up to 535, at the price of
            // reusing vertices in large grids. The 100 by 50 grid peaks at 5150 and never wraps.
            const auto v = uint16_t((y * side + x) % 65000);
            // Splits the columns into four equal bands: with 100 columns, x = 24 gives 0, x = 25
            // gives 1 and x = 99 gives 3.
            const int m = int((x * 4) / columns);
            // Both triangles of a quad share the edge from v + 1 to v + side and wind the same
            // way. With 100 columns the first quad gives (0, 101, 1) and (1, 101, 102).
            MeshBuildListAddTriangle(list, Material(m), v, uint16_t(v + side), uint16_t(v + 1), uint16_t(m), 0,
                                     uint16_t(m / 2), 0);
            MeshBuildListAddTriangle(list, Material(m), uint16_t(v + 1), uint16_t(v + side), uint16_t(v + side + 1),
                                     uint16_t(m), 0, uint16_t(m / 2), 0);
        }
    return list;
}

void BM_MeshHeaderBuild(benchmark::State& state) {
    MeshEngine engine;
    if (!engine.Started()) {
        state.SkipWithError("no engine");
        return;
    }
    const uint32_t flags = uint32_t(state.range(0));
    for (auto _ : state) {
        // Every iteration gets a newly built list, made with the clock stopped; freeing the header
        // is left out of the timing in the same way.
        state.PauseTiming();
        RpBuildMesh* list = GridList(100, 50);
        state.ResumeTiming();
        RpMeshHeader* header = RpMeshHeaderBuild(list, flags);
        benchmark::DoNotOptimize(header);
        state.PauseTiming();
        RpMeshHeaderFree(header);
        state.ResumeTiming();
    }
    state.SetLabel(flags ? "10000 triangles as strips" : "10000 triangles as lists");
}
BENCHMARK(BM_MeshHeaderBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ConvertVectorsPerMillion(benchmark::State& state) {
    const auto type = uint32_t(state.range(0));
    constexpr uint32_t Count = 1000000;
    std::vector<RwV3d> source(Count);
    // The components stay between 0 and 1, a range that the normalised packed types can also
    // represent.
    for (uint32_t i = 0; i < Count; ++i)
        source[i] = {float(i % 100) * 0.01f, float(i % 37) * 0.02f, 0.5f};
    // Four spare bytes after each element make the converter step over a gap, as in an interleaved
    // vertex. FLOAT3 takes 12 bytes, so its stride is 16.
    const uint32_t stride = RwD3D9GetDeclTypeSize(type) + 4;
    std::vector<uint8_t> out(size_t(Count) * stride);
    for (auto _ : state) {
        RwD3D9InstanceVectors(type, out.data(), source.data(), Count, stride);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * Count);
}
// Covers the declaration types from FLOAT1 (0) to DEC3N (14); the two FLOAT16 types come after
// these.
BENCHMARK(BM_ConvertVectorsPerMillion)->DenseRange(0, 14)->Unit(benchmark::kMillisecond);

void BM_ConvertWeightsPerMillion(benchmark::State& state) {
    const auto type = uint32_t(state.range(0));
    constexpr uint32_t Count = 1000000;
    std::vector<float> weights(size_t(Count) * 4, 0.25f);
    // 16 bytes per vertex hold a FLOAT4, the largest declaration type, so one stride serves all
    // the types in the range.
    std::vector<uint8_t> out(size_t(Count) * 16);
    for (auto _ : state) {
        RwD3D9InstanceWeights(type, out.data(), weights.data(), Count, 16);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * Count);
}
BENCHMARK(BM_ConvertWeightsPerMillion)->DenseRange(0, 14)->Unit(benchmark::kMillisecond);

// A square grid's triangle list in one mesh, for tangents and native data.
RpMeshHeader* GridHeader(uint32_t side) {
    std::vector<uint16_t> indices;
    // Stops one short of the side in both directions, as each quad needs a right and a lower
    // neighbour. Side 224 gives 223 * 223 quads and 298,374 indices.
    for (uint32_t y = 0; y + 1 < side; ++y)
        for (uint32_t x = 0; x + 1 < side; ++x) {
            // Exact up to side 256, whose last vertex is 65,535; a larger grid would wrap.
            const auto v = uint16_t(y * side + x);
            for (uint32_t i : {0u, side, 1u, 1u, side, side + 1})
                indices.push_back(uint16_t(v + i));
        }
    RpMeshHeader* header = RpMeshHeaderAllocate(RpMeshHeaderBlockSize(1, uint32_t(indices.size())));
    *header = {RpMeshHeaderTriList, 1, RpMeshNextSerialNum(), uint32_t(indices.size()), 0};
    RpMesh* mesh = RpMeshHeaderGetMeshes(header);
    // The block was sized for one mesh plus its indices, which start directly behind that mesh.
    // They belong to the header's allocation and need no free of their own.
    auto* area = reinterpret_cast<uint16_t*>(mesh + 1);
    std::copy(indices.begin(), indices.end(), area);
    *mesh = {area, uint32_t(indices.size()), Material(0)};
    return header;
}

void BM_Tangents(benchmark::State& state) {
    MeshEngine engine;
    // Rounds to the nearest square grid: 5,000 becomes 71 * 71 = 5,041 vertices and 20,000 becomes
    // 141 * 141 = 19,881.
    const auto side = uint32_t(std::lround(std::sqrt(double(state.range(0)))));
    const uint32_t n = side * side;
    RpMeshHeader* header = GridHeader(side);
    RwResEntry* entry = nullptr;
    if (!engine.Started() ||
        !RwD3D9CreateInstanceData(nullptr, nullptr, 0, &entry, header, nullptr, 1)) {
        state.SkipWithError("no instance data");
        return;
    }
    RwD3D9InstanceData* data = RwD3D9EntryInstanceData(entry);
    // No instancing callback was passed, so the vertex count is set by hand before the tangent
    // code gets the record.
    data->totalVertices = n;
    std::vector<RwV3d> positions(n), normals(n, RwV3d{0, 0, 1});
    std::vector<RwV2d> uv(n);
    // Texture coordinates grow with position, u along x and v along y, so every triangle has a
    // well-defined tangent direction. With side 71, vertex 72 lies at (1, 1) with uv (0.1, 0.1).
    for (uint32_t i = 0; i < n; ++i) {
        positions[i] = {float(i % side), float(i / side), 0.0f};
        uv[i] = {float(i % side) * 0.1f, float(i / side) * 0.1f};
    }
    std::vector<RwV3d> out(n);
    for (auto _ : state) {
        RwD3D9InstanceTangents(D3DDECLTYPE_FLOAT3, out.data(), positions.data(), normals.data(), nullptr, uv.data(),
                               data, 12);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
    RwResourcesFreeEntry(entry);
    RpMeshHeaderFree(header);
}
BENCHMARK(BM_Tangents)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

struct BenchOwner {
    uint8_t kind = RpObjectKindGeometry;
    RwResEntry* instanceData = nullptr;
    RpMaterialList materials{nullptr, 0, 0};
    // The view holds pointers to this object and its members, so the owner must stay in place and
    // outlive it.
    RpMeshOwner View() {
        return RpMeshOwner{this, false, true, &materials, nullptr, &instanceData, 1, 0};
    }
};

// Carries the vertex count to FillVertices, so it must be set before the instance data is created.
uint32_t g_vertices = 0;

// Sets up one stream and its declaration but writes no vertex values; a failure to get the buffer
// or declaration is returned as 0.
RwBool FillVertices(void*, RwD3D9InstanceData* data, RwBool) {
    data->totalVertices = g_vertices;
    RwD3D9VertexStream& stream = data->streams[0];
    stream.stride = 24;
    stream.pooled = 1;
    if (!RwD3D9CreateVertexBuffer(24, 24 * g_vertices, &stream.vertexBuffer, &stream.offset))
        return 0;
    // Position at 0 (12 bytes), colour at 12 (4) and texture coordinates at 16 (8) add up to the
    // stride of 24. Change the offsets and the stride together.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                          {0, 16, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                          D3DDECL_END()};
    return RwD3D9CreateVertexDeclarationCached(elements, &data->vertexDeclaration);
}

void BM_NativeDataRead50000Vertices(benchmark::State& state) {
    MeshEngine engine;
    RpMeshHeader* header = GridHeader(224);  // 50,176 vertices
    g_vertices = 224 * 224;
    RpMaterial* list[1] = {Material(0)};
    BenchOwner source;
    source.materials = {list, 1, 1};
    if (!engine.Started() || !RwD3D9CreateInstanceData(&source, nullptr, RpObjectKindAtomic, &source.instanceData,
                                                       header, FillVertices, 1)) {
        state.SkipWithError("no instance data");
        return;
    }
    const RpMeshOwner view = source.View();
    RwStream* out = RwStreamOpen(RwStreamKindMemory, RwStreamAccessWrite, nullptr);
    RwD3D9NativeDataWrite(out, &view);
    RwMemory chunk = {nullptr, 0};
    // Closing the memory stream hands its buffer to chunk. The buffer is read again in every
    // iteration and released with RwFree after the loop.
    RwStreamClose(out, &chunk);
    RwResourcesFreeEntry(source.instanceData);
    source.instanceData = nullptr;
    for (auto _ : state) {
        // A fresh owner with no instance data, so each read has to create its own.
        BenchOwner target;
        target.materials = {list, 1, 1};
        const RpMeshOwner targetView = target.View();
        RwStream* in = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &chunk);
        if (!RwD3D9NativeDataRead(in, &targetView))
            state.SkipWithError("read failed");
        RwStreamClose(in, nullptr);
        state.PauseTiming();
        if (target.instanceData)
            RwResourcesFreeEntry(target.instanceData);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * chunk.length);
    RwFree(chunk.start);
    RpMeshHeaderFree(header);
}
BENCHMARK(BM_NativeDataRead50000Vertices)->Unit(benchmark::kMillisecond);

}  // namespace
