// The turn of 2,000 idle person units (target 1 ms, no allocation after the
// first turn), and 10^6 cached profile answers.
#include "support/AllocationCounter.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/HandlerMap.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Holds a 256 x 256 world with a single unit type, 1, and the property table the world refers to.
// The destructor's body releases the world before the members are destroyed, so the table outlives
// it. Copying is ruled out because two objects would release one world.
class CUnitWorld {
public:
    CUnitWorld() : m_props(nullptr, nullptr) {
        auto props = std::make_unique<GGL::CGLDorvainProps>();
        props->entityClass = GGL::CDorvain::ClassId;
        props->accessCategory = 1;
        props->armorAmount = 3;
        m_props.SetProps(1, std::move(props));
        EGL::CGLEGameLogicParams params;
        params.entitiesProps = &m_props;
        m_world = EGL::CGLEGameLogic::Create(params);
        m_world->NewMap(256, 256);
    }
    ~CUnitWorld() { EGL::IGLEGameLogic::Release(m_world); }
    CUnitWorld(const CUnitWorld&) = delete;
    CUnitWorld& operator=(const CUnitWorld&) = delete;

    uint32_t MakeUnit(float x, float y) {
        GGL::CGLDorvainCreator creator;
        creator.type = 1;
        creator.playerId = 1;
        creator.position = {x, y};
        return m_world->CreateEntity(creator, true);
    }
    EGL::CGLEGameLogic& World() { return *m_world; }

private:
    EGL::CGLEEntitiesProps m_props;
    EGL::CGLEGameLogic* m_world = nullptr;
};

void BM_IdleDorvainTurn(benchmark::State& state) {
    CUnitWorld world;
    // Forty rows of 50 units, 400 apart, from (200, 200) to (19800, 15800).
    for (int i = 0; i < 2000; ++i)
        world.MakeUnit(static_cast<float>(200 + (i % 50) * 400), static_cast<float>(200 + (i / 50) * 400));
    // The first turn runs before the count is taken, so what it allocates while setting up is left
    // out.
    world.World().Tick(nullptr);
    const uint64_t before = AllocationCount();
    for (auto _ : state)
        world.World().Tick(nullptr);
    // The difference covers the whole loop, so a single allocation in any round is enough to fail
    // the run.
    const uint64_t allocations = AllocationCount() - before;
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0)
        state.SkipWithError("the turn allocates");
}
BENCHMARK(BM_IdleDorvainTurn)->Unit(benchmark::kMicrosecond);

// One round makes a million calls, so a result of 1 ms per round means 1 ns per call. The unit,
// the number asked for and the start value stay the same, so after the first call the answer can
// come from the cache.
void BM_CachedModify(benchmark::State& state) {
    CUnitWorld world;
    const uint32_t id = world.MakeUnit(500, 500);
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < 1000000; ++i)
            sum += EGL::CHandlerMap::Call(id, 110, 3.0f);
        // Using the sum keeps the compiler from dropping the calls.
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CachedModify)->Unit(benchmark::kMillisecond);

}  // namespace
