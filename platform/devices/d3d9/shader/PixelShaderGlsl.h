#pragma once

#include "platform/devices/d3d9/shader/FixedFunction.h"
#include "platform/devices/d3d9/shader/PixelShaderTokens.h"

#include <string>

namespace D3D9 {

// Pixel-shader constants a program receives (the uniform array "pc").
constexpr uint32_t kPixelShaderConstants = 32;

// GLSL 4.50 fragment source of a checked pixel shader, fed by the vertex
// program of `key` (fixed-function or a vertex shader's translation) whose
// stage count covers the stages the shader samples. v0 and v1 are the
// diffuse and specular colours, t<n> stage n's texture sampled at the
// stage's co-ordinates ((0, 0, 0, 1) without a texture), c<n> the uniform
// pc[n]. The numeric rules of PixelShaderTokens.h hold; the alpha test and
// fog of the key follow as in the fixed function.
std::string PixelShaderGlsl(const PixelShaderCode& code, const FixedFunctionKey& key);

}  // namespace D3D9
