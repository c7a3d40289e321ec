// The engine logic's turn and its hot paths: one turn over 10,000 entities,
// lookup by id and dispatch of an event to three handlers. Allocations per
// iteration are reported (expected 0), never asserted.
#include "core/Event.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times the turn, the id lookup and the event dispatch of a world filled by CBenchWorld. Each
// benchmark builds its own world, then hands one step to MeasureAllocations, which warms it up,
// runs it in the timed loop and turns the rise in AllocationCount into a figure per iteration.
// CCounter is the target of the handlers: they are given a pointer to it and raise calls, so it
// has to outlive their last call.
struct CCounter {
    int calls = 0;
    void OnEvent(QN::CEvent*) { ++calls; }
};

// A world with `count` entities of players 1..8, each with a handler of the
// once-a-second event; deleted with the benchmark.
class CBenchWorld {
public:
    explicit CBenchWorld(int count) : m_world(EGL::CGLEGameLogic::Create({})) {
        m_world->NewMap(256, 256);
        EGL::CGLEEntityCreator creator;
        for (int i = 0; i < count; ++i) {
            creator.type = 1 + i % 16;
            creator.playerId = 1 + i % 8;
            // Rows of 100 entities, 100 units apart: i = 250 lands at (5000, 200).
            creator.position = {static_cast<float>(i % 100) * 100.0f, static_cast<float>(i / 100) * 100.0f};
            const uint32_t id = m_world->CreateEntity(creator, true);
            ids.push_back(id);
            // The handlers point at the member counter; the destructor releases the world in its
            // body, before members are destroyed, so counter is still there.
            EGL::GetEntityByID(id)->AddEventHandler(
                EGL::EventId::EverySecond,
                new EGL::TEventHandler<EGL::EventId::EverySecond, QN::CEvent, CCounter>(&counter, &CCounter::OnEvent));
        }
    }
    ~CBenchWorld() { EGL::IGLEGameLogic::Release(m_world); }

    EGL::CGLEGameLogic& World() { return *m_world; }

    std::vector<uint32_t> ids;
    CCounter counter;

private:
    EGL::CGLEGameLogic* m_world;
};

template <typename Step>
void MeasureAllocations(benchmark::State& state, Step step) {
    // Twenty untimed steps come first, so that memory they allocate on first use stays out of the
    // difference.
    for (int i = 0; i < 20; ++i)
        step();
    const uint64_t before = AllocationCount();
    for (auto _ : state)
        step();
    state.counters["allocs_per_iteration"] =
        benchmark::Counter(double(AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

void BM_TickTenThousandEntities(benchmark::State& state) {
    CBenchWorld bench(10000);
    MeasureAllocations(state, [&] { bench.World().Tick(nullptr); });
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TickTenThousandEntities)->Unit(benchmark::kMicrosecond);

void BM_TickTenThousandEntitiesWithProfile(benchmark::State& state) {
    CBenchWorld bench(10000);
    EGL::CGLEProfile profile;
    MeasureAllocations(state, [&] { bench.World().Tick(&profile); });
}
BENCHMARK(BM_TickTenThousandEntitiesWithProfile)->Unit(benchmark::kMicrosecond);

void BM_EntityLookupById(benchmark::State& state) {
    CBenchWorld bench(10000);
    size_t next = 0;
    MeasureAllocations(state, [&] {
        benchmark::DoNotOptimize(EGL::GetEntityByID(bench.ids[next]));
        // 7919 shares no factor with 10,000, so the index visits all ids before it repeats, in
        // jumps rather than in order: 0, 7919, 5838, 3757.
        next = (next + 7919) % bench.ids.size();
    });
}
BENCHMARK(BM_EntityLookupById);

void BM_DispatchToThreeHandlers(benchmark::State& state) {
    CBenchWorld bench(1);
    EGL::CGLEEntity* entity = EGL::GetEntityByID(bench.ids[0]);
    CCounter counter;
    for (int i = 0; i < 3; ++i) {
        entity->AddEventHandler(EGL::EventId::StopMoving,
                                new EGL::TEventHandler<0, QN::CEvent, CCounter>(&counter, &CCounter::OnEvent));
    }
    QN::CEvent stop(EGL::EventId::StopMoving);
    MeasureAllocations(state, [&] { entity->DispatchEvent(stop); });
    // The 20 warm-up dispatches count too: at three calls each they add 60, so 1,000 iterations
    // show 3.06.
    state.counters["handler_calls_per_iteration"] =
        benchmark::Counter(double(counter.calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DispatchToThreeHandlers);

}  // namespace
