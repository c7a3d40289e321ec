#include "support/AllocationCounter.h"

#include "logic/behaviours/effects/ArrowEffect.h"
#include "logic/behaviours/effects/ProjectileEffectCreator.h"
#include "logic/behaviours/effects/ProjectileEffectProps.h"
#include "logic/engine/EffectProps.h"
#include "logic/engine/EffectStore.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// An engine world on a 64 x 64 map with arrows flying 100 units a turn
// (type 1) and crawling a tenth of a unit a turn (type 2).
class CArrowWorld {
public:
    CArrowWorld() {
        auto arrow = std::make_unique<GGL::CArrowEffectProps>();
        arrow->effectClass = GGL::CArrowEffect::ClassId;
        arrow->speed = 1000.0f;
        arrow->gravityFactor = 300.0f;
        arrow->damage = 10;
        m_effects.SetProps(1, std::move(arrow));
        // A crawling arrow that stays in flight over the map for a long run.
        auto slow = std::make_unique<GGL::CArrowEffectProps>();
        slow->effectClass = GGL::CArrowEffect::ClassId;
        slow->speed = 1.0f;
        m_effects.SetProps(2, std::move(slow));
        EGL::CGLEGameLogicParams params;
        params.entitiesProps = &m_entities;
        params.effectsProps = &m_effects;
        m_world = EGL::CGLEGameLogic::Create(params);
        m_world->NewMap(64, 64);
    }
    ~CArrowWorld() { EGL::IGLEGameLogic::Release(m_world); }
    CArrowWorld(const CArrowWorld&) = delete;
    CArrowWorld& operator=(const CArrowWorld&) = delete;

    // `count` arrows of `turns` turns' flight, fanned out over the map; they hurt nobody.
    void Launch(int count, int turns, uint32_t type = 1) {
        for (int i = 0; i < count; ++i) {
            const float x = 300.0f + static_cast<float>((m_launched * 37) % 5600);
            const float y = 300.0f + static_cast<float>((m_launched * 91) % 5000);
            CProjectileEffectCreator shot;
            shot.effectType = type;
            shot.position = {x, y};
            shot.startPosition = {x, y};
            const float step = type == 1 ? 1.0f : 0.001f;
            shot.targetPosition = {x + 60.0f * step * static_cast<float>(turns),
                                   y + 80.0f * step * static_cast<float>(turns)};
            m_world->CreateEffect(shot);
            ++m_launched;
        }
    }
    EGL::CGLEGameLogic& World() { return *m_world; }

private:
    EGL::CGLEEntitiesProps m_entities{nullptr, nullptr};
    EGL::CGLEEffectsProps m_effects;
    EGL::CGLEGameLogic* m_world = nullptr;
    int m_launched = 0;
};

// The steady state of a battle: 1,000 arrows in flight, 100 launched and 100
// landing each turn. A turn is the launches plus the world's turn.
void BM_ProjectileTurn(benchmark::State& state) {
    CArrowWorld arrows;
    // Long enough for the effect blocks to have grown to their steady sizes
    // (the launch places repeat every 1,400 turns).
    for (int turn = 0; turn < 3000; ++turn) {
        arrows.Launch(100, 10);
        arrows.World().Tick(nullptr);
    }
    uint64_t allocations = 0;
    uint64_t flightAllocations = 0;
    for (auto _ : state) {
        const uint64_t before = AllocationCount();
        arrows.Launch(100, 10);
        const uint64_t launched = AllocationCount();
        arrows.World().Tick(nullptr);
        flightAllocations += AllocationCount() - launched;
        allocations += AllocationCount() - before;
    }
    const double turns = static_cast<double>(state.iterations());
    state.counters["in_flight"] = static_cast<double>(EGL::GetEffectManager()->GetNumberOfItems());
    state.counters["allocs_per_turn"] = static_cast<double>(allocations) / turns;
    state.counters["allocs_per_tick"] = static_cast<double>(flightAllocations) / turns;
}
BENCHMARK(BM_ProjectileTurn)->Unit(benchmark::kMicrosecond);

// The flight alone: 1,000 arrows moving one turn over the map, none landing.
void BM_ProjectileFlightTick(benchmark::State& state) {
    CArrowWorld arrows;
    arrows.Launch(1000, 1000000, 2);
    for (int turn = 0; turn < 10; ++turn)
        EGL::GetEffectManager()->Update();
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = AllocationCount();
        EGL::GetEffectManager()->Update();
        allocations += AllocationCount() - before;
    }
    state.counters["allocs_per_tick"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ProjectileFlightTick)->Unit(benchmark::kMicrosecond);

}  // namespace
