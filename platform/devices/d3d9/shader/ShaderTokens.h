#pragma once

#include "platform/devices/d3d9/Types.h"

#include <cstddef>
#include <vector>

// The token stream of our vertex shaders: what D3DXAssembleShader writes and
// CreateVertexShader reads. A stream is a sequence of 32-bit words:
//
//   word 0      version: 0xFFFE0000 | major << 8 | minor; vs_1_1 is 0x0101,
//               vs_2_0 0x0200 and vs_2_x 0x0201
//   ...         instructions, one after the other
//   last word   the end word 0x0000FFFF
//
// An instruction starts with an instruction word: bits 0-7 the operation
// (ShaderOp), bits 8-11 the number of operand words that follow it, every
// other bit 0. A declaration (ShaderOp::Dcl) has two operands: a usage word
// (bits 0-7 the D3DDECLUSAGE, bits 16-19 the usage index, other bits 0) and a
// destination word naming an input register. Every other operation has one
// destination word followed by its source words (ShaderSourceCount).
//
// Destination word: bits 0-10 the register number, bits 12-15 the register
// kind (ShaderRegisterKind), bits 16-19 the write mask (x 1, y 2, z 4, w 8),
// bit 31 set, every other bit 0.
// Source word: bits 0-10 the register number (for a relative constant the
// offset added to the address register), bits 12-15 the register kind, bits
// 16-23 the swizzle (two bits per component, the source of component i in
// bits 16 + 2i, 0 x to 3 w), bit 24 negation, bit 25 relative addressing
// (constants only: c[a0.<component> + number]), bits 26-27 the address
// register's component, bit 31 set, every other bit 0.
//
// rcp, rsq and expp read one component: the fourth of the swizzled source
// (a one-letter swizzle repeats its letter). m4x4, m4x3 and m3x3 read rows
// from their second source's register onwards (4, 3 and 3 rows).
//
// Pixel shaders (ps_1_1) are written in the same words. The version word is
// 0xFFFF0000 | major << 8 | minor (ps_1_1 is 0xFFFF0101); the end word is
// the same. Registers: r0-r1 temps (Temp), v0 the diffuse and v1 the specular
// colour (Input), c0-c7 constants (Constant), t0-t3 the colours sampled on
// stages 0-3 (Texture, which shares the address register's kind number).
// The result is what r0 holds at the end. Tex has one operand, a destination
// word naming t<n>: it samples the texture of stage n at that stage's
// coordinates. Mov, Add, Mul and Mad work as in vertex shaders, per
// component, limited by the destination's write mask (rgb is mask 7, a is
// 8). A source word may carry the complement modifier in bit 28: the source
// reads 1 - x after its swizzle. The alpha replicate of a source is the
// swizzle wwww (0xFF). PixelShaderTokens.h gives the versions, modifiers and
// rules of pixel shaders in full.
namespace D3D9 {

enum class ShaderOp : uint8_t {
    Dcl = 1,
    Mov,
    Mova,
    Add,
    Mul,
    Mad,
    Dp3,
    Dp4,
    Rsq,
    Rcp,
    Max,
    Expp,
    Slt,
    M4x4,
    M4x3,
    M3x3,
    Tex,  // pixel shaders only
};

enum class ShaderRegisterKind : uint8_t {
    Temp = 0,       // r0-r11
    Input = 1,      // v0-v15
    Constant = 2,   // c0-c255
    Address = 3,    // a0
    Position = 4,   // oPos
    Fog = 5,        // oFog
    Colour = 6,     // oD0-oD1
    TexCoord = 7,   // oT0-oT7
};
// t0-t3 of pixel shaders.
constexpr ShaderRegisterKind kPixelShaderTexture = ShaderRegisterKind::Address;

constexpr DWORD kShaderEnd = 0x0000FFFF;
constexpr DWORD kShaderVersionMask = 0xFFFF0000u;
constexpr DWORD kVertexShaderVersionTag = 0xFFFE0000u;
constexpr DWORD kPixelShaderVersionTag = 0xFFFF0000u;
constexpr DWORD kPixelShaderVersion11 = kPixelShaderVersionTag | 0x0101;
// Source word modifier of pixel shaders: 1 - x.
constexpr DWORD kShaderSourceComplement = 1u << 28;
// Write masks of pixel shaders.
constexpr uint32_t kShaderMaskRgb = 0x7;
constexpr uint32_t kShaderMaskAlpha = 0x8;
constexpr uint32_t kShaderMaskAll = 0xF;
// The swizzle wwww: a source's alpha in every component.
constexpr uint8_t kShaderAlphaReplicate = 0xFF;
constexpr uint32_t kShaderTemps = 12;
constexpr uint32_t kShaderInputs = 16;
constexpr uint32_t kShaderConstants = 256;
constexpr uint32_t kShaderColours = 2;
constexpr uint32_t kShaderTexCoords = 8;
// The identity swizzle xyzw.
constexpr uint8_t kShaderNoSwizzle = 0xE4;

// Source words an operation reads (0 for an unknown operation, for Dcl and
// for Tex, which has only its destination).
constexpr uint32_t ShaderSourceCount(ShaderOp op) {
    switch (op) {
    case ShaderOp::Mov:
    case ShaderOp::Mova:
    case ShaderOp::Rsq:
    case ShaderOp::Rcp:
    case ShaderOp::Expp: return 1;
    case ShaderOp::Mad: return 3;
    case ShaderOp::Add:
    case ShaderOp::Mul:
    case ShaderOp::Dp3:
    case ShaderOp::Dp4:
    case ShaderOp::Max:
    case ShaderOp::Slt:
    case ShaderOp::M4x4:
    case ShaderOp::M4x3:
    case ShaderOp::M3x3: return 2;
    default: return 0;
    }
}

constexpr DWORD ShaderInstructionWord(ShaderOp op, uint32_t operands) {
    return DWORD(op) | (DWORD(operands & 0xF) << 8);
}
constexpr DWORD ShaderUsageWord(uint32_t usage, uint32_t usageIndex) {
    return (usage & 0xFF) | ((usageIndex & 0xF) << 16);
}
constexpr DWORD ShaderDestinationWord(ShaderRegisterKind kind, uint32_t number, uint32_t mask) {
    return 0x80000000u | (number & 0x7FF) | (DWORD(kind) << 12) | ((mask & 0xF) << 16);
}
constexpr DWORD ShaderSourceWord(ShaderRegisterKind kind, uint32_t number, uint8_t swizzle, bool negate,
                                 bool relative, uint32_t addressComponent) {
    return 0x80000000u | (number & 0x7FF) | (DWORD(kind) << 12) | (DWORD(swizzle) << 16) |
           (negate ? 1u << 24 : 0u) | (relative ? 1u << 25 : 0u) | ((addressComponent & 3) << 26);
}

struct ShaderDestination {
    ShaderRegisterKind kind = ShaderRegisterKind::Temp;
    uint16_t number = 0;
    uint8_t mask = 0xF;
};

struct ShaderSource {
    ShaderRegisterKind kind = ShaderRegisterKind::Temp;
    uint16_t number = 0;
    uint8_t swizzle = kShaderNoSwizzle;
    bool negate = false;
    bool relative = false;
    uint8_t addressComponent = 0;

    // The register component that feeds component i.
    uint32_t Component(uint32_t i) const { return (swizzle >> (2 * i)) & 3; }
};

struct ShaderInstruction {
    ShaderOp op = ShaderOp::Mov;
    ShaderDestination dest;
    ShaderSource sources[3];
};

struct ShaderDeclaration {
    uint8_t usage = 0;
    uint8_t usageIndex = 0;
    uint8_t input = 0;
};

// A checked token stream.
struct VertexShaderCode {
    // major << 8 | minor.
    uint32_t version = 0;
    std::vector<ShaderDeclaration> declarations;
    std::vector<ShaderInstruction> instructions;
};

// Reads a stream of `count` words (the end word included) and checks every
// word: known operations with their operand counts, register kinds and
// numbers within the limits above, writable destinations, rows of matrix
// operations inside the register file, each input declared at most once.
// False, with `out` unspecified, for a stream that breaks any of them.
bool DecodeVertexShader(const DWORD* tokens, size_t count, VertexShaderCode& out);

}  // namespace D3D9
