/*
 * Turns the device's fixed-function state into GLSL. MakeKey boils render states, vertex layout,
 * lights and texture stages down to a small byte record, and VertexSource and FragmentSource write
 * a program from that record alone. Whatever changes the program's text therefore has to be in the
 * key, while values such as colours and matrices arrive as uniforms. The two sources must agree on
 * the varyings: the same names, the same flat qualifier and one vTex for each stage.
 */
#include "platform/d3d9/FixedFunction.h"

#include <algorithm>
#include <string>

namespace D3D9 {

// A light's place in the result is its slot in the program: with lights 0, 3 and 5 enabled, light
// 3 gets slot 1 of key.lightTypes. The cap keeps MakeKey's writes inside that array; enabled
// lights after the eighth are left out.
std::vector<uint32_t> ActiveLights(const DeviceState& state) {
    std::vector<uint32_t> lights;
    for (uint32_t index = 0; index < state.lights.size() && lights.size() < kMaxFixedFunctionLights; ++index) {
        if (state.lights[index].enabled) {
            lights.push_back(index);
        }
    }
    return lights;
}

namespace {

// A material source after COLORVERTEX: a vertex colour the vertices lack is the material's.
uint8_t Source(const DeviceState& state, D3DRENDERSTATETYPE which, const VertexLayout& layout) {
    const DWORD source = state.renderStates[which];
    // A vertex colour counts when COLORVERTEX is on and the layout carries it. Falling back to the
    // material here keeps the lighting from using the constant that VertexSource puts in place of
    // an absent colour.
    if (!state.renderStates[D3DRS_COLORVERTEX] || (source == D3DMCS_COLOR1 && !layout.diffuse.Present()) ||
        (source == D3DMCS_COLOR2 && !layout.specular.Present()) || source > D3DMCS_COLOR2) {
        return D3DMCS_MATERIAL;
    }
    return uint8_t(source);
}

uint8_t FogMode(DWORD mode) { return mode <= D3DFOG_LINEAR ? uint8_t(mode) : uint8_t(D3DFOG_NONE); }

// Has to stay in step with the switch in Operation: an operation added there but not here could
// name a texture variable that FragmentSource has not declared.
bool ReadsArgument(uint8_t op, int argument) {
    if (op == D3DTOP_SELECTARG1) {
        return argument == 1;
    }
    if (op == D3DTOP_SELECTARG2) {
        return argument == 2;
    }
    return op == D3DTOP_MODULATE;
}

}  // namespace

FixedFunctionKey MakeKey(const DeviceState& state, const VertexLayout& layout, const uint8_t textureKinds[8]) {
    const auto& rs = state.renderStates;
    FixedFunctionKey key;
    key.pretransformed = layout.pretransformed;
    key.hasNormal = layout.normal.Present();
    key.hasDiffuse = layout.diffuse.Present();
    key.hasSpecular = layout.specular.Present();
    for (uint32_t set = 0; set < kMaxTexCoordSets; ++set) {
        key.texCoordSets |= layout.texCoords[set].Present() ? uint8_t(1u << set) : 0;
    }
    if (!layout.pretransformed && rs[D3DRS_LIGHTING]) {
        key.lighting = 1;
        key.normalizeNormals = rs[D3DRS_NORMALIZENORMALS] != 0;
        key.diffuseSource = Source(state, D3DRS_DIFFUSEMATERIALSOURCE, layout);
        key.ambientSource = Source(state, D3DRS_AMBIENTMATERIALSOURCE, layout);
        key.emissiveSource = Source(state, D3DRS_EMISSIVEMATERIALSOURCE, layout);
        for (uint32_t index : ActiveLights(state)) {
            key.lightTypes[key.lightCount++] = uint8_t(state.lights[index].light.Type);
        }
    }
    if (rs[D3DRS_FOGENABLE]) {
        key.tableFog = FogMode(rs[D3DRS_FOGTABLEMODE]);
        // Table fog, when on, takes the place of vertex fog.
        key.vertexFog = key.tableFog == D3DFOG_NONE ? FogMode(rs[D3DRS_FOGVERTEXMODE]) : uint8_t(D3DFOG_NONE);
        // Pre-transformed vertices carry their fog factor in the specular alpha,
        // whatever the vertex mode (marked as linear in the key).
        if (layout.pretransformed && key.tableFog == D3DFOG_NONE) {
            key.vertexFog = D3DFOG_LINEAR;
        }
        key.rangeFog = rs[D3DRS_RANGEFOGENABLE] != 0;
    }
    key.flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    key.specularEnable = rs[D3DRS_SPECULARENABLE] != 0;
    key.alphaFunc = rs[D3DRS_ALPHATESTENABLE] ? uint8_t(rs[D3DRS_ALPHAFUNC]) : uint8_t(D3DCMP_ALWAYS);
    for (uint32_t stage = 0; stage < D3D9_TEXTURESTAGE_COUNT; ++stage) {
        const auto& ts = state.stageStates[stage];
        // The first disabled stage ends the chain, and later ones are not looked at: MODULATE,
        // DISABLE, MODULATE gives stageCount 1. An operation that does not fit a byte ends it too.
        // Since no stage is skipped, the index in key.stages equals the device's stage number, on
        // which sampler names and texture units rely.
        if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE || ts[D3DTSS_COLOROP] > 0xFF) {
            break;
        }
        FixedFunctionKey::Stage& out = key.stages[key.stageCount++];
        out.colourOp = uint8_t(ts[D3DTSS_COLOROP]);
        out.colourArg1 = uint8_t(ts[D3DTSS_COLORARG1]);
        out.colourArg2 = uint8_t(ts[D3DTSS_COLORARG2]);
        // Clamped rather than cut: 0x101 cut to a byte would become 1, which is D3DTOP_DISABLE,
        // whereas 0xFF matches no operation and passes the current alpha on.
        out.alphaOp = uint8_t(std::min<DWORD>(ts[D3DTSS_ALPHAOP], 0xFF));
        out.alphaArg1 = uint8_t(ts[D3DTSS_ALPHAARG1]);
        out.alphaArg2 = uint8_t(ts[D3DTSS_ALPHAARG2]);
        out.texture = textureKinds[stage];
        // The low 16 bits pick the set. The clamp keeps set 256 from wrapping to 0; as 255 it is
        // found absent in VertexSource, which writes a default co-ordinate.
        out.texCoordSet = uint8_t(std::min<DWORD>(ts[D3DTSS_TEXCOORDINDEX] & 0xFFFF, 0xFF));
    }
    return key;
}

