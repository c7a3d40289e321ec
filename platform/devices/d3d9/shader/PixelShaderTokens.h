#pragma once

#include "platform/devices/d3d9/shader/ShaderTokens.h"

#include <cstddef>
#include <string>
#include <vector>

// Pixel shaders in the words of ShaderTokens.h. Versions: 1.1 to 1.3
// (0xFFFF0101 to 0xFFFF0103) and 2.0 (0xFFFF0200), all with the same
// operations: tex, mov, add, mul, mad and dp3; dp4 from 1.2; rcp, rsq and
// max from 2.0. Registers:
//
//   version   temps r    constants c   inputs v   textures t   tex   arithmetic
//   1.x       r0-r1      c0-c7         v0-v1      t0-t3        4     8
//   2.0       r0-r11     c0-c31        v0-v1      t0-t7        16    64
//
// (the last two columns the most instructions of each kind; a co-issued pair
// counts once). Every tex comes before the first arithmetic instruction and
// samples its stage once; arithmetic writes temps only, reads a texture only
// after sampling it and a temp component only after writing it (the
// components it reads: those of the write mask, xyz for dp3, all four for
// dp4, the fourth for rcp and rsq, each through the swizzle); r0 holds the
// result and must be written.
//
// Words beyond those of vertex shaders:
//   instruction word  bit 30: co-issue (1.x only): the instruction runs with
//                     the one before it, which is not co-issued itself; one
//                     of the two writes rgb only, the other alpha only, and
//                     both read the registers as they were before the pair.
//   destination word  bit 20 saturate (the result clamped to 0..1); bits
//                     24-27 the result shift: 1 times 2, 2 times 4, 15 half,
//                     0 none.
//   source word       bit 28 complement (1 - x), bit 29 bias (x - 0.5), bit
//                     30 times two (2x; with bit 29 the signed scale 2x - 1),
//                     bit 24 negation applied last. Complement takes no other
//                     modifier. No relative addressing.
// Numbers follow the device's 1.x rules: a result is shifted, saturated when
// asked, then clamped to -1..1, and constants read as -1..1; 2.0 computes in
// full float. The colour drawn is r0 clamped to 0..1.
namespace D3D9 {

constexpr DWORD kPixelShaderVersion20 = kPixelShaderVersionTag | 0x0200;
constexpr DWORD kShaderCoIssue = 1u << 30;
constexpr DWORD kShaderSaturate = 1u << 20;
constexpr DWORD kShaderSourceBias = 1u << 29;
constexpr DWORD kShaderSourceTimesTwo = 1u << 30;
constexpr DWORD ShaderResultShift(int shift) { return DWORD(shift & 0xF) << 24; }

struct PixelShaderSource {
    ShaderRegisterKind kind = ShaderRegisterKind::Temp;
    uint16_t number = 0;
    uint8_t swizzle = kShaderNoSwizzle;
    bool negate = false;
    bool complement = false;
    bool bias = false;
    bool timesTwo = false;

    uint32_t Component(uint32_t i) const { return (swizzle >> (2 * i)) & 3; }
};

struct PixelShaderInstruction {
    ShaderOp op = ShaderOp::Mov;
    bool coIssue = false;
    // Temp r<n>, or t<n> for tex.
    uint16_t dest = 0;
    uint8_t mask = kShaderMaskAll;
    bool saturate = false;
    // -1 half, 0 none, 1 times 2, 2 times 4.
    int8_t shift = 0;
    PixelShaderSource sources[3];
};

// A checked pixel-shader stream.
struct PixelShaderCode {
    // major << 8 | minor.
    uint32_t version = 0;
    // Stages the shader samples (bit per stage), and one more than the highest.
    uint32_t sampledStages = 0;
    uint32_t stageCount = 0;
    std::vector<PixelShaderInstruction> instructions;

    bool Version1x() const { return version < 0x0200; }
};

// Reads a stream of `count` words (the end word included) and checks it
// against every rule above. False, with `error` saying which word broke which
// rule, on any violation; `out` is then unspecified.
bool DecodePixelShader(const DWORD* tokens, size_t count, PixelShaderCode& out, std::string& error);

}  // namespace D3D9
