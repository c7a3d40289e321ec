// Entity queries and the checksum: a nearby search among 10,000 entities on a
// map of 768 x 768 cells (at most 25 regions visited, whatever the number of
// entities), and the world's checksum over 2,400 entities.
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/RegionLists.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

// Measures nearby searches of two radii and the checksum on a world whose entities are scattered
// at random. CFilledWorld sets up the type's properties first, then the world that is given a
// pointer to them, then the map and the entities. Its destructor releases the world in its body,
// while m_props still exists. Each benchmark fills its world before the timed loop.
class CFilledWorld {
public:
    CFilledWorld(int mapSize, int entities) : m_props(nullptr, nullptr) {
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        props->maxHealth = 100;
        props->accessCategory = 1;
        m_props.SetProps(1, std::move(props));
        EGL::CGLEGameLogicParams params;
        params.entitiesProps = &m_props;
        m_world = EGL::CGLEGameLogic::Create(params);
        m_world->NewMap(mapSize, mapSize);
        // 768 cells give 767 * 100 = 76,700, the bound that BM_NearbySearch repeats for its
        // centres.
        const float extent = static_cast<float>(mapSize - 1) * 100.0f;
        EGL::CGLEEntityCreator creator;
        creator.type = 1;
        for (int i = 0; i < entities; ++i) {
            creator.position = {m_world->RandomFloat() * extent, m_world->RandomFloat() * extent};
            m_world->CreateEntity(creator, true);
        }
    }
    ~CFilledWorld() { EGL::IGLEGameLogic::Release(m_world); }

    EGL::CGLEGameLogic& World() { return *m_world; }

private:
    EGL::CGLEEntitiesProps m_props;
    EGL::CGLEGameLogic* m_world = nullptr;
};

void BM_NearbySearch(benchmark::State& state) {
    CFilledWorld filled(768, 10000);
    const float radius = static_cast<float>(state.range(0));
    int64_t found = 0;
    int32_t regions = 0;
    for (auto _ : state) {
        // The centre is drawn inside the timed loop, so two random numbers are part of each
        // search's time. The 76,700 belongs to the map size of 768 and has to change with it.
        const EGL::C2DVector centre{filled.World().RandomFloat() * 76700.0f, filled.World().RandomFloat() * 76700.0f};
        EGL::CNearbyEntityIterator it(centre, radius, 0x7E, nullptr, 0);
        regions = std::max(regions, it.GetRegionCount());
        while (it.Next())
            ++found;
    }
    benchmark::DoNotOptimize(found);
    // The largest count of any single search, not an average.
    state.counters["max_regions"] = regions;
    state.counters["found_per_search"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NearbySearch)->Arg(1000)->Arg(3200)->Unit(benchmark::kMicrosecond);

void BM_ComputeChecksum(benchmark::State& state) {
    CFilledWorld filled(256, 2400);
    uint32_t checksum = 0;
    for (auto _ : state) {
        filled.World().ComputeChecksum(checksum);
        benchmark::DoNotOptimize(checksum);
    }
    state.SetItemsProcessed(state.iterations() * 2400);
}
BENCHMARK(BM_ComputeChecksum)->Unit(benchmark::kMicrosecond);

}  // namespace