namespace {

const char* Flat(const FixedFunctionKey& key) { return key.flat ? "flat " : ""; }

std::string N(uint32_t value) { return std::to_string(value); }

std::string MaterialColour(uint8_t source, const char* material) {
    if (source == D3DMCS_COLOR1) {
        return "aDiffuse";
    }
    if (source == D3DMCS_COLOR2) {
        return "aSpecular";
    }
    return material;
}

// Writes one light's share as a block in braces, so that names such as L and k can be declared
// again for the next light. The light's type is fixed by the key, which leaves the shader no
// branch on it.
std::string LightTerm(const FixedFunctionKey& key, uint32_t i) {
    const std::string n = N(i);
    std::string out = "    {\n";
    if (key.lightTypes[i] == D3DLIGHT_DIRECTIONAL) {
        out += "        vec3 L = uLightDirection[" + n + "];\n        float k = 1.0;\n";
    } else {
        // At distance 0 the vector L is zero instead of a division by zero, so the light adds no
        // diffuse part there. The attenuation's x, y and z weigh 1, d and d squared, and w is the
        // range: with (1, 0.5, 0, 10) a distance of 2 gives 1 / (1 + 1) = 0.5, and a distance of
        // 11 gives 0.
        out += "        vec3 D = uLightPosition[" + n + "] - eye.xyz;\n"
               "        float d = length(D);\n"
               "        vec3 L = d > 0.0 ? D / d : vec3(0.0);\n"
               "        vec4 a = uLightAttenuation[" + n + "];\n"
               "        float k = d <= a.w ? 1.0 / max(a.x + a.y * d + a.z * d * d, 1e-6) : 0.0;\n";
        // s.x is the cosine of full light, s.y the cosine where light ends and s.z the falloff
        // power. With s = (0.9, 0.7, 1) and rho = 0.8 the factor is (0.1 / 0.2) to the power 1 =
        // 0.5. uLightDirection has to point towards the light, as L does.
        if (key.lightTypes[i] == D3DLIGHT_SPOT) {
            out += "        vec3 s = uLightSpot[" + n + "];\n"
                   "        float rho = dot(uLightDirection[" + n + "], L);\n"
                   "        k *= rho > s.x ? 1.0 : (rho <= s.y ? 0.0 : pow((rho - s.y) / (s.x - s.y), s.z));\n";
        }
    }
    out += "        diffuseLight += uLightDiffuse[" + n + "].rgb * k * max(dot(N, L), 0.0);\n"
           "        ambientLight += uLightAmbient[" + n + "].rgb * k;\n    }\n";
    return out;
}

// Answers a GLSL expression for the share of the pixel's own colour that stays: 1 is no fog, 0 fog
// alone. uFog holds start, end and density in x, y and z. Start 10, end 50 and distance 20 give 30
// / 40 = 0.75; density 0.5 at distance 4 gives about 0.135 for EXP and 0.018 for EXP2.
std::string FogFactor(uint8_t mode, const char* distance) {
    const std::string d = distance;
    switch (mode) {
    case D3DFOG_LINEAR: return "clamp((uFog.y - " + d + ") / (uFog.y - uFog.x), 0.0, 1.0)";
    case D3DFOG_EXP: return "clamp(exp(-" + d + " * uFog.z), 0.0, 1.0)";
    case D3DFOG_EXP2: return "clamp(exp(-(" + d + " * uFog.z) * (" + d + " * uFog.z)), 0.0, 1.0)";
    default: return "1.0";
    }
}

}  // namespace

