/*
 * Assembles six small Direct3D 9 pixel shaders as token streams in memory and hands them out by
 * index. Each builder function feeds a Writer, which starts with the version word, appends an
 * instruction word and its operands per call, and closes the stream with the end word. The four
 * shaders with a bump term share one of two helper sequences that leave the bumped colour in r0.
 * All six streams are built together on the first valid request and kept for the rest of the run.
 */
#include "render/world/matfx/MatFXD3D9Shaders.h"

#include "platform/devices/d3d9/shader/PixelShaderTokens.h"

#include <array>
#include <initializer_list>
#include <vector>

namespace {

using namespace D3D9;

using Kind = ShaderRegisterKind;

constexpr DWORD Dst(Kind kind, uint32_t number, uint32_t mask = kShaderMaskAll) {
    return ShaderDestinationWord(kind, number, mask);
}

constexpr DWORD Src(Kind kind, uint32_t number, uint8_t swizzle = kShaderNoSwizzle, bool complement = false) {
    return ShaderSourceWord(kind, number, swizzle, false, false, 0) | (complement ? kShaderSourceComplement : 0);
}

// In ps_1_1 the final value of r0 is the shader's output, so every builder has to leave its result
// there; r1 is scratch.
constexpr DWORD R0 = Src(Kind::Temp, 0);
constexpr DWORD R1 = Src(Kind::Temp, 1);
constexpr DWORD R0Alpha = Src(Kind::Temp, 0, kShaderAlphaReplicate);
constexpr DWORD V0 = Src(Kind::Input, 0);
constexpr DWORD C0 = Src(Kind::Constant, 0);

constexpr DWORD T(uint32_t n) {
    return Src(kPixelShaderTexture, n);
}
constexpr DWORD TAlpha(uint32_t n) {
    return Src(kPixelShaderTexture, n, kShaderAlphaReplicate);
}
constexpr DWORD TOneMinusAlpha(uint32_t n) {
    return Src(kPixelShaderTexture, n, kShaderAlphaReplicate, true);
}

// Calls chain on one Writer by reference, so the order of calls is the order of instructions.
class Writer {
public:
    Writer() { m_words.push_back(kPixelShaderVersion11); }

    Writer& Tex(uint32_t stage) { return Op(ShaderOp::Tex, {Dst(kPixelShaderTexture, stage)}); }
    // The operand count comes from the list itself, destination first and then sources, so the
    // instruction word cannot disagree with what follows it.
    Writer& Op(ShaderOp op, std::initializer_list<DWORD> operands) { return Word(ShaderInstructionWord(op, uint32_t(operands.size())), operands); }
    // An alpha (or colour) half issued with the instruction before it.
    Writer& CoIssue(ShaderOp op, std::initializer_list<DWORD> operands) {
        return Word(ShaderInstructionWord(op, uint32_t(operands.size())) | kShaderCoIssue, operands);
    }
    // Hands back a copy, so the builder's local Writer may go away. Call it once: a second call
    // would append another end word.
    std::vector<uint32_t> End() {
        m_words.push_back(kShaderEnd);
        return m_words;
    }

private:
    Writer& Word(DWORD instruction, std::initializer_list<DWORD> operands) {
        m_words.push_back(instruction);
        m_words.insert(m_words.end(), operands);
        return *this;
    }

