#pragma once

#include <cstdint>
#include <vector>

namespace EGL {

// The "Class" of an entity type's logic props: the class id the world makes
// for the type, 0 for the base entity. Answers 0 until the entity type props
// are read (the hook where they join the world's entity creation).
uint32_t GetEntityTypeClassId(uint32_t entityType);

// The entity types of a category, ascending. Empty until the category table
// is built from the entity type props (the hook where it joins the searches).
void GetEntityTypesOfCategory(uint32_t category, std::vector<uint32_t>& types);

}  // namespace EGL
