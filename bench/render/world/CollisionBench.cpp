// 1,000 line queries against a model of 10,000 triangles (a bumpy 100 x 50
// grid), through its collision tree and by testing every triangle: time per
// 1,000 queries, hits found and allocations per query once warm (operator new
// and the engine's memory functions; 0). The tree should be at least 20
// times faster.
#include "CountingEngineMemory.h"
#include "support/AllocationCounter.h"
#include "render/core/RpGeometry.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFrame.h"
#include "render/world/collision/RpCollision.h"
#include "render/world/collision/RpCollisionBuild.h"
#include "render/world/collision/RpCollisionQuery.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/objects/RpObjectModules.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int32_t CellsX = 100;
constexpr int32_t CellsY = 50;
constexpr int32_t Queries = 1000;

// Answers success to every driver request without doing anything, so the engine can start without
// a graphics device; collision queries need only geometry in memory.
RwBool AcceptingDriver(int32_t, void*, void*, int32_t) {
    return 1;
}

RwBool AttachPlugins() {
    return RpObjectModulesAttach() && RpCollisionPluginAttach() && RpMeshPluginAttach();
}

float Height(int32_t x, int32_t y) {
    return std::sin(float(x) * 0.3f) * 2 + std::cos(float(y) * 0.45f) * 1.5f;
}

RpGeometry* Terrain() {
    // A row has one vertex more than it has cells: 101 x 51 makes 5151 vertices, which still fit
    // the 16-bit triangle indices.
    const int32_t across = CellsX + 1;
    RpGeometry* geometry = RpGeometryCreate(across * (CellsY + 1), CellsX * CellsY * 2, rpGEOMETRYPOSITIONS);
    for (int32_t y = 0; y <= CellsY; ++y)
        for (int32_t x = 0; x <= CellsX; ++x)
            geometry->morphTarget[0].verts[y * across + x] = {float(x), float(y), Height(x, y)};
    RpMaterial* material = MaterialCreate();
    int32_t t = 0;
    for (int32_t y = 0; y < CellsY; ++y)
        for (int32_t x = 0; x < CellsX; ++x) {
            // Corners of one cell: a and b on this row, c and d on the next. Cell (0, 0) has a =
            // 0, b = 1, c = 101 and d = 102, and its two triangles share the diagonal from a to d.
            const auto a = uint16_t(y * across + x);
            const auto b = uint16_t(a + 1);
            const auto c = uint16_t(a + across);
            const auto d = uint16_t(c + 1);
            geometry->triangles[t] = {{a, b, d}, -1};
            RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[t++], material);
            geometry->triangles[t] = {{a, d, c}, -1};
            RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[t++], material);
        }
    // Drops only the reference from creation; the geometry keeps the material alive for its
    // triangles.
    RpMaterialDestroy(material);
    // The farthest corner is about 56 from this centre, counting heights of up to 3.5, so radius
    // 60 encloses the whole grid. A sphere that is too small could reject lines that do hit.
    geometry->morphTarget[0].boundingSphere = {{50, 25, 0}, 60};
    // Comes after all triangles and materials are set, because unlocking builds the meshes from
    // them.
    RpGeometryUnlock(geometry);
    return geometry;
}

// Returning the query lets the search go on to further triangles; null would end it at the first
// hit. The data pointer must be the int64_t counter that RunQueries passes.
RpIntersection* CountHit(RpIntersection* query, RpCollisionTriangle*, float, void* data) {
    ++*static_cast<int64_t*>(data);
    return query;
}

class CollisionScene {
public:
    CollisionScene() {
        RwEngineSetDriver(AcceptingDriver, AttachPlugins);
        // The stub driver ignores its arguments, so any valid address can serve as the window.
        static int window = 0;
        RwEngineOpenParams params{&window};
        m_started = RwEngineInit(RenderBench::CountingMemory(), 0, 0) && RwEngineOpen(&params) && RwEngineStart();
        if (!m_started)
            return;
        m_geometry = Terrain();
        m_atomic = AtomicCreate();
        AtomicSetGeometry(m_atomic, m_geometry, 0);
        m_frame = RwFrameCreate();
        RpAtomicSetFrame(m_atomic, m_frame);
        // Lines from above the model down through it, at a slant.
        std::mt19937 random(1000);
        std::uniform_real_distribution<float> x(0, float(CellsX));
        std::uniform_real_distribution<float> y(0, float(CellsY));
        std::uniform_real_distribution<float> slant(-8, 8);
        for (int32_t i = 0; i < Queries; ++i) {
            RpIntersection query{};
            query.type = rpINTERSECTLINE;
            const RwV3d start = {x(random), y(random), 30};
            // Heights stay within 3.5 of zero, so every line passes through the full height range.
            // Some still miss at the edges: from x = 98 with a slant of 8, the line is at x = 102
            // when it reaches z = 0, beyond the grid's 100.
            query.t.line = {start, {start.x + slant(random), start.y + slant(random), -30}};
            m_queries.push_back(query);
        }
    }
    ~CollisionScene() {
        if (m_started) {
            // The atomic goes before the frame and geometry it refers to, and all three go while
            // the engine still runs.
            RpAtomicDestroy(m_atomic);
            RwFrameDestroy(m_frame);
            RpGeometryDestroy(m_geometry);
            RwEngineStop();
            RwEngineClose();
        }
        RwEngineTerm();
        RwEngineSetDriver(nullptr, nullptr);
    }
    bool Started() const { return m_started; }
    // Null data takes the tree away, which leaves the queries to test every triangle. Either way
    // the result tells whether the switch succeeded.
    bool UseTree(bool tree) {
        return tree ? RpCollisionGeometryBuildData(m_geometry) : RpCollisionGeometrySetData(m_geometry, nullptr);
    }
    int64_t RunQueries() {
        int64_t hits = 0;
        for (RpIntersection& query : m_queries)
            RpCollisionAtomicForAllIntersections(m_atomic, &query, CountHit, &hits);
        return hits;
    }

private:
    bool m_started = false;
    RpGeometry* m_geometry = nullptr;
    RpAtomic* m_atomic = nullptr;
    RwFrame* m_frame = nullptr;
    std::vector<RpIntersection> m_queries;
};

void BM_CollisionLines(benchmark::State& state) {
    CollisionScene scene;
    if (!scene.Started() || !scene.UseTree(state.range(0) != 0)) {
        state.SkipWithError("no engine or no tree");
        return;
    }
    // Overwritten by each iteration rather than summed, so it ends as the count of one run of
    // 1,000 lines.
    int64_t hits = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(hits = scene.RunQueries());
    // One more warm run counted alone, outside the timing loop's own bookkeeping.
    const uint64_t before = AllocationCount();
    const uint64_t engineBefore = RenderBench::EngineAllocations();
    scene.RunQueries();
    const uint64_t allocations = AllocationCount() - before;
    const uint64_t engineAllocations = RenderBench::EngineAllocations() - engineBefore;
    state.counters["hits/1000 lines"] = double(hits);
    state.counters["allocations/query"] = double(allocations) / Queries;
    state.counters["engine allocations/query"] = double(engineAllocations) / Queries;
}

}  // namespace

// Argument 1: through the tree; 0: every triangle.
BENCHMARK(BM_CollisionLines)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
