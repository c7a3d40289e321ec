#pragma once

#include <cstdint>

namespace GAI {

// A serf-resource link more than this many serfs have makes a resource full.
inline constexpr int32_t MaxSerfsPerResource = 11;

// The nearest resource of the kind to the cell (cells; radius 0: no limit),
// or 0. Wood (kind 9) is the nearest free wood provider within 60 cells
// whatever the radius; other kinds skip resources with 11 serfs at work.
uint32_t FindResource(float x, float y, int32_t kind, float radius);

// The serfs extracting from the entity.
int32_t CountExtractingSerfs(uint32_t entityId);

}  // namespace GAI
