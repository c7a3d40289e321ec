/*
 * Builds the entity types the test worlds are populated with. Each call makes new props that the
 * caller owns, so a test can change its own without touching another's.
 */
#include "logic/world/TestTypes.h"

#include "logic/entities/Building.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/EvadingEntity.h"

namespace EntitiesTest {

std::unique_ptr<GGL::CGLBuildingProps> TestBuildingProps() {
    auto building = std::make_unique<GGL::CGLBuildingProps>();
    building->entityClass = GGL::CBuilding::ClassId;
    building->accessCategory = 3;
    building->maxHealth = 1000;
    building->terrainPos1 = {-300.0f, -300.0f};
    building->terrainPos2 = {300.0f, 300.0f};
    building->blockingArea.push_back({{-200.0f, -200.0f}, {200.0f, 200.0f}});
    // Outside the terrain block, whose lower edge is y = -300, so a unit arriving here stands
    // clear of the building.
    building->approachPos = {0.0f, -400.0f};
    return building;
}

std::unique_ptr<EGL::CGLEEntityProps> TestUnitProps() {
    auto unit = std::make_unique<GGL::CGLDorvainProps>();
    unit->entityClass = GGL::CEvadingEntity::ClassId;
    unit->accessCategory = 1;
    return unit;
}

std::unique_ptr<EGL::CGLEEntityProps> TestObjectProps() {
    // The entity class keeps its default here.
    auto object = std::make_unique<EGL::CGLEEntityProps>();
    object->accessCategory = 2;
    return object;
}

}  // namespace EntitiesTest
