// The engine's turn over live entities: 2,400 moving entities walking with
// the straight-movement stand-in, each running its state handlers and once a
// second its event. Target: one turn within 2 ms (median, one core) and no
// allocation. Later steps of the turn add themselves here and keep the target.
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/EngineEvents.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EventIds.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/StandInBehaviors.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int LiveEntities = 2400;

class CLiveWorld {
public:
    CLiveWorld() : m_props(nullptr, nullptr) {
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        props->entityClass = EGL::CMovingEntity::ClassId;
        props->maxHealth = 100;
        auto movement = std::make_unique<EGL::CMovementBehaviorProps>();
        movement->behaviorClass = EGL::CStraightMovementBehavior::ClassId;
        movement->speed = 300.0f;
        movement->rotationSpeed = 0.3f;
        props->AddBehaviorProps(std::move(movement));
        m_props.SetProps(1, std::move(props));
        EGL::CGLEGameLogicParams params;
        params.entitiesProps = &m_props;
        m_world = EGL::CGLEGameLogic::Create(params);
        m_world->NewMap(256, 256);
        EGL::CGLEEntityCreator creator;
        creator.type = 1;
        for (int i = 0; i < LiveEntities; ++i) {
            creator.playerId = 1 + i % 8;
            creator.position = {static_cast<float>(i % 60) * 400.0f, static_cast<float>(i / 60) * 400.0f};
            EGL::CGLEEntity* entity = EGL::GetEntityByID(m_world->CreateEntity(creator, true));
            // Far away in every direction: they walk for the whole run.
            const float angle = static_cast<float>(i) * 0.1f;
            EGL::CEventPosition move(EGL::EventId::MoveToPosition,
                                     {creator.position.x + 1.0e7f * (angle - 120.0f), creator.position.y + 1.0e7f});
            entity->DispatchEvent(move);
        }
    }
    ~CLiveWorld() { EGL::IGLEGameLogic::Release(m_world); }

    EGL::CGLEGameLogic& World() { return *m_world; }

private:
    EGL::CGLEEntitiesProps m_props;
    EGL::CGLEGameLogic* m_world = nullptr;
};

void BM_TurnOfLiveEntities(benchmark::State& state) {
    CLiveWorld live;
    for (int i = 0; i < 20; ++i)
        live.World().Tick(nullptr);
    const uint64_t before = AllocationCount();
    for (auto _ : state)
        live.World().Tick(nullptr);
    state.counters["allocs_per_turn"] =
        benchmark::Counter(double(AllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * LiveEntities);
}
BENCHMARK(BM_TurnOfLiveEntities)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
