#include "logic/engine/EntityTypeInfo.h"

#include "logic/engine/CategoryTable.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"

namespace EGL {

const CGLEEntityProps* GetEntityTypeProps(uint32_t entityType) {
    const CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    const CGLEEntitiesProps* props = world ? world->GetParams().entitiesProps : nullptr;
    return props ? props->GetProps(entityType) : nullptr;
}

uint32_t GetEntityTypeClassId(uint32_t entityType) {
    const CGLEEntityProps* props = GetEntityTypeProps(entityType);
    return props ? props->entityClass : 0;
}

bool IsTypeInCategory(uint32_t entityType, uint32_t category) {
    const CGLEEntityProps* props = GetEntityTypeProps(entityType);
    return props && props->IsInCategory(category);
}

void GetEntityTypesOfCategory(uint32_t category, std::vector<uint32_t>& types) {
    types = GetCategoryEntityTypes(category);
}

}  // namespace EGL
