/*
 * The run-time type decides, so an object of a class derived from CBuilding passes too.
 */
#include "logic/scripting/IsBuildingPredicate.h"

#include "logic/entities/Building.h"

namespace GGL {

bool CGLIsBuildingPredicate::Test(const EGL::CGLEEntity& entity) const {
    return dynamic_cast<const CBuilding*>(&entity) != nullptr;
}

}  // namespace GGL
