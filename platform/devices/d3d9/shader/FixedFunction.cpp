/*
 * Reduces fixed-function device state to a key and writes GLSL 4.50 source from that key. MakeKey
 * gathers the choices that change the shader's text; VertexSource and FragmentSource read nothing
 * but the key, so a state left out of it can reach a shader only as a uniform or an input. Both
 * derive the variables they share (vDiffuse, vSpecular, vFog, vDepth, vTex) from the same key, and
 * a change to one side needs the same change on the other. FragmentInputs and FragmentFinish write
 * the opening and the end of a fragment shader. ValidateStages tells whether the stage operations
 * can be drawn.
 */
#include "platform/devices/d3d9/shader/FixedFunction.h"

#include <algorithm>
#include <string>

namespace D3D9 {

// Collects the indices of the enabled lights in rising order and stops at kMaxFixedFunctionLights.
// MakeKey stores the light types in this order, so entry i of the shader's uLight arrays belongs
// to the light at result[i]: with lights 0, 3 and 5 enabled, entry 1 is light 3.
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
    // Values past D3DMCS_COLOR2 also become the material, so the key holds one of three sources
    // and MaterialColour needs no error case.
    if (!state.renderStates[D3DRS_COLORVERTEX] || (source == D3DMCS_COLOR1 && !layout.diffuse.Present()) ||
        (source == D3DMCS_COLOR2 && !layout.specular.Present()) || source > D3DMCS_COLOR2) {
        return D3DMCS_MATERIAL;
    }
    return uint8_t(source);
}

// The modes run from 0 (none) to 3 (linear). Larger values are dropped before the cast, which
// would otherwise turn 257 into 1, a real mode.
uint8_t FogMode(DWORD mode) { return mode <= D3DFOG_LINEAR ? uint8_t(mode) : uint8_t(D3DFOG_NONE); }

// Whether an operation reads its argument 0, 1 or 2.
bool ReadsArgument(uint8_t op, int argument) {
    // MakeStage asks this about argument 0, and Operation asks it about arguments that name a
    // missing texture. An operation added to Operation needs a case here too, or its texture
    // arguments go unnoticed.
    switch (op) {
    case D3DTOP_SELECTARG1: return argument == 1;
    case D3DTOP_SELECTARG2: return argument == 2;
    case D3DTOP_MULTIPLYADD: return true;
    case D3DTOP_MODULATE:
    case D3DTOP_MODULATE2X:
    case D3DTOP_ADD:
    case D3DTOP_BLENDTEXTUREALPHA: return argument != 0;
    default: return false;
    }
}

// Large values are held at 255 and not cut to their low byte: 260 would otherwise become 4, which
// is D3DTOP_MODULATE.
uint8_t StageOp(DWORD op) { return uint8_t(std::min<DWORD>(op, 0xFF)); }

// Co-ordinates made in camera space need a camera: pre-transformed vertices read their set.
uint8_t CoordSource(DWORD texCoordIndex, bool pretransformed) {
    // The high word says how co-ordinates are made and the low word names the set: 0x00020001 is
    // the camera-space position with set 1. High words not tested below fall back to the set.
    const DWORD generated = texCoordIndex & 0xFFFF0000u;
    if (pretransformed) {
        return FixedFunctionKey::kFromSet;
    }
    if (generated == D3DTSS_TCI_CAMERASPACENORMAL) {
        return FixedFunctionKey::kCameraNormal;
    }
    if (generated == D3DTSS_TCI_CAMERASPACEPOSITION) {
        return FixedFunctionKey::kCameraPosition;
    }
    if (generated == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR) {
        return FixedFunctionKey::kCameraReflection;
    }
    return FixedFunctionKey::kFromSet;
}

