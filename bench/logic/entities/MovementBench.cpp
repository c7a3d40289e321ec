// A worker's path search among 200 standing units within 3200 (target: median
// 100 us, no heap allocation per search), and 1,000 units walking across a
// map of 256 x 256 cells (target: 1 ms per turn).
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/PathFinder.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/EvadingEntity.h"
#include "logic/entities/movement/MovementKinds.h"
#include "logic/entities/movement/UnitPaths.h"
#include "logic/interfaces/EngineEvents.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The event id that sendAll uses to order a unit to a position.
constexpr uint32_t PathMove = 0x1100D;

// Supplies the one type of walking unit used by both benchmarks. It owns the property table that
// its worlds refer to, so it must outlive them.
class CWalkers {
public:
    CWalkers() : m_props(nullptr, nullptr) {
        auto props = std::make_unique<GGL::CGLDorvainProps>();
        props->entityClass = GGL::CEvadingEntity::ClassId;
        props->accessCategory = 1;
        auto movement = std::make_unique<EGL::CMovementBehaviorProps>();
        movement->behaviorClass = GGL::CDorvainMovement::ClassId;
        movement->speed = 360.0f;
        movement->rotationSpeed = 6.2831855f;
        props->AddBehaviorProps(std::move(movement));
        m_props.SetProps(1, std::move(props));
    }
    EGL::CGLEGameLogic* MakeWorld(int32_t cells) {
        EGL::CGLEGameLogicParams params;
        params.entitiesProps = &m_props;
        EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create(params);
        world->NewMap(cells, cells);
        return world;
    }

private:
    EGL::CGLEEntitiesProps m_props;
};

uint32_t MakeUnit(EGL::CGLEGameLogic& world, float x, float y) {
    EGL::CGLEEntityCreator creator;
    creator.type = 1;
    creator.playerId = 1;
    creator.position = {x, y};
    return world.CreateEntity(creator, true);
}

void BM_WorkerSearchAmong200StandingUnits(benchmark::State& state) {
    CWalkers types;
    EGL::CGLEGameLogic* world = types.MakeWorld(128);
    const uint32_t searcher = MakeUnit(*world, 3000.0f, 3000.0f);
    // Ten rows of 20 units, from 1550 to 4400 in x and 1550 to 4250 in y. The searcher at (3000,
    // 3000) is in their midst and has to find a way out between them.
    for (int i = 0; i < 200; ++i)
        MakeUnit(*world, 1550.0f + static_cast<float>(i % 20) * 150.0f, 1550.0f + static_cast<float>(i / 20) * 300.0f);
    GGL::CWorkerPath path;
    path.SetEntity(searcher);
    // Done before the loop, so memory taken here does not count as an allocation of a search.
    path.ReserveRoom();
    // Cell (30, 30) is the searcher's own, at 100 per cell. The goal lies 28 cells further in x
    // and 14 in y; its x of about 5800 is beyond the last column of units at 4400.
    const uint32_t from = EGL::PackCell(30, 30);
    const uint32_t to = EGL::PackCell(58, 44);
    uint64_t allocations = 0;
    int64_t searches = 0;
    for (auto _ : state) {
        // The count is taken right around the search, so allocations elsewhere in the loop stay
        // out of it.
        const uint64_t before = AllocationCount();
        path.FindAgain(from, to);
        allocations += AllocationCount() - before;
        ++searches;
        if (path.GetWaypointCount() == 0)
            state.SkipWithError("no way found");
    }
    // Guards against dividing by zero if no search was run.
    state.counters["allocations/search"] = searches ? static_cast<double>(allocations) / static_cast<double>(searches) : 0.0;
    EGL::IGLEGameLogic::Release(world);
}
// Five repetitions with only the aggregates reported give the median that the target is set for.
BENCHMARK(BM_WorkerSearchAmong200StandingUnits)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ThousandUnitsWalkingOneTurn(benchmark::State& state) {
    CWalkers types;
    EGL::CGLEGameLogic* world = types.MakeWorld(256);
    std::vector<uint32_t> units;
    // Twenty-five rows of 40 units, 150 apart, from (1000, 1000) to (6850, 4600).
    for (int i = 0; i < 1000; ++i)
        units.push_back(MakeUnit(*world, 1000.0f + static_cast<float>(i % 40) * 150.0f,
                                 1000.0f + static_cast<float>(i / 40) * 150.0f));
    // Even rounds send the units 18000 further in both axes, odd rounds back to where they began.
    // A unit keeps its place in the formation: the last one goes from (6850, 4600) to (24850,
    // 22600), still inside the 25600 of the map.
    auto sendAll = [&](int round) {
        for (size_t i = 0; i < units.size(); ++i) {
            const float shift = round % 2 == 0 ? 18000.0f : 0.0f;
            EGL::CEventPosition move(PathMove, {1000.0f + shift + static_cast<float>(i % 40) * 150.0f,
                                                1000.0f + shift + static_cast<float>(i / 40) * 150.0f});
            EGL::GetEntityByID(units[i])->DispatchEvent(move);
        }
    };
    int turn = 0;
    int round = 0;
    // The first order is given before the loop, so the first timed turn already has units under
    // way.
    sendAll(round);
    for (auto _ : state) {
        world->Tick(nullptr);
        // After 400 turns the direction is reversed, whether or not the units have arrived, so
        // that long runs do not end up measuring standing units. Giving the orders is not timed;
        // turn 400 starts round 1, the way back.
        if (++turn % 400 == 0) {
            state.PauseTiming();
            sendAll(++round);
            state.ResumeTiming();
        }
    }
    EGL::IGLEGameLogic::Release(world);
}
BENCHMARK(BM_ThousandUnitsWalkingOneTurn)->Unit(benchmark::kMicrosecond);

}  // namespace
