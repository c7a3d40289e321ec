#pragma once

#include "render/core/d3d9/RwD3D9Shaders.h"

#include <cstdint>
#include <string>

// The shader generator's process-wide state, shared by its source files only.
struct ShaderSupportState {
    RwD3D9ShaderProfile profile = RwD3D9ShaderProfileNone;
    uint32_t maxConstants = 0;
    // Constant registers each texture effect needs.
    uint32_t effectCounts[64] = {};
    // One shader's text; starts at 4096 bytes and grows for long shaders.
    std::string text;
};

ShaderSupportState& RwD3D9ShaderSupport();
