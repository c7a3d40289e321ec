#pragma once

#include <cstdint>

// How many of a vertex's bones the deformers blend (1 to 4), by the maximum
// weights and its weights compared as non-negative floats.
int RpSkinDeformBones(int32_t maxWeights, const float* weights);