std::string VertexSource(const FixedFunctionKey& key) {
    std::string s = "#version 450 core\nlayout(location = 0) in vec4 aPosition;\n";
    if (key.hasNormal) {
        s += "layout(location = 1) in vec3 aNormal;\n";
    }
    // A colour the vertices lack becomes a constant of the same name, white for diffuse and zero
    // for specular, so the unlit path can copy aDiffuse and aSpecular without asking the key.
    s += key.hasDiffuse ? "layout(location = 2) in vec4 aDiffuse;\n" : "const vec4 aDiffuse = vec4(1.0);\n";
    s += key.hasSpecular ? "layout(location = 3) in vec4 aSpecular;\n" : "const vec4 aSpecular = vec4(0.0);\n";
    for (uint32_t set = 0; set < kMaxTexCoordSets; ++set) {
        if (key.texCoordSets & (1u << set)) {
            s += std::string("layout(location = ") + N(4 + set) + ") in vec4 aTex" + N(set) + ";\n";
        }
    }
    s += "uniform mat4 uWorldView;\nuniform mat4 uProjection;\nuniform mat3 uNormalMatrix;\n"
         "uniform vec4 uPixel;\nuniform vec4 uFog;\n";
    if (key.lighting) {
        s += "uniform vec4 uMaterialDiffuse;\nuniform vec4 uMaterialAmbient;\nuniform vec4 uMaterialEmissive;\n"
             "uniform vec4 uAmbient;\n";
        if (key.lightCount) {
            const std::string count = N(key.lightCount);
            s += "uniform vec4 uLightDiffuse[" + count + "];\nuniform vec4 uLightAmbient[" + count + "];\n"
                 "uniform vec3 uLightPosition[" + count + "];\nuniform vec3 uLightDirection[" + count + "];\n"
                 "uniform vec4 uLightAttenuation[" + count + "];\nuniform vec3 uLightSpot[" + count + "];\n";
        }
    }
    s += std::string(Flat(key)) + "out vec4 vDiffuse;\n" + Flat(key) + "out vec4 vSpecular;\n";
    s += "out float vFog;\nout float vDepth;\n";
    for (uint32_t stage = 0; stage < key.stageCount; ++stage) {
        s += std::string("out vec4 vTex") + N(stage) + ";\n";
    }
    s += "void main() {\n";
    // On a target 640 pixels wide a pre-transformed x of 0 becomes 0.5 / 640 * 2 - 1 = -0.9984,
    // the centre of the first column. The position is multiplied by w again, so that OpenGL's
    // divide gives back ndc and z while the varyings are still interpolated with perspective.
    if (key.pretransformed) {
        // Pixels with centres on integers and y down; OpenGL's centres lie on
        // halves, so adding a half maps device pixel (x, y) onto framebuffer
        // pixel (x, y), row 0 being the top row. uPixel.xy: the target's size.
        s += "    float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;\n"
             "    vec2 ndc = (aPosition.xy + vec2(0.5)) / uPixel.xy * 2.0 - 1.0;\n"
             "    gl_Position = vec4(ndc * w, aPosition.z * w, w);\n"
             "    vec4 eye = vec4(0.0, 0.0, w, 1.0);\n"
             "    vDepth = w;\n";
    } else {
        // Row vectors times the device's matrices; y flipped so that row 0 is
        // the top, and half a pixel added as above (uPixel.xy: 1 / viewport size).
        s += "    vec4 eye = uWorldView * vec4(aPosition.xyz, 1.0);\n"
             "    vec4 clip = uProjection * eye;\n"
             "    gl_Position = vec4(clip.x + clip.w * uPixel.x, -clip.y + clip.w * uPixel.y, clip.z, clip.w);\n"
             "    vDepth = clip.w;\n";
    }
    if (key.lighting) {
        s += key.hasNormal ? "    vec3 N = uNormalMatrix * aNormal;\n" : "    vec3 N = vec3(0.0);\n";
        if (key.normalizeNormals) {
            s += "    N = dot(N, N) > 0.0 ? normalize(N) : N;\n";
        }
        s += "    vec3 diffuseLight = vec3(0.0);\n    vec3 ambientLight = vec3(0.0);\n";
        for (uint32_t i = 0; i < key.lightCount; ++i) {
            s += LightTerm(key, i);
        }
        const std::string diffuse = MaterialColour(key.diffuseSource, "uMaterialDiffuse");
        const std::string ambient = MaterialColour(key.ambientSource, "uMaterialAmbient");
        const std::string emissive = MaterialColour(key.emissiveSource, "uMaterialEmissive");
        s += "    vec3 lit = " + emissive + ".rgb + " + ambient + ".rgb * (uAmbient.rgb + ambientLight) + " + diffuse +
             ".rgb * diffuseLight;\n"
             "    vDiffuse = vec4(clamp(lit, 0.0, 1.0), clamp(" + diffuse + ".a, 0.0, 1.0));\n"
             "    vSpecular = vec4(0.0);\n";
    } else {
        s += "    vDiffuse = aDiffuse;\n    vSpecular = aSpecular;\n";
    }
    if (key.vertexFog != D3DFOG_NONE) {
        // No fog distance is computed for pre-transformed vertices; one without a specular colour
        // takes 1.0 and stays unfogged.
        if (key.pretransformed) {
            s += key.hasSpecular ? "    vFog = aSpecular.a;\n" : "    vFog = 1.0;\n";
        } else {
            s += std::string("    float fogDistance = ") + (key.rangeFog ? "length(eye.xyz)" : "abs(eye.z)") + ";\n";
            s += "    vFog = " + FogFactor(key.vertexFog, "fogDistance") + ";\n";
        }
    } else {
        s += "    vFog = 1.0;\n";
    }
    for (uint32_t stage = 0; stage < key.stageCount; ++stage) {
        const uint32_t set = key.stages[stage].texCoordSet;
        // The range test has to come first: the set can be 255, and a shift by that much is
        // undefined.
        const bool present = set < kMaxTexCoordSets && (key.texCoordSets & (1u << set));
        const std::string value = present ? "aTex" + N(set) : std::string("vec4(0.0, 0.0, 0.0, 1.0)");
        s += std::string("    vTex") + N(stage) + " = " + value + ";\n";
    }
    s += "}\n";
    return s;
}

