// Asking whether a building may stand at a place, as the GUI does every frame
// while the player places one (target 20 us): a free place among 40 own
// units and two standing buildings.
#include "BuildingBenchWorld.h"

#include "logic/entities/BuildingPlacement.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using BuildingBench::BuildingType;
using BuildingBench::Creator;
using BuildingBench::AddUnitAndBuildingTypes;
using BuildingBench::MakeWorld;
using BuildingBench::UnitType;

void BM_CanPlaceBuildingAtAmong40Units(benchmark::State& state) {
    EGL::CGLEEntitiesProps props(nullptr, nullptr);
    AddUnitAndBuildingTypes(props);
    EGL::CGLEGameLogic* world = MakeWorld(props);
    // The two buildings leave a gap that just suits the place asked for. Their build blocks end at
    // 4400 and begin at 5600, while the new one would cover 4600 to 5400, leaving 200 free on both
    // sides.
    world->CreateEntity(Creator(BuildingType, {4000.0f, 5000.0f}), true);
    world->CreateEntity(Creator(BuildingType, {6000.0f, 5000.0f}), true);
    // The units stand at x 4600 to 5300 and y 4800 to 5200, inside the build block asked for, so a
    // free answer means that the player's own units do not prevent building.
    for (int i = 0; i < 40; ++i) {
        const float x = 5000.0f + 100.0f * static_cast<float>(i % 8 - 4);
        const float y = 5000.0f + 100.0f * static_cast<float>(i / 8 - 2);
        world->CreateEntity(Creator(UnitType, {x, y}), true);
    }
    bool placeable = false;
    for (auto _ : state) {
        placeable = GGL::CanPlaceBuildingAt(BuildingType, 1, {5000.0f, 5000.0f}, 0.0f);
        benchmark::DoNotOptimize(placeable);
    }
    // Checks the last answer. A refusal could end the query early, and the time would then not
    // stand for a free place.
    if (!placeable)
        state.SkipWithError("the place should be free");
    EGL::IGLEGameLogic::Release(world);
}
BENCHMARK(BM_CanPlaceBuildingAtAmong40Units)->Unit(benchmark::kMicrosecond);

// Asks for a larger building, with a build block of 1400 x 1400, at a rotation of 0.5 on an empty
// map. It registers its own building type instead of the shared one, and no unit type, since no
// entity is created. The answer is not checked, only kept from being optimised away.
void BM_CanPlaceTurnedBuildingAt(benchmark::State& state) {
    EGL::CGLEEntitiesProps props(nullptr, nullptr);
    auto building = std::make_unique<GGL::CGLBuildingProps>();
    building->entityClass = GGL::CBuilding::ClassId;
    building->accessCategory = 3;
    building->terrainPos1 = {-700.0f, -700.0f};
    building->terrainPos2 = {700.0f, 700.0f};
    building->blockingArea.push_back({{-600.0f, -600.0f}, {600.0f, 600.0f}});
    props.SetProps(BuildingType, std::move(building));
    EGL::CGLEGameLogic* world = MakeWorld(props);
    for (auto _ : state)
        benchmark::DoNotOptimize(GGL::CanPlaceBuildingAt(BuildingType, 1, {5000.0f, 5000.0f}, 0.5f));
    EGL::IGLEGameLogic::Release(world);
}
BENCHMARK(BM_CanPlaceTurnedBuildingAt)->Unit(benchmark::kMicrosecond);

}  // namespace
