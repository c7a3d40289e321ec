#pragma once

#include "render/core/RwVector.h"

#include <cstdint>

struct RpSkin;

// Processor skinning: every vertex's position (whole transform) and normal
// (3x3 part, not renormalised) blended over its bones by the skin's maximum
// weights per vertex, written at `stride` bytes apart (position at 0, normal
// at 12). The plain routine reads the plain palette and sums the weighted
// transformed vectors; the SSE routine reads the SSE palette, blends the
// matrices first and transforms once. Both agree within rounding. `normals`
// may be null. Nothing is allocated.

void RpSkinDeformPlain(const RpSkin* skin, const float* palette, const RwV3d* positions, const RwV3d* normals,
                       void* destination, uint32_t stride);
void RpSkinDeformSSE(const RpSkin* skin, const float* palette, const RwV3d* positions, const RwV3d* normals,
                     void* destination, uint32_t stride);
