#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

struct RwPipeline;

// The skin pipeline: one all-in-one node, "nodeD3D9SkinAtomicAllInOne.csl",
// under plug-in id 0x116 with plug-in data 1 (the skin type). Built at the skin
// plug-in's first engine start and destroyed at its last stop.

constexpr uint32_t RpSkinPipelineData = 1;

// Type flags: 1 the generic skin, 2 material effects attached, 4 plug-in 0x12E attached.
// Only flag 1 builds a pipeline here; false when building it failed.
RwBool RpSkinD3D9CreatePipelines(uint32_t typeFlags);
void RpSkinD3D9DestroyPipelines();
// The pipeline of a skin type: every type draws with slot 0; null while none is built.
RwPipeline* RpSkinD3D9GetPipeline(int32_t type);
