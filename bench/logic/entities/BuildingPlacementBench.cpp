// Asking whether a building may stand at a place, as the GUI does every frame
// while the player places one (target 20 us): a free place among 40 own
// units and two standing buildings.
#include "logic/engine/EntityCreator.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingPlacement.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/EvadingEntity.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr uint32_t UnitType = 1;
constexpr uint32_t BuildingType = 2;

EGL::CGLEEntityCreator Creator(uint32_t type, EGL::C2DVector position) {
    EGL::CGLEEntityCreator creator;
    creator.type = type;
    creator.playerId = 1;
    creator.position = position;
    return creator;
}

void BM_CanPlaceBuildingAtAmong40Units(benchmark::State& state) {
    EGL::CGLEEntitiesProps props(nullptr, nullptr);
    auto unit = std::make_unique<GGL::CGLDorvainProps>();
    unit->entityClass = GGL::CEvadingEntity::ClassId;
    unit->accessCategory = 1;
    props.SetProps(UnitType, std::move(unit));
    auto building = std::make_unique<GGL::CGLBuildingProps>();
    building->entityClass = GGL::CBuilding::ClassId;
    building->accessCategory = 3;
    building->maxHealth = 1000;
    building->terrainPos1 = {-400.0f, -400.0f};
    building->terrainPos2 = {400.0f, 400.0f};
    building->blockingArea.push_back({{-300.0f, -300.0f}, {300.0f, 300.0f}});
    building->approachPos = {0.0f, -500.0f};
    props.SetProps(BuildingType, std::move(building));
    EGL::CGLEGameLogicParams params;
    params.entitiesProps = &props;
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create(params);
    world->NewMap(128, 128);
    world->CreateEntity(Creator(BuildingType, {4000.0f, 5000.0f}), true);
    world->CreateEntity(Creator(BuildingType, {6000.0f, 5000.0f}), true);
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
    if (!placeable)
        state.SkipWithError("the place should be free");
    EGL::IGLEGameLogic::Release(world);
}
BENCHMARK(BM_CanPlaceBuildingAtAmong40Units)->Unit(benchmark::kMicrosecond);

void BM_CanPlaceTurnedBuildingAt(benchmark::State& state) {
    EGL::CGLEEntitiesProps props(nullptr, nullptr);
    auto building = std::make_unique<GGL::CGLBuildingProps>();
    building->entityClass = GGL::CBuilding::ClassId;
    building->accessCategory = 3;
    building->terrainPos1 = {-700.0f, -700.0f};
    building->terrainPos2 = {700.0f, 700.0f};
    building->blockingArea.push_back({{-600.0f, -600.0f}, {600.0f, 600.0f}});
    props.SetProps(BuildingType, std::move(building));
    EGL::CGLEGameLogicParams params;
    params.entitiesProps = &props;
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create(params);
    world->NewMap(128, 128);
    for (auto _ : state)
        benchmark::DoNotOptimize(GGL::CanPlaceBuildingAt(BuildingType, 1, {5000.0f, 5000.0f}, 0.5f));
    EGL::IGLEGameLogic::Release(world);
}
BENCHMARK(BM_CanPlaceTurnedBuildingAt)->Unit(benchmark::kMicrosecond);

}  // namespace
