/*
 * Builds the GLSL text of a decoded vertex shader by appending strings, one statement for each
 * instruction. VertexShaderGlsl writes the interface and the helper functions, then a main that
 * works on local copies of all registers and fills the real outputs at its end. A statement grows
 * from the inside out: Register names a register, Source adds swizzle and negation, Value forms
 * the expression and Statement the assignment. Register numbers, kinds and masks are taken as
 * DecodeVertexShader left them, so only code it accepted may come in.
 */
#include "platform/devices/d3d9/shader/ShaderGlsl.h"

namespace D3D9 {

namespace {

const char Letters[] = "xyzw";

// Parts joined by appending (a literal in front of a temporary string trips
// a false warning of the compiler).
template <class... Parts>
std::string Cat(const Parts&... parts) {
    // The fold appends from left to right into this one string, so the parts keep their order.
    std::string text;
    (text += ... += parts);
    return text;
}

std::string Named(const char* prefix, uint32_t value) { return Cat(prefix, std::to_string(value)); }

// Letters come out in the order x, y, z, w: mask 5 gives "xz". The decoder refuses mask 0, which
// would leave a dot with no letters after it.
std::string Mask(uint8_t mask) {
    std::string letters;
    for (uint32_t i = 0; i < 4; ++i) {
        if (mask & (1u << i)) {
            letters += Letters[i];
        }
    }
    return letters;
}

// Row `row` of a source register (0 for the source itself).
std::string Register(const ShaderSource& s, uint32_t row) {
    const uint32_t number = s.number + row;
    switch (s.kind) {
    case ShaderRegisterKind::Temp: return Named("r", number);
    case ShaderRegisterKind::Input: return Named("v", number);
    default:
        // The index is known only when the shader runs, so the range test is left to the GLSL
        // function rc. Row 2 of c[a0.x + 5] becomes rc(a0.x + 7).
        if (s.relative) {
            std::string text("rc(a0.");
            text += Letters[s.addressComponent];
            return Cat(text, " + ", std::to_string(number), ")");
        }
        // The range test happens here because GLSL rejects a constant index outside the array. An
        // m4x4 reading from c254 gets c[254], c[255] and two zero rows.
        return number < kShaderConstants ? Named("c[", number) + "]" : "vec4(0.0)";
    }
}

// Swizzle first, then negation: c3 with swizzle wwww and negation becomes (-(c[3]).wwww). The
// outer parentheses let Value put an operator on either side.
std::string Source(const ShaderSource& s, uint32_t row = 0) {
    std::string text = Register(s, row);
    if (s.swizzle != kShaderNoSwizzle) {
        text = Cat("(", text, ").");
        for (uint32_t i = 0; i < 4; ++i) {
            text += Letters[s.Component(i)];
        }
    }
    return s.negate ? Cat("(-", text, ")") : text;
}

// One dot product per row, with 0.0 for the components past `rows`. An m4x3 gives three dots and a
// zero, which reaches the destination only if its mask includes w. The second source's swizzle and
// negation apply to each row.
std::string Rows(const ShaderInstruction& in, uint32_t rows, bool three) {
    const std::string v = three ? Cat("(", Source(in.sources[0]), ").xyz") : Source(in.sources[0]);
    std::string text = "vec4(";
    for (uint32_t i = 0; i < 4; ++i) {
        if (i >= rows) {
            text += "0.0";
        } else {
            const std::string row = three ? Cat("(", Source(in.sources[1], i), ").xyz") : Source(in.sources[1], i);
            text += Cat("dot(", v, ", ", row, ")");
        }
        text += i < 3 ? ", " : ")";
    }
    return text;
}

// The value an instruction computes, as a vec4.
std::string Value(const ShaderInstruction& in) {
    const auto s = [&](int i) { return Source(in.sources[i]); };
    switch (in.op) {
    case ShaderOp::Mov:
    case ShaderOp::Mova: return s(0);
    case ShaderOp::Add: return Cat(s(0), " + ", s(1));
    case ShaderOp::Mul: return Cat(s(0), " * ", s(1));
    case ShaderOp::Mad: return Cat(s(0), " * ", s(1), " + ", s(2));
    case ShaderOp::Dp3: return Cat("vec4(dot((", s(0), ").xyz, (", s(1), ").xyz))");
    case ShaderOp::Dp4: return Cat("vec4(dot(", s(0), ", ", s(1), "))");
    // The .w comes after the swizzle, so a source swizzled xxxx passes its x.
    case ShaderOp::Rsq: return Cat("vec4(Rsq((", s(0), ").w))");
    case ShaderOp::Rcp: return Cat("vec4(Rcp((", s(0), ").w))");
    case ShaderOp::Max: return Cat("max(", s(0), ", ", s(1), ")");
    case ShaderOp::Expp: return Cat("Expp((", s(0), ").w)");
    // lessThan gives booleans; the vec4 constructor turns them into 1.0 and 0.0.
    case ShaderOp::Slt: return Cat("vec4(lessThan(", s(0), ", ", s(1), "))");
    case ShaderOp::M4x4: return Rows(in, 4, false);
    case ShaderOp::M4x3: return Rows(in, 3, false);
    case ShaderOp::M3x3: return Rows(in, 3, true);
    default: return "vec4(0.0)";
    }
}

std::string Statement(const ShaderInstruction& in) {
    const ShaderDestination& d = in.dest;
    const std::string value = Value(in);
    const std::string mask = Mask(d.mask);
    switch (d.kind) {
    case ShaderRegisterKind::Address:
        // Adding a half before floor rounds to nearest with ties upwards: 2.5 loads 3 and -2.5
        // loads -2.
        return Cat("    a0.", mask, " = ivec4(floor(", value, " + vec4(0.5))).", mask, ";\n");
    case ShaderRegisterKind::Fog: return Cat("    oFog = (", value, ").x;\n");
    default: break;
    }
    std::string name;
    switch (d.kind) {
    case ShaderRegisterKind::Temp: name = Named("r", d.number); break;
    case ShaderRegisterKind::Position: name = "oPos"; break;
    case ShaderRegisterKind::Colour: name = Named("oD", d.number); break;
    // Only TexCoord is left here, since ReadDestination refuses inputs, constants and kinds
    // without a register limit.
    default: name = Named("oT", d.number); break;
    }
    if (d.mask == 0xF) {
        return Cat("    ", name, " = ", value, ";\n");
    }
    // The parentheses make the mask apply to the whole expression and not to its last operand.
    // GLSL evaluates the right side before it stores, so a register may be both source and
    // destination.
    return Cat("    ", name, ".", mask, " = (", value, ").", mask, ";\n");
}

}  // namespace

std::string VertexShaderGlsl(const VertexShaderCode& code, const FixedFunctionKey& key) {
    std::string s = "#version 450 core\n";
    bool declared[kShaderInputs] = {};
    for (const ShaderDeclaration& declaration : code.declarations) {
        // The decoder keeps the input below kShaderInputs and refuses a second declaration of it,
        // which would declare the same attribute twice.
        declared[declaration.input] = true;
        s += Named("layout(location = ", declaration.input) + Named(") in vec4 aV", declaration.input) + ";\n";
    }
    // uPixel moves the position at the end of main. It is multiplied by oPos.w there so that the
    // later division by w leaves it unchanged. Clip space is 2 wide, so at a width of 800 a shift
    // of 1/800 is half a pixel.
    s += "uniform vec4 c[256];\nuniform vec4 uPixel;\n";
    const char* flat = key.flat ? "flat " : "";
    s += std::string(flat) + "out vec4 vDiffuse;\n" + flat + "out vec4 vSpecular;\nout float vFog;\nout float vDepth;\n";
    for (uint32_t stage = 0; stage < key.stageCount; ++stage) {
        s += Named("out vec4 vTex", stage) + ";\n";
    }
    // Infinity is built from its bits because GLSL has no literal for it. Rcp and Rsq test for 0
    // and 1 first: inversesqrt is undefined at 0 and may be slightly off at 1. Minus zero compares
    // equal to 0.0, so it gives positive infinity too.
    s += "const float Infinity = uintBitsToFloat(0x7F800000u);\n"
         "vec4 rc(int i) { return i >= 0 && i < 256 ? c[i] : vec4(0.0); }\n"
         "float Rcp(float x) { return x == 1.0 ? 1.0 : x == 0.0 ? Infinity : 1.0 / x; }\n"
         "float Rsq(float x) { float a = abs(x); return a == 1.0 ? 1.0 : a == 0.0 ? Infinity : inversesqrt(a); }\n";
    // For x = 2.5 the early version gives 4, 0.5, about 5.657 and 1, the later one about 5.657 in
    // all four components.
    if (code.version < 0x0200) {
        // The four-part result of the first shader version, its exponent to about ten bits.
        s += "vec4 Expp(float x) {\n"
             "    float f = floor(x);\n"
             "    return vec4(exp2(f), x - f, uintBitsToFloat(floatBitsToUint(exp2(x)) & 0xFFFFFF00u), 1.0);\n"
             "}\n";
    } else {
        s += "vec4 Expp(float x) { return vec4(exp2(x)); }\n";
    }
    s += "void main() {\n";
    // Every input gets a local, so an instruction that reads an undeclared one still compiles and
    // sees (0, 0, 0, 1).
    for (uint32_t i = 0; i < kShaderInputs; ++i) {
        s += Named("    vec4 v", i) + " = " + (declared[i] ? Named("aV", i) : std::string("vec4(0.0, 0.0, 0.0, 1.0)")) + ";\n";
    }
    for (uint32_t i = 0; i < kShaderTemps; ++i) {
        s += Named("    vec4 r", i) + " = vec4(0.0);\n";
    }
    // These values stand for outputs the shader never writes, or writes only in part: white
    // diffuse, black specular, fog factor 1.
    s += "    ivec4 a0 = ivec4(0);\n    vec4 oPos = vec4(0.0, 0.0, 0.0, 1.0);\n"
         "    vec4 oD0 = vec4(1.0);\n    vec4 oD1 = vec4(0.0);\n    float oFog = 1.0;\n";
    for (uint32_t i = 0; i < kShaderTexCoords; ++i) {
        s += Named("    vec4 oT", i) + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
    }
    for (const ShaderInstruction& instruction : code.instructions) {
        s += Statement(instruction);
    }
    // Row 0 at the top and pixel centres on integers, as the fixed function draws.
    s += "    gl_Position = vec4(oPos.x + oPos.w * uPixel.x, -oPos.y + oPos.w * uPixel.y, oPos.z, oPos.w);\n"
         "    vDiffuse = clamp(oD0, 0.0, 1.0);\n    vSpecular = clamp(oD1, 0.0, 1.0);\n"
         "    vFog = clamp(oFog, 0.0, 1.0);\n    vDepth = oPos.w;\n";
    // Outputs are numbered by stage but read by coordinate set, so two stages that both use set 0
    // each receive oT0. A set past the last oT register gives zeros.
    for (uint32_t stage = 0; stage < key.stageCount; ++stage) {
        const uint32_t set = key.stages[stage].texCoordSet;
        s += Named("    vTex", stage) + " = " + (set < kShaderTexCoords ? Named("oT", set) : std::string("vec4(0.0)")) +
             ";\n";
    }
    s += "}\n";
    return s;
}

}  // namespace D3D9
