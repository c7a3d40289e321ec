// The six pixel shaders of the effect passes run by a small interpreter of
// our token words and compared with their formulas.
#include "platform/devices/d3d9/shader/ShaderTokens.h"
#include "render/world/matfx/MatFXD3D9Shaders.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

using namespace D3D9;
using Vec = std::array<float, 4>;

// Register contents for one run: t holds the colours already sampled from up to three textures, d
// the interpolated vertex colour and k the shader constant.
struct Inputs {
    Vec t[3];
    Vec d;
    Vec k;
};

// Runs a ps_1_1 stream of ours; false on a word it does not know.
bool Interpret(const uint32_t* words, size_t count, const Inputs& in, Vec& result) {
    // The version word and the end word must frame the stream; the loop below relies on the last
    // word being the end.
    if (count < 2 || words[0] != kPixelShaderVersion11 || words[count - 1] != kShaderEnd)
        return false;
    Vec temps[2] = {};
    Vec textures[4] = {};
    // Decodes a source operand: bits 12 to 15 give the register kind and the low 11 bits its
    // number. Input and constant numbers are not looked at, since one value of each is supplied.
    auto source = [&](uint32_t word) {
        const auto kind = ShaderRegisterKind((word >> 12) & 0xF);
        const uint32_t number = word & 0x7FF;
        Vec value{};
        if (kind == ShaderRegisterKind::Temp)
            value = temps[number & 1];
        else if (kind == ShaderRegisterKind::Input)
            value = in.d;
        else if (kind == ShaderRegisterKind::Constant)
            value = in.k;
        else if (kind == kPixelShaderTexture)
            value = textures[number & 3];
        Vec out{};
        for (uint32_t i = 0; i < 4; ++i) {
            // Each component has a two-bit selector from bit 16 up. Selectors 0, 1, 2, 3 keep the
            // order, while 3 in all four spreads alpha over the whole vector.
            out[i] = value[(word >> (16 + 2 * i)) & 3];
            // The complement follows the swizzle, so an alpha of 0.25 spread over the vector turns
            // into a weight of 0.75.
            if (word & kShaderSourceComplement)
                out[i] = 1.0f - out[i];
        }
        return out;
    };
    for (size_t at = 1; at < count - 1;) {
        const auto op = ShaderOp(words[at] & 0xFF);
        // The instruction word carries its operand count, which gives the step to the next
        // instruction: one word plus the operands.
        const uint32_t operands = (words[at] >> 8) & 0xF;
        if (at + operands >= count)
            return false;
        const uint32_t dest = words[at + 1];
        const uint32_t number = dest & 0x7FF;
        const uint32_t mask = (dest >> 16) & 0xF;
        Vec value{};
        // A texture load has a destination and no source, so it is handled before the source words
        // are read.
        if (op == ShaderOp::Tex) {
            if (operands != 1 || number > 2)
                return false;
            textures[number] = in.t[number];
            at += 2;
            continue;
        }
        // Sources are read in full before anything is written, so an instruction may use its own
        // destination as a source. Missing ones become zero.
        const Vec a = source(words[at + 2]);
        const Vec b = operands > 2 ? source(words[at + 3]) : Vec{};
        const Vec c = operands > 3 ? source(words[at + 4]) : Vec{};
        for (uint32_t i = 0; i < 4; ++i) {
            switch (op) {
            case ShaderOp::Mov: value[i] = a[i]; break;
            case ShaderOp::Add: value[i] = a[i] + b[i]; break;
            case ShaderOp::Mul: value[i] = a[i] * b[i]; break;
            case ShaderOp::Mad: value[i] = a[i] * b[i] + c[i]; break;
            default: return false;
            }
        }
        if (ShaderRegisterKind((dest >> 12) & 0xF) != ShaderRegisterKind::Temp || number > 1)
            return false;
        // The mask allows separate colour and alpha results: 0x7 writes red, green and blue and
        // leaves alpha alone.
        for (uint32_t i = 0; i < 4; ++i)
            if (mask & (1u << i))
                temps[number][i] = value[i];
        at += 1 + operands;
    }
    // A ps_1_1 shader returns its colour in temporary register 0.
    result = temps[0];
    return true;
}