void MakeStage(const std::array<DWORD, D3D9_TEXTURESTAGESTATE_COUNT>& ts, const VertexLayout& layout,
               uint8_t textureKind, FixedFunctionKey::Stage& out) {
    out.colourOp = StageOp(ts[D3DTSS_COLOROP]);
    out.colourArg1 = uint8_t(ts[D3DTSS_COLORARG1]);
    out.colourArg2 = uint8_t(ts[D3DTSS_COLORARG2]);
    // An argument 0 that the operation does not read is stored as 0, so a leftover value does not
    // lead to a second key for the same shader.
    out.colourArg0 = ReadsArgument(out.colourOp, 0) ? uint8_t(ts[D3DTSS_COLORARG0]) : 0;
    out.alphaOp = StageOp(ts[D3DTSS_ALPHAOP]);
    out.alphaArg1 = uint8_t(ts[D3DTSS_ALPHAARG1]);
    out.alphaArg2 = uint8_t(ts[D3DTSS_ALPHAARG2]);
    out.alphaArg0 = ReadsArgument(out.alphaOp, 0) ? uint8_t(ts[D3DTSS_ALPHAARG0]) : 0;
    out.texture = textureKind;
    // The set number is held at 255 so that a large one cannot wrap round to a set that exists;
    // CoordInput gives a fixed co-ordinate for sets the vertices lack.
    out.texCoordSet = uint8_t(std::min<DWORD>(ts[D3DTSS_TEXCOORDINDEX] & 0xFFFF, 0xFF));
    out.coordSource = CoordSource(ts[D3DTSS_TEXCOORDINDEX], layout.pretransformed);
    // Pre-transformed vertices keep their co-ordinates as they are.
    const DWORD count = ts[D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF;
    // 0 means that no matrix is applied. Larger counts are held at 4, the last entry of kKept in
    // StageCoords.
    out.transformCount = layout.pretransformed ? 0 : uint8_t(std::min<DWORD>(count, 4));
    // The component count is recorded just where CoordInput pads by it: a set read from the
    // vertices and then multiplied by a matrix.
    if (out.transformCount && out.coordSource == FixedFunctionKey::kFromSet && out.texCoordSet < kMaxTexCoordSets) {
        out.setComponents = uint8_t(DeclTypeComponents(layout.texCoords[out.texCoordSet].type));
    }
}

}  // namespace

