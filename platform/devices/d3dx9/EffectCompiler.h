#pragma once

#include "platform/devices/d3dx9/EffectProgram.h"

#include <string>
#include <string_view>

// The compiler of the effect language (docs/modding.md, "Effect files"). Untrusted text:
// arrays hold at most kMaxArrayElements elements, all parameters together at
// most kMaxComponents numbers, an effect at most kMaxVertexShaders vertex
// shaders (asm blocks, bounded as the assembler bounds them); a fault fails
// with "name(line): reason".
namespace D3DX9 {

class ID3DXInclude;

constexpr uint32_t kMaxArrayElements = 4096;
constexpr uint32_t kMaxComponents = 1u << 18;
constexpr uint32_t kMaxVertexShaders = 64;

// Vertex-shader constant registers `state` sets from a parameter of `shape`.
uint32_t ConstantRegisters(const StateInfo& state, const ValueShape& shape);

// False with error set; include may be null (then "#include" fails).
bool CompileEffect(std::string_view text, ID3DXInclude* include, EffectProgram& program, std::string& error);

}  // namespace D3DX9
