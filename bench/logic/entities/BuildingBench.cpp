// Creating and removing a building with levelling, build block and clearing
// of the ground among 40 units (target 100 us).
#include "BuildingBenchWorld.h"

#include "logic/engine/EntityManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using BuildingBench::BuildingType;
using BuildingBench::Creator;
using BuildingBench::AddUnitAndBuildingTypes;
using BuildingBench::MakeWorld;
using BuildingBench::UnitType;

void BM_CreateAndRemoveBuildingAmong40Units(benchmark::State& state) {
    EGL::CGLEEntitiesProps props(nullptr, nullptr);
    AddUnitAndBuildingTypes(props);
    EGL::CGLEGameLogic* world = MakeWorld(props);
    std::vector<uint32_t> units;
    // Five rows of eight, 150 apart, around the building's spot: x runs from 4400 to 5450 and y
    // from 4700 to 5300. Most of the units therefore stand on the ground the building will take,
    // 4600 to 5400.
    for (int i = 0; i < 40; ++i) {
        const float x = 5000.0f + 150.0f * static_cast<float>(i % 8 - 4);
        const float y = 5000.0f + 150.0f * static_cast<float>(i / 8 - 2);
        units.push_back(world->CreateEntity(Creator(UnitType, {x, y}), true));
    }
    // The starting positions are kept because units may be moved by the building; putting them
    // back gives the next round the same crowd.
    std::vector<EGL::C2DVector> homes;
    for (uint32_t id : units)
        homes.push_back(EGL::GetEntityByID(id)->GetPosition());
    for (auto _ : state) {
        const uint32_t id = world->CreateEntity(Creator(BuildingType, {5000.0f, 5000.0f}), true);
        EGL::GetEntityByID(id)->Kill(false);
        // Creation and Kill are timed, but the turn that follows the removal and the resetting of
        // the units are not.
        state.PauseTiming();
        world->Tick(nullptr);
        for (size_t i = 0; i < units.size(); ++i)
            EGL::GetEntityByID(units[i])->SetPosition(homes[i]);
        state.ResumeTiming();
    }
    EGL::IGLEGameLogic::Release(world);
}
BENCHMARK(BM_CreateAndRemoveBuildingAmong40Units)->Unit(benchmark::kMicrosecond);

}  // namespace