// States without effect are left at the key's starting values, such as the material sources while
// lighting is off, so that they do not split keys. A shaderStages above 0 stands for a pixel
// shader and gives the number of stages whose co-ordinates are made; with 0 the stage states
// decide how many there are.
FixedFunctionKey MakeKey(const DeviceState& state, const VertexLayout& layout, const uint8_t textureKinds[8],
                         D3DPRIMITIVETYPE type, uint32_t shaderStages) {
    const auto& rs = state.renderStates;
    FixedFunctionKey key;
    key.pretransformed = layout.pretransformed;
    key.hasNormal = layout.normal.Present();
    key.hasDiffuse = layout.diffuse.Present();
    key.hasSpecular = layout.specular.Present();
    for (uint32_t set = 0; set < kMaxTexCoordSets; ++set) {
        // One bit for each set: sets 0 and 2 give 1 + 4 = 5.
        key.texCoordSets |= layout.texCoords[set].Present() ? uint8_t(1u << set) : 0;
    }
    // Pre-transformed vertices have no camera-space position to light, so they go unlit whatever
    // D3DRS_LIGHTING says.
    if (!layout.pretransformed && rs[D3DRS_LIGHTING]) {
        key.lighting = 1;
        key.normalizeNormals = rs[D3DRS_NORMALIZENORMALS] != 0;
        key.diffuseSource = Source(state, D3DRS_DIFFUSEMATERIALSOURCE, layout);
        key.ambientSource = Source(state, D3DRS_AMBIENTMATERIALSOURCE, layout);
        key.emissiveSource = Source(state, D3DRS_EMISSIVEMATERIALSOURCE, layout);
        for (uint32_t index : ActiveLights(state)) {
            // The count doubles as the write index; the limit in ActiveLights is what bounds it.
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
    // With the test off the key says D3DCMP_ALWAYS, for which FragmentFinish writes no test. The
    // reference value is not in the key; the shader reads it from uAlphaRef.
    key.alphaFunc = rs[D3DRS_ALPHATESTENABLE] ? uint8_t(rs[D3DRS_ALPHAFUNC]) : uint8_t(D3DCMP_ALWAYS);
    for (uint32_t stage = 0; stage < D3D9_TEXTURESTAGE_COUNT; ++stage) {
        const auto& ts = state.stageStates[stage];
        // With a pixel shader the first shaderStages stages are taken, disabled or not. Without
        // one, the first disabled colour operation ends the chain and later stages do not count:
        // MODULATE, DISABLE, ADD leaves stage 0 alone. An operation too large for a byte ends it
        // as well.
        if (shaderStages > 0 ? stage >= shaderStages
                             : ts[D3DTSS_COLOROP] == D3DTOP_DISABLE || ts[D3DTSS_COLOROP] > 0xFF) {
            break;
        }
        // The loop leaves by break and skips no stage, so entry n of the key is stage n of the
        // device.
        FixedFunctionKey::Stage& out = key.stages[key.stageCount++];
        MakeStage(ts, layout, textureKinds[stage], out);
        if (shaderStages > 0) {
            // A pixel shader takes the place of the stage operations.
            out.colourOp = out.colourArg1 = out.colourArg2 = out.colourArg0 = 0;
            out.alphaOp = out.alphaArg1 = out.alphaArg2 = out.alphaArg0 = 0;
        }
        // CoordInput reads localViewer for reflections alone, so the render state is ignored
        // unless a stage makes them.
        if (out.coordSource == FixedFunctionKey::kCameraReflection) {
            key.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
        }
    }
    if (type == D3DPT_POINTLIST) {
        key.points = 1;
        key.pointSprite = rs[D3DRS_POINTSPRITEENABLE] != 0;
        key.hasPointSize = layout.pointSize.Present();
        // Scaling by distance needs a position in camera space, which pre-transformed vertices do
        // not have.
        key.pointScale = rs[D3DRS_POINTSCALEENABLE] != 0 && !layout.pretransformed;
    }
    return key;
}

// Gathers the capability bits of the operations that Operation can write. D3DTOP_DISABLE is among
// them without a case there, since the default passes the current colour on. An operation added
// there but not here is refused by ValidateStages.
DWORD GeneratedTextureOps() {
    DWORD caps = 0;
    for (DWORD op : {D3DTOP_DISABLE, D3DTOP_SELECTARG1, D3DTOP_SELECTARG2, D3DTOP_MODULATE, D3DTOP_MODULATE2X,
                     D3DTOP_ADD, D3DTOP_BLENDTEXTUREALPHA, D3DTOP_MULTIPLYADD}) {
        caps |= TextureOpCap(op);
    }
    return caps;
}

// Walks the stages as MakeKey does without a pixel shader, up to the first disabled colour
// operation. In each stage before it, the colour and the alpha operation must both be in the
// generated set and in opCaps; one miss fails the whole state.
HRESULT ValidateStages(const DeviceState& state, DWORD opCaps) {
    const DWORD drawn = GeneratedTextureOps() & opCaps;
    for (const auto& ts : state.stageStates) {
        if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) {
            break;
        }
        if (!(TextureOpCap(ts[D3DTSS_COLOROP]) & drawn) || !(TextureOpCap(ts[D3DTSS_ALPHAOP]) & drawn)) {
            return D3DERR_UNSUPPORTEDTEXTUREOP;
        }
    }
    return D3D_OK;
}

namespace {

// The trailing space lets the result stand directly before "in" or "out".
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

// Writes the block that adds one light to diffuseLight and ambientLight. The braces give it a
// scope of its own, so the next light can declare L and k again. It reads eye and N, which
// VertexSource must have declared before.
std::string LightTerm(const FixedFunctionKey& key, uint32_t i) {
    const std::string n = N(i);
    std::string out = "    {\n";
    if (key.lightTypes[i] == D3DLIGHT_DIRECTIONAL) {
        // L points from the vertex to the light and uLightDirection is used as it is, so the
        // uniform must hold the direction towards the light, in the same space as N, and not the
        // way the light shines.
        out += "        vec3 L = uLightDirection[" + n + "];\n        float k = 1.0;\n";
    } else {
        // uLightAttenuation holds the constant, linear and quadratic terms in x, y, z and the
        // range in w. With (1, 0.5, 0, 10) a light at distance 2 gives k = 1 / (1 + 1) = 0.5, and
        // one at distance 11 gives 0. The test of d and the floor of 1e-6 keep the divisions off
        // zero.
        out += "        vec3 D = uLightPosition[" + n + "] - eye.xyz;\n"
               "        float d = length(D);\n"
               "        vec3 L = d > 0.0 ? D / d : vec3(0.0);\n"
               "        vec4 a = uLightAttenuation[" + n + "];\n"
               "        float k = d <= a.w ? 1.0 / max(a.x + a.y * d + a.z * d * d, 1e-6) : 0.0;\n";
        if (key.lightTypes[i] == D3DLIGHT_SPOT) {
            // rho is the cosine of the angle off the spot's axis, s.x and s.y the cosines where
            // full light ends and darkness begins, s.z the falloff. With s = (0.9, 0.7, 1.0), a
            // rho of 0.8 gives 0.5. The division is reached only for s.y < rho <= s.x, so its
            // divisor is above 0.
            out += "        vec3 s = uLightSpot[" + n + "];\n"
                   "        float rho = dot(uLightDirection[" + n + "], L);\n"
                   "        k *= rho > s.x ? 1.0 : (rho <= s.y ? 0.0 : pow((rho - s.y) / (s.x - s.y), s.z));\n";
        }
    }
    out += "        diffuseLight += uLightDiffuse[" + n + "].rgb * k * max(dot(N, L), 0.0);\n"
           "        ambientLight += uLightAmbient[" + n + "].rgb * k;\n    }\n";
    return out;
}

// Writes an expression that is 1 without fog and 0 in full fog. uFog holds start, end and density
// in x, y, z: with start 10 and end 50, distance 20 gives 30 / 40 = 0.75. The distance is pasted
// in as text, twice for EXP2, so it should be a plain variable name.
std::string FogFactor(uint8_t mode, const char* distance) {
    const std::string d = distance;
    switch (mode) {
    case D3DFOG_LINEAR: return "clamp((uFog.y - " + d + ") / (uFog.y - uFog.x), 0.0, 1.0)";
    case D3DFOG_EXP: return "clamp(exp(-" + d + " * uFog.z), 0.0, 1.0)";
    case D3DFOG_EXP2: return "clamp(exp(-(" + d + " * uFog.z) * (" + d + " * uFog.z)), 0.0, 1.0)";
    default: return "1.0";
    }
}

// VertexSource asks this to learn whether N is needed without lighting. The camera-space position
// counts too, although it does not read N.
bool MakesCameraCoords(const FixedFunctionKey& key) {
    for (uint32_t stage = 0; stage < key.stageCount; ++stage) {
        if (key.stages[stage].coordSource != FixedFunctionKey::kFromSet) {
            return true;
        }
    }
    return false;
}

// The co-ordinates a stage's matrix takes, padded as the device pads them:
// one component (u, 1, 0, 0), two (u, v, 1, 0), three (u, v, w, 1); made ones (x, y, z, 1).
std::string CoordInput(const FixedFunctionKey& key, const FixedFunctionKey::Stage& stage) {
    switch (stage.coordSource) {
    case FixedFunctionKey::kCameraNormal: return "vec4(N, 1.0)";
    case FixedFunctionKey::kCameraPosition: return "vec4(eye.xyz, 1.0)";
    // The length test keeps normalize off a zero vector, for which GLSL defines no result.
    case FixedFunctionKey::kCameraReflection:
        // From the eye to the vertex, or straight ahead for a viewer far away.
        return key.localViewer
                   ? "vec4(reflect(length(eye.xyz) > 0.0 ? normalize(eye.xyz) : vec3(0.0, 0.0, 1.0), N), 1.0)"
                   : "vec4(reflect(vec3(0.0, 0.0, 1.0), N), 1.0)";
    default: break;
    }
    const uint32_t set = stage.texCoordSet;
    // The range is tested before the shift, as the stored set number can be as high as 255.
    if (set >= kMaxTexCoordSets || !(key.texCoordSets & (1u << set))) {
        return "vec4(0.0, 0.0, 0.0, 1.0)";
    }
    const std::string a = "aTex" + N(set);
    // Without a matrix the set goes on unpadded; OpenGL itself fills components the vertices lack
    // with 0, 0 and 1 for y, z and w.
    if (!stage.transformCount) {
        return a;
    }
    // For two components the 1 stands third, so the third row of the device's row-vector matrix
    // moves the co-ordinates.
    switch (stage.setComponents) {
    case 1: return "vec4(" + a + ".x, 1.0, 0.0, 0.0)";
    case 2: return "vec4(" + a + ".xy, 1.0, 0.0)";
    case 3: return "vec4(" + a + ".xyz, 1.0)";
    default: return a;
    }
}

// The statement that sets a stage's co-ordinates: the input, or the input
// times the stage's matrix with the components past the count zero.
std::string StageCoords(const FixedFunctionKey& key, uint32_t stage) {
    const FixedFunctionKey::Stage& st = key.stages[stage];
    const std::string out = "    vTex" + N(stage) + " = ";
    const std::string input = CoordInput(key, st);
    if (!st.transformCount) {
        return out + input + ";\n";
    }
    // Indexed by the count: 0 has returned above and MakeStage allows no more than 4. A count of 2
    // keeps t.xy and writes zeros for the rest.
    static const char* const kKept[] = {"", "vec4(t.x, 0.0, 0.0, 0.0)", "vec4(t.xy, 0.0, 0.0)", "vec4(t.xyz, 0.0)",
                                        "t"};
    return "    {\n        vec4 t = uTextureMatrix" + N(stage) + " * " + input + ";\n    " + out +
           kKept[st.transformCount] + ";\n    }\n";
}

}  // namespace

// Writes the shader from top to bottom: inputs, uniforms, outputs, then main. The order inside
// main counts, since the position step declares eye and the normal step N, and the lighting, fog,
// co-ordinate and point-size text after them reads those names.
std::string VertexSource(const FixedFunctionKey& key) {
    std::string s = "#version 450 core\nlayout(location = 0) in vec4 aPosition;\n";
    if (key.hasNormal) {
        s += "layout(location = 1) in vec3 aNormal;\n";
    }
    // A colour the vertices lack becomes a constant of the same name, white for diffuse and zero
    // for specular, so the text below can use either name without asking.
    s += key.hasDiffuse ? "layout(location = 2) in vec4 aDiffuse;\n" : "const vec4 aDiffuse = vec4(1.0);\n";
    s += key.hasSpecular ? "layout(location = 3) in vec4 aSpecular;\n" : "const vec4 aSpecular = vec4(0.0);\n";
    for (uint32_t set = 0; set < kMaxTexCoordSets; ++set) {
        if (key.texCoordSets & (1u << set)) {
            // Locations are fixed and not packed: set 2 is at location 6 whether or not set 1 is
            // there. The code that binds the vertex attributes must use the same numbers.
            s += std::string("layout(location = ") + N(4 + set) + ") in vec4 aTex" + N(set) + ";\n";
        }
    }
    if (key.points && key.hasPointSize) {
        s += "layout(location = 12) in float aPointSize;\n";
    }
    s += "uniform mat4 uWorldView;\nuniform mat4 uProjection;\nuniform mat3 uNormalMatrix;\n"
         "uniform vec4 uPixel;\nuniform vec4 uFog;\n";
    for (uint32_t stage = 0; stage < key.stageCount; ++stage) {
        // The same test as in StageCoords, so a matrix is declared just for the stages that
        // multiply by one.
        if (key.stages[stage].transformCount) {
            s += "uniform mat4 uTextureMatrix" + N(stage) + ";\n";
        }
    }
    if (key.points) {
        // Size, smallest, largest, viewport height; scale terms A, B, C.
        s += "uniform vec4 uPointSize;\nuniform vec3 uPointScale;\n";
    }
    if (key.lighting) {
        s += "uniform vec4 uMaterialDiffuse;\nuniform vec4 uMaterialAmbient;\nuniform vec4 uMaterialEmissive;\n"
             "uniform vec4 uAmbient;\n";
        // GLSL has no arrays of size 0, so a lit draw without lights declares none; its colour is
        // then the emissive part plus the ambient part.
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
    // aPosition.w holds 1 / w here, so its reciprocal is taken, with 0 read as w = 1. On a target
    // 640 pixels wide, x = 319.5 gives 320 / 640 * 2 - 1 = 0, the middle. Multiplying by w cancels
    // the divide that OpenGL does later, while w still gives perspective-correct interpolation.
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
    if (key.lighting || (!key.pretransformed && MakesCameraCoords(key))) {
        // With a zero N a light's diffuse part comes to nothing, but its ambient part still
        // counts.
        s += key.hasNormal ? "    vec3 N = uNormalMatrix * aNormal;\n" : "    vec3 N = vec3(0.0);\n";
        if (key.normalizeNormals) {
            s += "    N = dot(N, N) > 0.0 ? normalize(N) : N;\n";
        }
    }
    if (key.lighting) {
        s += "    vec3 diffuseLight = vec3(0.0);\n    vec3 ambientLight = vec3(0.0);\n";
        for (uint32_t i = 0; i < key.lightCount; ++i) {
            s += LightTerm(key, i);
        }
        // Each source becomes the name of a vertex colour or of a material uniform. The alpha
        // below comes from the diffuse source alone, so lights do not change how transparent a
        // vertex is.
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
    // MakeKey sets at most one of vertexFog and tableFog. Under table fog vFog stays 1.0, and
    // FragmentFinish works the fog out from vDepth.
    if (key.vertexFog != D3DFOG_NONE) {
        if (key.pretransformed) {
            s += key.hasSpecular ? "    vFog = aSpecular.a;\n" : "    vFog = 1.0;\n";
        } else {
            // Range fog takes the true distance: a vertex at eye (3, 0, 4) is 5 away, against a
            // depth of 4.
            s += std::string("    float fogDistance = ") + (key.rangeFog ? "length(eye.xyz)" : "abs(eye.z)") + ";\n";
            s += "    vFog = " + FogFactor(key.vertexFog, "fogDistance") + ";\n";
        }
    } else {
        s += "    vFog = 1.0;\n";
    }
    for (uint32_t stage = 0; stage < key.stageCount; ++stage) {
        s += StageCoords(key, stage);
    }
    if (key.points) {
        s += key.hasPointSize ? "    float size = aPointSize;\n" : "    float size = uPointSize.x;\n";
        // With size 2, a viewport 600 high and terms (0, 0, 1), a point at distance 100 comes to 2
        // * 600 * 0.01 = 12 pixels. The limits are applied afterwards, so they hold for the scaled
        // size.
        if (key.pointScale) {
            // The device's rule: height x size x sqrt(1 / (A + B d + C d^2)), d the distance from the eye.
            s += "    float d = length(eye.xyz);\n"
                 "    float falloff = uPointScale.x + uPointScale.y * d + uPointScale.z * d * d;\n"
                 "    size *= uPointSize.w * inversesqrt(max(falloff, 1e-20));\n";
        }
        s += "    gl_PointSize = clamp(size, uPointSize.y, uPointSize.z);\n";
    }
    s += "}\n";
    return s;
}

namespace {

// The low bits choose the value and two flags change it, alpha replication before the complement:
// the texture of stage 1 with both flags gives (vec4(1.0) - vec4(t1.a)). The outer brackets let
// Operation paste the text into a product.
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
std::string Operation(uint8_t op, const uint8_t args[3], uint32_t stage, bool textured) {
    // This operation reads the texture's alpha whatever its arguments name.
    bool readsMissing = !textured && op == D3DTOP_BLENDTEXTUREALPHA;
    for (int i = 0; i < 3; ++i) {
        const bool texture = (args[i] & D3DTA_SELECTMASK) == D3DTA_TEXTURE;
        // An argument that names the texture matters only if the operation reads it:
        // D3DTOP_SELECTARG2 with the texture as argument 1 still returns argument 2. This also
        // keeps the name of an undeclared t out of the shader.
        readsMissing = readsMissing || (!textured && texture && ReadsArgument(op, i));
    }
    if (readsMissing) {
        return "current";
    }
    const std::string a0 = Argument(args[0], stage), a1 = Argument(args[1], stage), a2 = Argument(args[2], stage);
    switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return a1 + " * " + a2;
    case D3DTOP_MODULATE2X: return a1 + " * " + a2 + " * 2.0";
    case D3DTOP_ADD: return a1 + " + " + a2;
    case D3DTOP_MULTIPLYADD: return a0 + " + " + a1 + " * " + a2;
    // mix weighs its second value by the alpha, so at a texture alpha of 0.25 the result is a
    // quarter argument 1 and three quarters argument 2.
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", t" + N(stage) + ".a)";
    default: return "current";
    }
}

// Null means that no comparison is written. FragmentFinish deals with D3DCMP_NEVER before it asks,
// so null is left for D3DCMP_ALWAYS and unknown values.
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

std::string FragmentOutputs() {
    return "uniform int uAlphaRef;\nuniform vec4 uFog;\nuniform vec4 uFogColour;\nout vec4 fragColour;\n";
}

}  // namespace

// Ends the main that the caller opened, closing brace included. It needs a vec4 named current in
// scope and the declarations from FragmentInputs. The alpha test comes before the fog, which
// changes rgb and leaves alpha alone.
std::string FragmentFinish(const FixedFunctionKey& key) {
    std::string s;
    if (key.alphaFunc == D3DCMP_NEVER) {
        s += "    discard;\n";
    } else if (const char* op = CompareOperator(key.alphaFunc)) {
        // Alpha is rounded to a whole number from 0 to 255 so that it compares exactly with the
        // integer reference: 0.5 becomes int(127.5 + 0.5) = 128 and passes GREATEREQUAL against
        // 128.
        s += std::string("    if (!(int(current.a * 255.0 + 0.5) ") + op + " uAlphaRef)) discard;\n";
    }
    if (key.vertexFog != D3DFOG_NONE) {
        s += "    current.rgb = mix(uFogColour.rgb, current.rgb, vFog);\n";
    } else if (key.tableFog != D3DFOG_NONE) {
        s += "    float fogDistance = abs(vDepth);\n";
        s += "    current.rgb = mix(uFogColour.rgb, current.rgb, " + FogFactor(key.tableFog, "fogDistance") + ");\n";
    }
    s += "    fragColour = current;\n}\n";
    return s;
}

// Writes everything a fragment shader declares before main, except uTextureFactor, which
// FragmentSource adds itself. A stage without a texture gets no sampler, so text for such a stage
// must not name one.
std::string FragmentInputs(const FixedFunctionKey& key) {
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
    return s + FragmentOutputs();
}

// Writes the stages as a chain over current, which starts as the diffuse colour: each stage
// samples its texture, if it has one, and replaces current for the next. FragmentFinish must come
// last, as it closes main.
std::string FragmentSource(const FixedFunctionKey& key) {
    std::string s = FragmentInputs(key);
    s += "uniform vec4 uTextureFactor;\nvoid main() {\n"
         "    vec4 diffuse = vDiffuse;\n    vec4 specular = vSpecular;\n"
         "    vec4 current = diffuse;\n    vec4 temp = vec4(0.0);\n";
    for (uint32_t stage = 0; stage < key.stageCount; ++stage) {
        const FixedFunctionKey::Stage& st = key.stages[stage];
        const bool textured = st.texture != FixedFunctionKey::kNoTexture;
        const std::string n = N(stage);
        if (textured) {
            // A sprite spreads (0, 0) to (1, 1) from its top-left corner over every stage.
            const std::string coords = key.pointSprite ? "vec4(gl_PointCoord, 0.0, 1.0)" : "vTex" + n;
            s += "    vec4 t" + n + " = texture(uTexture" + n + ", " + coords +
                 (st.texture == FixedFunctionKey::kCubeTexture ? ".xyz" : ".xy") + ");\n";
        }
        const uint8_t colourArgs[3] = {st.colourArg0, st.colourArg1, st.colourArg2};
        const uint8_t alphaArgs[3] = {st.alphaArg0, st.alphaArg1, st.alphaArg2};
        const std::string colour = Operation(st.colourOp, colourArgs, stage, textured);
        const std::string alpha = st.alphaOp == D3DTOP_DISABLE ? std::string("current")
                                                               : Operation(st.alphaOp, alphaArgs, stage, textured);
        // Colour and alpha go into one assignment, so both expressions read current as the stage
        // before left it. Clamping at each stage matters: MODULATE2X of 0.8 and 0.9 gives 1.44,
        // and the next stage sees 1.0.
        s += "    current = clamp(vec4((" + colour + ").rgb, (" + alpha + ").a), 0.0, 1.0);\n";
    }
    // The specular colour joins after the last stage and before the fog, so fog covers highlights
    // too; alpha is left as the stages made it.
    if (key.specularEnable) {
        s += "    current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
    }
    s += FragmentFinish(key);
    return s;
}

}  // namespace D3D9