// Works out the formulas directly in floats, apart from the token streams. Shaders count from 1
// here, but from 0 in the token functions.
Vec Expected(int shader, const Inputs& in) {
    const Vec& t0 = in.t[0];
    const Vec& t1 = in.t[1];
    const Vec& t2 = in.t[2];
    const Vec& d = in.d;
    const Vec& k = in.k;
    Vec out{};
    for (int i = 0; i < 4; ++i) {
        // Base weighted by 1 - its alpha plus the second texture weighted by its own alpha. The
        // same rule applies to the alpha component here.
        const float bump = t0[i] * (1 - t0[3]) * d[i] + t1[i] * t1[3] * d[i];
        // Colours match bump, but alpha is the plain sum of both alphas times the diffuse alpha.
        // In the first case below that is (0.25 + 0.75) * 0.9 = 0.9, where bump gives 0.675.
        const float r = i < 3 ? (t0[i] * (1 - t0[3]) + t1[i] * t1[3]) * d[i] : (t0[3] + t1[3]) * d[3];
        const float ra = (t0[3] + t1[3]) * d[3];
        switch (shader) {
        case 1: out[i] = bump; break;
        case 2: out[i] = i < 3 ? t0[i] * d[i] + t1[i] * t1[3] * k[i] : t0[3] * d[3]; break;
        case 3: out[i] = i < 3 ? t0[i] * t0[3] * k[i] + d[i] : d[3]; break;
        case 4: out[i] = bump + t2[i] * t2[3] * k[i]; break;
        case 5: out[i] = r + t2[i] * t2[3] * ra * k[i]; break;
        case 6: out[i] = r + t2[i] * ra * k[i]; break;
        }
    }
    return out;
}

TEST(MatFXD3D9Shaders, EachStreamComputesItsFormula) {
    // Fractions, extremes of 0 and 1, and zero alpha in the base. Nothing is clamped on either
    // side: in the second case shader 3 gives red 1 * 1 * 1 + 1 = 2.
    const Inputs cases[] = {
        {{{0.8f, 0.6f, 0.4f, 0.25f}, {0.3f, 0.5f, 0.7f, 0.75f}, {0.9f, 0.2f, 0.1f, 0.5f}},
         {0.5f, 0.6f, 0.7f, 0.9f},
         {0.4f, 0.4f, 0.4f, 0.4f}},
        {{{1, 0, 0.5f, 1}, {0, 1, 0.25f, 0}, {1, 1, 1, 1}}, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {{{0.1f, 0.2f, 0.3f, 0}, {0.4f, 0.5f, 0.6f, 1}, {0.7f, 0.8f, 0.9f, 0.2f}},
         {0.2f, 0.4f, 0.6f, 0.5f},
         {0.75f, 0.75f, 0.75f, 0.75f}},
    };
    for (int shader = 1; shader <= 6; ++shader) {
        const uint32_t* words = RpMatFXD3D9ShaderTokens(shader - 1);
        const size_t count = RpMatFXD3D9ShaderTokenCount(shader - 1);
        ASSERT_NE(words, nullptr);
        EXPECT_EQ(words[0], 0xFFFF0101u) << "ps_1_1";
        EXPECT_EQ(words[count - 1], 0x0000FFFFu);
        for (const Inputs& in : cases) {
            Vec result{};
            ASSERT_TRUE(Interpret(words, count, in, result)) << "shader " << shader;
            const Vec expected = Expected(shader, in);
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(result[i], expected[i], 1e-5f) << "shader " << shader << " component " << i;
        }
    }
    // Index 6 is the first one past the six shaders and must give null.
    EXPECT_EQ(RpMatFXD3D9ShaderTokens(6), nullptr);
}

// The stream is well framed with version, operand and end words, so the texture load is what the
// vertex shader decoder has to refuse.
TEST(MatFXD3D9Shaders, TexIsNoVertexShaderOperation) {
    const DWORD words[] = {kVertexShaderVersionTag | 0x0101, ShaderInstructionWord(ShaderOp::Tex, 1),
                           ShaderDestinationWord(ShaderRegisterKind::Temp, 0, 0xF), kShaderEnd};
    VertexShaderCode code;
    EXPECT_FALSE(DecodeVertexShader(words, 4, code));
}

}  // namespace
