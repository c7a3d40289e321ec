/*
 * Filters entities down to buildings of one upgrade category; an entity that is no building fails
 * the cast.
 */
#include "logic/entities/UpgradeCategoryPredicate.h"

#include "logic/entities/Building.h"

namespace GGL {

bool CUpgradeCategoryPredicate::Test(const EGL::CGLEEntity& entity) const {
    const auto* building = dynamic_cast<const CBuilding*>(&entity);
    return building && building->GetUpgradeCategory() == m_category;
}

}  // namespace GGL