namespace {

// The modifiers wrap the value in a fixed order, alpha replicate before complement: the texture of
// stage 0 with both flags becomes (vec4(1.0) - vec4(t0.a)). A texture argument needs the stage's
// variable to be declared, which Operation checks first.
std::string Argument(uint8_t argument, uint32_t stage) {
    std::string value;
    switch (argument & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: value = "diffuse"; break;
    case D3DTA_TEXTURE: value = std::string("t") + N(stage); break;
    case D3DTA_TFACTOR: value = "uTextureFactor"; break;
    case D3DTA_SPECULAR: value = "specular"; break;
    case D3DTA_TEMP: value = "temp"; break;
    default: value = "current"; break;
    }
    if (argument & D3DTA_ALPHAREPLICATE) {
        value = "vec4(" + value + ".a)";
    }
    if (argument & D3DTA_COMPLEMENT) {
        value = "(vec4(1.0) - " + value + ")";
    }
    return value;
}

// One operation of a stage; an operation that reads the texture of a stage
// without one passes the current colour on, so that untextured draws show
// their vertex colours as devices do.
std::string Operation(uint8_t op, uint8_t arg1, uint8_t arg2, uint32_t stage, bool textured) {
    // A missing texture matters when the operation reads that argument: SELECTARG2 is still
    // carried out if its first argument is the absent texture. Without this check the source would
    // name an undeclared variable and fail to compile.
    const bool readsMissing = !textured && ((ReadsArgument(op, 1) && (arg1 & D3DTA_SELECTMASK) == D3DTA_TEXTURE) ||
                                            (ReadsArgument(op, 2) && (arg2 & D3DTA_SELECTMASK) == D3DTA_TEXTURE));
    if (readsMissing) {
        return "current";
    }
    switch (op) {
    case D3DTOP_SELECTARG1: return Argument(arg1, stage);
    case D3DTOP_SELECTARG2: return Argument(arg2, stage);
    case D3DTOP_MODULATE: return Argument(arg1, stage) + " * " + Argument(arg2, stage);
    default: return "current";
    }
}

const char* CompareOperator(uint8_t func) {
    switch (func) {
    case D3DCMP_LESS: return "<";
    case D3DCMP_EQUAL: return "==";
    case D3DCMP_LESSEQUAL: return "<=";
    case D3DCMP_GREATER: return ">";
    case D3DCMP_NOTEQUAL: return "!=";
    case D3DCMP_GREATEREQUAL: return ">=";
    default: return nullptr;
    }
}

}  // namespace

