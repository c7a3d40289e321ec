// Four defendable towers with four defenders each in alarm mode and 100
// hostile units in range: one game-logic turn, and one tower's shot (the
// target search over all 100). The rules give one shot per tower every
// 250 ms.
#include "logic/behaviours/buildings/DefendableBuildingBehavior.h"
#include "logic/behaviours/buildings/DefenceWorld.h"
#include "logic/engine/Entity.h"
#include "logic/entities/AttachmentTypes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr float Centre = 3000.0f;

std::vector<uint32_t> Raid(DefenceTest::CDefenceWorld& w) {
    std::vector<uint32_t> towers;
    for (int i = 0; i < 4; ++i) {
        const float dx = i % 2 == 0 ? -400.0f : 400.0f;
        const float dy = i < 2 ? -400.0f : 400.0f;
        const uint32_t tower = w.Create("PB_Tower", {Centre + dx, Centre + dy});
        w.Entity(tower)->SetTaskState(9);
        w.Fill(tower, GGL::ATTACHMENT_DEFENDER_BUILDING.GetID(), 4);
        towers.push_back(tower);
    }
    for (int i = 0; i < 100; ++i) {
        // Rings of 25 between 900 and 1500 world units.
        const float angle = static_cast<float>(i % 25) * 0.25132741f;
        const float radius = 900.0f + 200.0f * static_cast<float>(i / 25);
        w.Create("PU_Enemy", {Centre + radius * std::cos(angle), Centre + radius * std::sin(angle)}, 2);
    }
    w.SetAlarm(1, true);
    w.Ticks(1);
    return towers;
}

void BM_DefendTurnFourTowers100Hostiles(benchmark::State& state) {
    DefenceTest::CDefenceWorld w;
    const std::vector<uint32_t> towers = Raid(w);
    for (auto _ : state)
        w.Ticks(1);
    for (uint32_t tower : towers)
        if (w.Entity(tower)->GetTaskState() != GGL::CDefendableBuildingBehavior::DefendState)
            state.SkipWithError("a tower is not defending");
}
BENCHMARK(BM_DefendTurnFourTowers100Hostiles)->Unit(benchmark::kMicrosecond);

void BM_OneShot100Hostiles(benchmark::State& state) {
    DefenceTest::CDefenceWorld w;
    const std::vector<uint32_t> towers = Raid(w);
    GGL::CDefendableBuildingBehavior& tower = w.Tower(towers.front());
    bool fired = false;
    for (auto _ : state) {
        fired = tower.Fire();
        benchmark::DoNotOptimize(fired);
    }
    if (!fired)
        state.SkipWithError("no target found");
}
BENCHMARK(BM_OneShot100Hostiles)->Unit(benchmark::kMicrosecond);

}  // namespace
