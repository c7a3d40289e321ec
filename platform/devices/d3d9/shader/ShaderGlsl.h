#pragma once

#include "platform/devices/d3d9/shader/FixedFunction.h"
#include "platform/devices/d3d9/shader/ShaderTokens.h"

#include <string>

namespace D3D9 {

// GLSL 4.50 source of a checked vertex shader that feeds the fixed-function
// pixel stages of `key` (FragmentSource). Input register vN reads attribute
// location N; the constants are the uniform array "c" of 256 vectors; uPixel
// is (1 / viewport width, 1 / viewport height). Direct3D's numeric rules
// hold: rsq reads |x|, rcp and rsq of 0 give +infinity (and of 1 exactly 1),
// expp follows the shader's version, slt gives 0 or 1, address loads round
// to nearest, a relative constant read outside c0-c255 gives 0, and the
// colour and fog outputs are clamped to 0..1.
std::string VertexShaderGlsl(const VertexShaderCode& code, const FixedFunctionKey& key);

}  // namespace D3D9
