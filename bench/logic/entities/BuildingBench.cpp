// Creating and removing a building with levelling, build block and clearing
// of the ground among 40 units (target 100 us).
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/EvadingEntity.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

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

void BM_CreateAndRemoveBuildingAmong40Units(benchmark::State& state) {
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
    std::vector<uint32_t> units;
    for (int i = 0; i < 40; ++i) {
        const float x = 5000.0f + 150.0f * static_cast<float>(i % 8 - 4);
        const float y = 5000.0f + 150.0f * static_cast<float>(i / 8 - 2);
        units.push_back(world->CreateEntity(Creator(UnitType, {x, y}), true));
    }
    std::vector<EGL::C2DVector> homes;
    for (uint32_t id : units)
        homes.push_back(EGL::GetEntityByID(id)->GetPosition());
    for (auto _ : state) {
        const uint32_t id = world->CreateEntity(Creator(BuildingType, {5000.0f, 5000.0f}), true);
        EGL::GetEntityByID(id)->Kill(false);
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
