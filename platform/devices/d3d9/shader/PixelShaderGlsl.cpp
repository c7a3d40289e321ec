/*
 * Turns a decoded pixel shader into GLSL fragment source by joining strings. PixelShaderGlsl walks
 * the instruction list once: an arithmetic instruction goes from register text through source
 * modifiers, operation and result modifiers to an assignment, and a tex becomes a texture fetch.
 * The key shapes the inputs before main and the alpha test and fog at its end. Limits already
 * checked by DecodePixelShader are relied on here, not tested again.
 */
#include "platform/devices/d3d9/shader/PixelShaderGlsl.h"

namespace D3D9 {

namespace {

const char kComponentLetters[] = "xyzw";

std::string Decimal(uint32_t value) { return std::to_string(value); }

std::string MaskLetters(uint8_t mask) {
    std::string letters;
    for (uint32_t i = 0; i < 4; ++i) {
        if (mask & (1u << i))
            letters += kComponentLetters[i];
    }
    return letters;
}

std::string PixelRegister(const PixelShaderSource& s, bool version1x) {
    switch (s.kind) {
    case ShaderRegisterKind::Temp: return "r" + Decimal(s.number);
    case ShaderRegisterKind::Input: return "v" + Decimal(s.number);
    // Constants of the first versions read inside -1..1.
    case ShaderRegisterKind::Constant:
        return version1x ? "clamp(pc[" + Decimal(s.number) + "], -1.0, 1.0)" : "pc[" + Decimal(s.number) + "]";
    default: return "t" + Decimal(s.number);
    }
}

// Each modifier wraps the text so far, so the order of the tests is the order of evaluation: with
// bias, timesTwo and negate set, 0.75 becomes 0.25, then 0.5, then -0.5.
std::string PixelSource(const PixelShaderSource& s, bool version1x) {
    std::string text = PixelRegister(s, version1x);
    if (s.swizzle != kShaderNoSwizzle) {
        text = "(" + text + ").";
        for (uint32_t i = 0; i < 4; ++i)
            text += kComponentLetters[s.Component(i)];
    }
    if (s.complement)
        text = "(1.0 - " + text + ")";
    if (s.bias)
        text = "(" + text + " - 0.5)";
    if (s.timesTwo)
        text = "(2.0 * " + text + ")";
    return s.negate ? "(-" + text + ")" : text;
}

// Gives a vec4 expression without outer brackets, which PixelResult adds before scaling. Dot
// products, Rsq and Rcp spread one number over four components, so that any write mask can pick
// from it.
std::string PixelValue(const PixelShaderInstruction& in, bool version1x) {
    const auto s = [&](int i) { return PixelSource(in.sources[i], version1x); };
    switch (in.op) {
    case ShaderOp::Mov: return s(0);
    case ShaderOp::Add: return s(0) + " + " + s(1);
    case ShaderOp::Mul: return s(0) + " * " + s(1);
    case ShaderOp::Mad: return s(0) + " * " + s(1) + " + " + s(2);
    case ShaderOp::Dp3: return "vec4(dot((" + s(0) + ").xyz, (" + s(1) + ").xyz))";
    case ShaderOp::Dp4: return "vec4(dot(" + s(0) + ", " + s(1) + "))";
    case ShaderOp::Rsq: return "vec4(Rsq((" + s(0) + ").w))";
    case ShaderOp::Rcp: return "vec4(Rcp((" + s(0) + ").w))";
    case ShaderOp::Max: return "max(" + s(0) + ", " + s(1) + ")";
    default: return "vec4(0.0)";
    }
}

// The value with the result modifiers and the version's range applied.
std::string PixelResult(const PixelShaderInstruction& in, bool version1x) {
    std::string value = "(" + PixelValue(in, version1x) + ")";
    // Indexed by shift + 1, as the decoder lets shifts from -1 to 2 through: -1 picks "0.5" and 2
    // picks "4.0".
    static const char* const scales[] = {"0.5", "", "2.0", "4.0"};
    if (in.shift != 0)
        value = "(" + value + " * " + scales[in.shift + 1] + ")";
    // Clamping has to follow scaling: 0.3 with shift 2 is 1.2 and saturates to 1.0, while the
    // reverse order would leave 1.2.
    if (in.saturate)
        value = "clamp(" + value + ", 0.0, 1.0)";
    if (version1x)
        value = "clamp(" + value + ", -1.0, 1.0)";
    return value;
}

std::string WriteTemp(const PixelShaderInstruction& in, const std::string& value) {
    const std::string name = "r" + Decimal(in.dest);
    if (in.mask == kShaderMaskAll)
        return "    " + name + " = " + value + ";\n";
    const std::string mask = MaskLetters(in.mask);
    return "    " + name + "." + mask + " = (" + value + ")." + mask + ";\n";
}

std::string SampleStage(uint32_t stage, const FixedFunctionKey& key) {
    const std::string n = Decimal(stage);
    // The first test also keeps the index within the key's stages. Returning here avoids naming a
    // sampler that FragmentInputs declares for textured stages only.
    if (stage >= key.stageCount || key.stages[stage].texture == FixedFunctionKey::kNoTexture)
        return "    t" + n + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
    const std::string coords = key.pointSprite ? "vec4(gl_PointCoord, 0.0, 1.0)" : "vTex" + n;
    const bool cube = key.stages[stage].texture == FixedFunctionKey::kCubeTexture;
    return "    t" + n + " = texture(uTexture" + n + ", " + coords + (cube ? ".xyz" : ".xy") + ");\n";
}

}  // namespace

std::string PixelShaderGlsl(const PixelShaderCode& code, const FixedFunctionKey& key) {
    const bool version1x = code.Version1x();
    std::string s = FragmentInputs(key);
    s += "uniform vec4 pc[" + Decimal(kPixelShaderConstants) + "];\n";
    // Zero and one are answered explicitly: zero gives infinity rather than a division by zero,
    // and one gives exactly 1.0. Rsq takes the magnitude first, so -4 gives 0.5.
    s += "const float Infinity = uintBitsToFloat(0x7F800000u);\n"
         "float Rcp(float x) { return x == 1.0 ? 1.0 : x == 0.0 ? Infinity : 1.0 / x; }\n"
         "float Rsq(float x) { float a = abs(x); return a == 1.0 ? 1.0 : a == 0.0 ? Infinity : inversesqrt(a); }\n";
    s += "void main() {\n    vec4 v0 = vDiffuse;\n    vec4 v1 = vSpecular;\n";
    // Starting from zero keeps components defined that a partial write leaves out, such as r0.w
    // when a shader writes just r0.xyz.
    for (uint32_t i = 0; i < kShaderTemps; ++i)
        s += "    vec4 r" + Decimal(i) + " = vec4(0.0);\n";
    for (uint32_t i = 0; i < 8; ++i)
        s += "    vec4 t" + Decimal(i) + " = vec4(0.0);\n";
    const auto& instructions = code.instructions;
    for (size_t i = 0; i < instructions.size(); ++i) {
        const PixelShaderInstruction& in = instructions[i];
        if (in.op == ShaderOp::Tex) {
            s += SampleStage(in.dest, key);
        } else if (i + 1 < instructions.size() && instructions[i + 1].coIssue) {
            // Both halves of a pair read the registers before either writes.
            const PixelShaderInstruction& second = instructions[i + 1];
            // The block scopes both names, so that a shader with several pairs does not declare
            // them twice in main.
            s += "    {\n    vec4 first = " + PixelResult(in, version1x) + ";\n";
            s += "    vec4 second = " + PixelResult(second, version1x) + ";\n";
            s += WriteTemp(in, "first") + WriteTemp(second, "second") + "    }\n";
            ++i;
        } else {
            s += WriteTemp(in, PixelResult(in, version1x));
        }
    }
    // r0 is the shader's result, and FragmentFinish works on a vec4 named current.
    s += "    vec4 current = clamp(r0, 0.0, 1.0);\n";
    return s + FragmentFinish(key);
}

}  // namespace D3D9
