#pragma once

#include <cstdint>
#include <vector>

namespace EGL {

class CGLEEntitiesProps;

// The table from entity category to the entity types listing it. Rebuilt by
// each world's construction from its entity type props: types in ascending
// id, a type once per time its "Category" list names the category. Null
// props empty it.
void RebuildCategoryTable(const CGLEEntitiesProps* props);
// The types of the category; empty for a category no type names.
const std::vector<uint32_t>& GetCategoryEntityTypes(uint32_t category);

}  // namespace EGL