std::string FragmentSource(const FixedFunctionKey& key) {
    std::string s = "#version 450 core\n";
    s += std::string(Flat(key)) + "in vec4 vDiffuse;\n" + Flat(key) + "in vec4 vSpecular;\n";
    s += "in float vFog;\nin float vDepth;\n";
    for (uint32_t stage = 0; stage < key.stageCount; ++stage) {
        s += std::string("in vec4 vTex") + N(stage) + ";\n";
        const uint8_t texture = key.stages[stage].texture;
        if (texture != FixedFunctionKey::kNoTexture) {
            s += std::string("uniform ") + (texture == FixedFunctionKey::kCubeTexture ? "samplerCube" : "sampler2D") +
                 " uTexture" + N(stage) + ";\n";
        }
    }
    s += "uniform vec4 uTextureFactor;\nuniform int uAlphaRef;\nuniform vec4 uFog;\nuniform vec4 uFogColour;\n"
         "out vec4 fragColour;\nvoid main() {\n"
         "    vec4 diffuse = vDiffuse;\n    vec4 specular = vSpecular;\n"
         "    vec4 current = diffuse;\n    vec4 temp = vec4(0.0);\n";
    for (uint32_t stage = 0; stage < key.stageCount; ++stage) {
        const FixedFunctionKey::Stage& st = key.stages[stage];
        const bool textured = st.texture != FixedFunctionKey::kNoTexture;
        const std::string n = N(stage);
        if (textured) {
            s += "    vec4 t" + n + " = texture(uTexture" + n + ", vTex" + n +
                 (st.texture == FixedFunctionKey::kCubeTexture ? ".xyz" : ".xy") + ");\n";
        }
        const std::string colour = Operation(st.colourOp, st.colourArg1, st.colourArg2, stage, textured);
        const std::string alpha = st.alphaOp == D3DTOP_DISABLE
                                      ? std::string("current")
                                      : Operation(st.alphaOp, st.alphaArg1, st.alphaArg2, stage, textured);
        // Colour and alpha go into one assignment, so both read current as the previous stage left
        // it. The inner brackets make .rgb and .a apply to a whole product such as t0 * diffuse.
        s += "    current = clamp(vec4((" + colour + ").rgb, (" + alpha + ").a), 0.0, 1.0);\n";
    }
    if (key.specularEnable) {
        s += "    current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
    }
    if (key.alphaFunc == D3DCMP_NEVER) {
        s += "    discard;\n";
    } else if (const char* op = CompareOperator(key.alphaFunc)) {
        // Alpha is rounded to a whole number before the comparison: 0.5 becomes int(128.0) = 128,
        // which passes GREATEREQUAL against a reference of 128 and fails GREATER. D3DCMP_ALWAYS
        // has no operator here, so no test is written for it.
        s += std::string("    if (!(int(current.a * 255.0 + 0.5) ") + op + " uAlphaRef)) discard;\n";
    }
    // MakeKey sets at most one of the two modes. Vertex fog arrives as an interpolated factor,
    // while table fog is worked out for each pixel from vDepth. Both come after the alpha test and
    // leave alpha alone.
    if (key.vertexFog != D3DFOG_NONE) {
        s += "    current.rgb = mix(uFogColour.rgb, current.rgb, vFog);\n";
    } else if (key.tableFog != D3DFOG_NONE) {
        s += "    float fogDistance = abs(vDepth);\n";
        s += "    current.rgb = mix(uFogColour.rgb, current.rgb, " + FogFactor(key.tableFog, "fogDistance") + ");\n";
    }
    s += "    fragColour = current;\n}\n";
    return s;
}

}  // namespace D3D9
