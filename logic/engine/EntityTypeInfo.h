#pragma once

#include <cstdint>
#include <vector>

namespace EGL {

class CGLEEntityProps;
class CGLEEntitiesProps;

// The logic props of an entity type in the current world; null without a
// world, without entity type props or for a type without props.
const CGLEEntityProps* GetEntityTypeProps(uint32_t entityType);

// The props table GetEntityTypeProps reads: the world sets its own when made
// and null when it ends, so the lookup skips the world and its params.
void SetEntityTypePropsTable(const CGLEEntitiesProps* table);

// The "Class" of an entity type's logic props: the class id the world makes
// for the type, 0 for the base entity (also without props).
uint32_t GetEntityTypeClassId(uint32_t entityType);

// True when the "Category" list of the type's logic props holds the category.
bool IsTypeInCategory(uint32_t entityType, uint32_t category);

// The entity types of a category, ascending (the category table).
void GetEntityTypesOfCategory(uint32_t category, std::vector<uint32_t>& types);

}  // namespace EGL
