/*
 * Answers questions about entity types from one props table pointer shared by the whole program.
 * The class and category checks both go through GetEntityTypeProps, so without a table or props
 * they give 0 or false. Listing a category's types asks the category table and never reads that
 * pointer.
 */
#include "logic/engine/EntityTypeInfo.h"

#include "logic/engine/CategoryTable.h"
#include "logic/engine/EntityProps.h"

namespace EGL {

namespace {

// The current world's props table (null without a world).
const CGLEEntitiesProps* s_typePropsTable = nullptr;

}  // namespace

const CGLEEntityProps* GetEntityTypeProps(uint32_t entityType) {
    return s_typePropsTable ? s_typePropsTable->GetProps(entityType) : nullptr;
}

void SetEntityTypePropsTable(const CGLEEntitiesProps* table) {
    s_typePropsTable = table;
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
