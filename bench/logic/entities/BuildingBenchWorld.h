/*
 * Sets up the small world in which buildings are created and placed among units.
 * AddUnitAndBuildingTypes fills a property table, MakeWorld creates a world that refers to that
 * table, and Creator describes an entity of player 1 for the world's CreateEntity. The types have
 * to be in the table before entities of them are created. The functions are inline so that several
 * benchmark sources can include them.
 */
#pragma once

// The world the building benchmarks share: a unit type (1) and a building
// type (2: build block -400..400, blocking -300..300, approach (0, -500)) on
// a 128 x 128 map.
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/EvadingEntity.h"

#include <memory>

namespace BuildingBench {

constexpr uint32_t UnitType = 1;
constexpr uint32_t BuildingType = 2;

inline EGL::CGLEEntityCreator Creator(uint32_t type, EGL::C2DVector position) {
    EGL::CGLEEntityCreator creator;
    creator.type = type;
    creator.playerId = 1;
    creator.position = position;
    return creator;
}

inline void AddUnitAndBuildingTypes(EGL::CGLEEntitiesProps& props) {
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
    // Lies 100 beyond the build block's edge at -400, so the approach point is on neither the
    // levelled nor the blocked ground.
    building->approachPos = {0.0f, -500.0f};
    props.SetProps(BuildingType, std::move(building));
}

// The caller releases the world before the props.
inline EGL::CGLEGameLogic* MakeWorld(EGL::CGLEEntitiesProps& props) {
    EGL::CGLEGameLogicParams params;
    // Only the address is passed on, so the table must stay in place as long as the world lives.
    params.entitiesProps = &props;
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create(params);
    world->NewMap(128, 128);
    return world;
}

}  // namespace BuildingBench