    std::vector<uint32_t> m_words;
};

constexpr DWORD DstR0 = Dst(Kind::Temp, 0);
constexpr DWORD DstR1 = Dst(Kind::Temp, 1);

// r0 := T0 (1 - T0.a) D + T1 T1.a D
Writer& Bump(Writer& w) {
    // Summing both products before the diffuse multiply needs one multiply by D instead of two,
    // and leaves r1 free for an environment term.
    return w.Op(ShaderOp::Mul, {DstR0, T(0), TOneMinusAlpha(0)})
        .Op(ShaderOp::Mul, {DstR1, T(1), TAlpha(1)})
        .Op(ShaderOp::Add, {DstR0, R0, R1})
        .Op(ShaderOp::Mul, {DstR0, R0, V0});
}

// r0 := (T0.rgb (1 - T0.a), T0.a) D + (T1.rgb T1.a, T1.a) D; the colour and
// alpha halves co-issued, so that shaders 5 and 6 fit the eight slots of 1.1.
Writer& BumpKeepingAlpha(Writer& w) {
    // With the pairs shader 5 takes seven arithmetic slots; issued singly its instructions would
    // take nine.
    return w.Op(ShaderOp::Mul, {Dst(Kind::Temp, 0, kShaderMaskRgb), T(0), TOneMinusAlpha(0)})
        .CoIssue(ShaderOp::Mov, {Dst(Kind::Temp, 0, kShaderMaskAlpha), T(0)})
        .Op(ShaderOp::Mul, {Dst(Kind::Temp, 1, kShaderMaskRgb), T(1), TAlpha(1)})
        .CoIssue(ShaderOp::Mov, {Dst(Kind::Temp, 1, kShaderMaskAlpha), T(1)})
        .Op(ShaderOp::Add, {DstR0, R0, R1})
        .Op(ShaderOp::Mul, {DstR0, R0, V0});
}

std::vector<uint32_t> Shader1() {
    Writer w;
    w.Tex(0).Tex(1);
    return Bump(w).End();
}

// The final mad writes rgb only, so alpha stays T0.a D.a from the first multiply.
std::vector<uint32_t> Shader2() {
    Writer w;
    return w.Tex(0)
        .Tex(1)
        .Op(ShaderOp::Mul, {DstR0, T(0), V0})
        .Op(ShaderOp::Mul, {Dst(Kind::Temp, 1, kShaderMaskRgb), T(1), TAlpha(1)})
        .Op(ShaderOp::Mad, {Dst(Kind::Temp, 0, kShaderMaskRgb), R1, C0, R0})
        .End();
}

// The mov is there for alpha: the mad reads v0 directly and writes only rgb, leaving D.a in r0.
std::vector<uint32_t> Shader3() {
    Writer w;
    return w.Tex(0)
        .Op(ShaderOp::Mul, {Dst(Kind::Temp, 1, kShaderMaskRgb), T(0), TAlpha(0)})
        .Op(ShaderOp::Mov, {DstR0, V0})
        .Op(ShaderOp::Mad, {Dst(Kind::Temp, 0, kShaderMaskRgb), R1, C0, V0})
        .End();
}

std::vector<uint32_t> Shader4() {
    Writer w;
    w.Tex(0).Tex(1).Tex(2);
    return Bump(w)
        .Op(ShaderOp::Mul, {DstR1, T(2), TAlpha(2)})
        .Op(ShaderOp::Mad, {DstR0, R1, C0, R0})
        .End();
}

// R.a is read out of r0 before the closing mad overwrites that register.
std::vector<uint32_t> Shader5() {
    Writer w;
    w.Tex(0).Tex(1).Tex(2);
    return BumpKeepingAlpha(w)
        .Op(ShaderOp::Mul, {DstR1, T(2), TAlpha(2)})
        .Op(ShaderOp::Mul, {DstR1, R1, R0Alpha})
        .Op(ShaderOp::Mad, {DstR0, R1, C0, R0})
        .End();
}

std::vector<uint32_t> Shader6() {
    Writer w;
    w.Tex(0).Tex(1).Tex(2);
    return BumpKeepingAlpha(w)
        .Op(ShaderOp::Mul, {DstR1, T(2), R0Alpha})
        .Op(ShaderOp::Mad, {DstR0, R1, C0, R0})
        .End();
}

const std::array<std::vector<uint32_t>, 6>& Shaders() {
    static const std::array<std::vector<uint32_t>, 6> shaders{Shader1(), Shader2(), Shader3(),
                                                              Shader4(), Shader5(), Shader6()};
    return shaders;
}

}  // namespace

const uint32_t* RpMatFXD3D9ShaderTokens(int32_t index) {
    return index >= 0 && index < 6 ? Shaders()[size_t(index)].data() : nullptr;
}

// Counts 32-bit words, version and end included. Shader 3 gives 1 + 2 (tex) + 4 (mul) + 3 (mov) +
// 5 (mad) + 1 = 16.
size_t RpMatFXD3D9ShaderTokenCount(int32_t index) {
    return index >= 0 && index < 6 ? Shaders()[size_t(index)].size() : 0;
}
