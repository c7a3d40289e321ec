#pragma once

#include "logic/engine/EntityProps.h"
#include "logic/entities/BuildingProps.h"

#include <memory>

namespace EntitiesTest {

// The test types of the logic's test worlds: a building (build block
// -300..300, blocking -200..200, approach (0, -400), MaxHealth 1000), a unit
// (evading entity with person-unit props, access category 1) and an object
// (access category 2).
std::unique_ptr<GGL::CGLBuildingProps> TestBuildingProps();
std::unique_ptr<EGL::CGLEEntityProps> TestUnitProps();
std::unique_ptr<EGL::CGLEEntityProps> TestObjectProps();

}  // namespace EntitiesTest
