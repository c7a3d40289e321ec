/*
 * Holds a constant table that maps a state name of the effect language to the place its value
 * goes, the kind of value it takes, the indices it allows and the constant names it accepts. The
 * constant lists come first, then four small builders that fill in target and index count, then
 * the table, which refers to the lists through spans. FindState searches the table and hands out a
 * pointer into it, which stays valid for the whole run, so an Assignment can keep it. The two
 * predicates classify such an entry by its target and number. Nothing here is written after
 * compilation.
 */
#include "platform/devices/d3dx9/EffectStates.h"

#include <array>
#include <strings.h>

namespace D3DX9 {

namespace {

using S = StateTarget;
using V = StateValue;

// The values in these lists are the Direct3D 9 enum values themselves, because an assignment's
// literal is the DWORD sent. They can't be renumbered, and lists that start at 1 have no name for
// 0.
constexpr ConstantName kBool[] = {{"FALSE", 0}, {"TRUE", 1}};
// Three choices, so ZEnable is listed as a Dword and not as a Bool.
constexpr ConstantName kZBuffer[] = {{"FALSE", 0}, {"TRUE", 1}, {"USEW", 2}};
constexpr ConstantName kFill[] = {{"POINT", 1}, {"WIREFRAME", 2}, {"SOLID", 3}};
constexpr ConstantName kShade[] = {{"FLAT", 1}, {"GOURAUD", 2}, {"PHONG", 3}};
// BLENDFACTOR and INVBLENDFACTOR scale by the colour set through the BlendFactor state.
constexpr ConstantName kBlend[] = {
    {"ZERO", 1},         {"ONE", 2},          {"SRCCOLOR", 3},     {"INVSRCCOLOR", 4},    {"SRCALPHA", 5},
    {"INVSRCALPHA", 6},  {"DESTALPHA", 7},    {"INVDESTALPHA", 8}, {"DESTCOLOR", 9},      {"INVDESTCOLOR", 10},
    {"SRCALPHASAT", 11}, {"BOTHSRCALPHA", 12}, {"BOTHINVSRCALPHA", 13}, {"BLENDFACTOR", 14}, {"INVBLENDFACTOR", 15},
};
constexpr ConstantName kBlendOp[] = {{"ADD", 1}, {"SUBTRACT", 2}, {"REVSUBTRACT", 3}, {"MIN", 4}, {"MAX", 5}};
// The name tells which winding is dropped, not which is kept: CCW removes counterclockwise faces.
constexpr ConstantName kCull[] = {{"NONE", 1}, {"CW", 2}, {"CCW", 3}};
// Shared by the depth, alpha and stencil tests. The incoming value, or the stencil reference,
// stands on the left: LESS passes when it is smaller than what it is tested against.
constexpr ConstantName kCompare[] = {{"NEVER", 1},   {"LESS", 2},     {"EQUAL", 3},        {"LESSEQUAL", 4},
                                     {"GREATER", 5}, {"NOTEQUAL", 6}, {"GREATEREQUAL", 7}, {"ALWAYS", 8}};
// INCRSAT and DECRSAT stop at the ends of the stencil range, while INCR and DECR wrap around.
constexpr ConstantName kStencilOp[] = {{"KEEP", 1},    {"ZERO", 2},   {"REPLACE", 3}, {"INCRSAT", 4},
                                       {"DECRSAT", 5}, {"INVERT", 6}, {"INCR", 7},    {"DECR", 8}};
constexpr ConstantName kFog[] = {{"NONE", 0}, {"EXP", 1}, {"EXP2", 2}, {"LINEAR", 3}};
constexpr ConstantName kMaterialSource[] = {{"MATERIAL", 0}, {"COLOR1", 1}, {"COLOR2", 2}};
// The value is not simply a weight count: 0 already means DISABLE, so 0WEIGHTS, which uses one
// matrix without weights, needs the separate value 256.
constexpr ConstantName kVertexBlend[] = {{"DISABLE", 0},  {"1WEIGHTS", 1},   {"2WEIGHTS", 2},
                                         {"3WEIGHTS", 3}, {"TWEENING", 255}, {"0WEIGHTS", 256}};
// One bit per channel, meant to be joined: RED | GREEN | BLUE gives 7, and adding ALPHA gives 15.
constexpr ConstantName kColorWrite[] = {{"RED", 1}, {"GREEN", 2}, {"BLUE", 4}, {"ALPHA", 8}};
// Two spellings of the same bits: U and COORD0 are both 1, V and COORD1 both 2, W and COORD2 both
// 4. Only the fourth coordinate, COORD3, has no letter. U | V gives 3, wrapping in two directions.
constexpr ConstantName kWrap[] = {{"U", 1},      {"V", 2},      {"W", 4},     {"COORD0", 1},
                                  {"COORD1", 2}, {"COORD2", 4}, {"COORD3", 8}};
// Used for both ColorOp and AlphaOp. Numbering starts at 1, so a zero is not the same as DISABLE.
constexpr ConstantName kTextureOp[] = {
    {"DISABLE", 1},
    {"SELECTARG1", 2},
    {"SELECTARG2", 3},
    {"MODULATE", 4},
    {"MODULATE2X", 5},
    {"MODULATE4X", 6},
    {"ADD", 7},
    {"ADDSIGNED", 8},
    {"ADDSIGNED2X", 9},
    {"SUBTRACT", 10},
    {"ADDSMOOTH", 11},
    {"BLENDDIFFUSEALPHA", 12},
    {"BLENDTEXTUREALPHA", 13},
    {"BLENDFACTORALPHA", 14},
    {"BLENDTEXTUREALPHAPM", 15},
    {"BLENDCURRENTALPHA", 16},
    {"PREMODULATE", 17},
    {"MODULATEALPHA_ADDCOLOR", 18},
    {"MODULATECOLOR_ADDALPHA", 19},
    {"MODULATEINVALPHA_ADDCOLOR", 20},
    {"MODULATEINVCOLOR_ADDALPHA", 21},
    {"BUMPENVMAP", 22},
    {"BUMPENVMAPLUMINANCE", 23},
    {"DOTPRODUCT3", 24},
    {"MULTIPLYADD", 25},
    {"LERP", 26},
};
// The values 0 to 6 select one source and exclude each other; joining two of them would name a
// third, as CURRENT | TEXTURE is 3, TFACTOR. COMPLEMENT and ALPHAREPLICATE are modifier bits added
// to a source: TEXTURE | COMPLEMENT is 0x12.
constexpr ConstantName kTextureArg[] = {{"DIFFUSE", 0}, {"CURRENT", 1},    {"TEXTURE", 2},        {"TFACTOR", 3},
                                        {"SPECULAR", 4}, {"TEMP", 5},      {"CONSTANT", 6},       {"COMPLEMENT", 0x10},
                                        {"ALPHAREPLICATE", 0x20}};
// The low 16 bits carry a texture coordinate set and the high bits the way coordinates are
// generated, so a plain integer can be joined with a name: CAMERASPACENORMAL | 1 is 0x10001.
// PASSTHRU adds nothing and leaves the set number as it is.
constexpr ConstantName kTexCoordIndex[] = {{"PASSTHRU", 0},
                                           {"CAMERASPACENORMAL", 0x10000},
                                           {"CAMERASPACEPOSITION", 0x20000},
                                           {"CAMERASPACEREFLECTIONVECTOR", 0x30000},
                                           {"SPHEREMAP", 0x40000}};
// COUNT1 to COUNT4 are plain numbers, while PROJECTED is a flag on top of them: COUNT3 | PROJECTED
// is 259.
constexpr ConstantName kTransformFlags[] = {{"DISABLE", 0}, {"COUNT1", 1}, {"COUNT2", 2},
                                            {"COUNT3", 3},  {"COUNT4", 4}, {"PROJECTED", 256}};
constexpr ConstantName kAddress[] = {{"WRAP", 1}, {"MIRROR", 2}, {"CLAMP", 3}, {"BORDER", 4}, {"MIRRORONCE", 5}};
// Serves the magnification, minification and mip filters alike. The jump from 3 to 6 follows
// Direct3D 9 and must stay.
constexpr ConstantName kFilter[] = {{"NONE", 0},        {"POINT", 1},         {"LINEAR", 2},
                                    {"ANISOTROPIC", 3}, {"PYRAMIDALQUAD", 6}, {"GAUSSIANQUAD", 7}};
constexpr ConstantName kLightTypes[] = {{"POINT", 1}, {"SPOT", 2}, {"DIRECTIONAL", 3}};
// Only part of this list is independent flags. The position names are values of one field, so a
// format takes one of them: XYZ | XYZRHW would be 0x6, which is XYZB1. TEX0 to TEX8 hold a count
// of coordinate sets from bit 8 up, so TEX1 | TEX2 would read as TEX3. A typical format, XYZ |
// NORMAL | TEX1, is 0x112.
constexpr ConstantName kFvf[] = {{"XYZ", 0x2},      {"XYZRHW", 0x4},    {"XYZB1", 0x6},    {"XYZB2", 0x8},
                                 {"XYZB3", 0xA},    {"XYZB4", 0xC},     {"XYZB5", 0xE},    {"NORMAL", 0x10},
                                 {"PSIZE", 0x20},   {"DIFFUSE", 0x40},  {"SPECULAR", 0x80}, {"TEX0", 0x000},
                                 {"TEX1", 0x100},   {"TEX2", 0x200},    {"TEX3", 0x300},   {"TEX4", 0x400},
                                 {"TEX5", 0x500},   {"TEX6", 0x600},    {"TEX7", 0x700},   {"TEX8", 0x800}};
// For states that accept no constant names, such as FogStart or Texture.
constexpr std::span<const ConstantName> kNone;

constexpr uint32_t kStages = D3D9::D3D9_TEXTURESTAGE_COUNT;
constexpr uint32_t kSamplers = D3D9::D3D9_SAMPLER_COUNT;
// Bounds the first register of an assignment, 0 to 255; how many registers follow comes from the
// entry's number or its parameter.
constexpr uint32_t kVertexShaderConstants = 256;

// Render states get index count 0, which is why Wrap0 to Wrap15 and ColorWriteEnable1 to 3 are
// entries of their own and not one indexed name.
constexpr StateInfo R(const char* name, uint32_t number, StateValue value,
                      std::span<const ConstantName> constants = kNone) {
    return {name, S::Render, value, number, 0, constants};
}
// The index of these states is the texture stage, so ColorOp[1] addresses the second stage.
constexpr StateInfo T(const char* name, uint32_t number, StateValue value,
                      std::span<const ConstantName> constants = kNone) {
    return {name, S::Stage, value, number, kStages, constants};
}
constexpr StateInfo P(const char* name, uint32_t number, StateValue value,
                      std::span<const ConstantName> constants = kNone) {
    return {name, S::Sampler, value, number, kSamplers, constants};
}
// Here the number is a LightField, not a device state number, since Direct3D 9 takes a light as
// one structure. The index picks the light, 0 to 7.
constexpr StateInfo L(const char* name, uint32_t field, StateValue value,
                      std::span<const ConstantName> constants = kNone) {
    return {name, S::Light, value, field, kEffectLightCount, constants};
}

// Order matters only between equal names, where the first entry wins, so names should stay unique
// without regard to case. Numbers follow Direct3D 9 and have gaps: Wrap7 is 135 but Wrap8 is 198.
// For an indexed transform the number is the base to which the index is added: TextureTransform[2]
// is 16 + 2 = 18, and WorldTransform[0] is 256. For vertex shader constants it is a register limit
// instead, so VertexShaderConstant4 sets at most four, while the form without a digit and the F
// form have no such limit.
constexpr StateInfo kStates[] = {
    R("ZEnable", 7, V::Dword, kZBuffer),
    R("FillMode", 8, V::Dword, kFill),
    R("ShadeMode", 9, V::Dword, kShade),
    R("ZWriteEnable", 14, V::Bool, kBool),
    R("AlphaTestEnable", 15, V::Bool, kBool),
    R("LastPixel", 16, V::Bool, kBool),
    R("SrcBlend", 19, V::Dword, kBlend),
    R("DestBlend", 20, V::Dword, kBlend),
    R("CullMode", 22, V::Dword, kCull),
    R("ZFunc", 23, V::Dword, kCompare),
    R("AlphaRef", 24, V::Dword),
    R("AlphaFunc", 25, V::Dword, kCompare),
    R("DitherEnable", 26, V::Bool, kBool),
    R("AlphaBlendEnable", 27, V::Bool, kBool),
    R("FogEnable", 28, V::Bool, kBool),
    R("SpecularEnable", 29, V::Bool, kBool),
    R("FogColor", 34, V::Color),
    R("FogTableMode", 35, V::Dword, kFog),
    R("FogStart", 36, V::Float),
    R("FogEnd", 37, V::Float),
    R("FogDensity", 38, V::Float),
    R("RangeFogEnable", 48, V::Bool, kBool),
    R("StencilEnable", 52, V::Bool, kBool),
    R("StencilFail", 53, V::Dword, kStencilOp),
    R("StencilZFail", 54, V::Dword, kStencilOp),
    R("StencilPass", 55, V::Dword, kStencilOp),
    R("StencilFunc", 56, V::Dword, kCompare),
    R("StencilRef", 57, V::Dword),
    R("StencilMask", 58, V::Dword),
    R("StencilWriteMask", 59, V::Dword),
    R("TextureFactor", 60, V::Color),
    R("Wrap0", 128, V::Dword, kWrap),
    R("Wrap1", 129, V::Dword, kWrap),
    R("Wrap2", 130, V::Dword, kWrap),
    R("Wrap3", 131, V::Dword, kWrap),
    R("Wrap4", 132, V::Dword, kWrap),
    R("Wrap5", 133, V::Dword, kWrap),
    R("Wrap6", 134, V::Dword, kWrap),
    R("Wrap7", 135, V::Dword, kWrap),
    R("Clipping", 136, V::Bool, kBool),
    R("Lighting", 137, V::Bool, kBool),
    R("Ambient", 139, V::Color),
    R("FogVertexMode", 140, V::Dword, kFog),
    R("ColorVertex", 141, V::Bool, kBool),
    R("LocalViewer", 142, V::Bool, kBool),
    R("NormalizeNormals", 143, V::Bool, kBool),
    R("DiffuseMaterialSource", 145, V::Dword, kMaterialSource),
    R("SpecularMaterialSource", 146, V::Dword, kMaterialSource),
    R("AmbientMaterialSource", 147, V::Dword, kMaterialSource),
    R("EmissiveMaterialSource", 148, V::Dword, kMaterialSource),
    R("VertexBlend", 151, V::Dword, kVertexBlend),
    R("ClipPlaneEnable", 152, V::Dword),
    R("PointSize", 154, V::Float),
    R("PointSize_Min", 155, V::Float),
    R("PointSpriteEnable", 156, V::Bool, kBool),
    R("PointScaleEnable", 157, V::Bool, kBool),
    R("PointScale_A", 158, V::Float),
    R("PointScale_B", 159, V::Float),
    R("PointScale_C", 160, V::Float),
    R("MultiSampleAntialias", 161, V::Bool, kBool),
    R("MultiSampleMask", 162, V::Dword),
    R("PatchEdgeStyle", 163, V::Dword),
    R("PointSize_Max", 166, V::Float),
    R("IndexedVertexBlendEnable", 167, V::Bool, kBool),
    R("ColorWriteEnable", 168, V::Dword, kColorWrite),
    R("TweenFactor", 170, V::Float),
    R("BlendOp", 171, V::Dword, kBlendOp),
    R("PositionDegree", 172, V::Dword),
    R("NormalDegree", 173, V::Dword),
    R("ScissorTestEnable", 174, V::Bool, kBool),
    R("SlopeScaleDepthBias", 175, V::Float),
    R("AntialiasedLineEnable", 176, V::Bool, kBool),
    R("MinTessellationLevel", 178, V::Float),
    R("MaxTessellationLevel", 179, V::Float),
    R("AdaptiveTess_X", 180, V::Float),
    R("AdaptiveTess_Y", 181, V::Float),
    R("AdaptiveTess_Z", 182, V::Float),
    R("AdaptiveTess_W", 183, V::Float),
    R("EnableAdaptiveTessellation", 184, V::Bool, kBool),
    R("TwoSidedStencilMode", 185, V::Bool, kBool),
    R("CCW_StencilFail", 186, V::Dword, kStencilOp),
    R("CCW_StencilZFail", 187, V::Dword, kStencilOp),
    R("CCW_StencilPass", 188, V::Dword, kStencilOp),
    R("CCW_StencilFunc", 189, V::Dword, kCompare),
    R("ColorWriteEnable1", 190, V::Dword, kColorWrite),
    R("ColorWriteEnable2", 191, V::Dword, kColorWrite),
    R("ColorWriteEnable3", 192, V::Dword, kColorWrite),
    R("BlendFactor", 193, V::Color),
    R("SRGBWriteEnable", 194, V::Bool, kBool),
    R("DepthBias", 195, V::Float),
    R("Wrap8", 198, V::Dword, kWrap),
    R("Wrap9", 199, V::Dword, kWrap),
    R("Wrap10", 200, V::Dword, kWrap),
    R("Wrap11", 201, V::Dword, kWrap),
    R("Wrap12", 202, V::Dword, kWrap),
    R("Wrap13", 203, V::Dword, kWrap),
    R("Wrap14", 204, V::Dword, kWrap),
    R("Wrap15", 205, V::Dword, kWrap),
    R("SeparateAlphaBlendEnable", 206, V::Bool, kBool),
    R("SrcBlendAlpha", 207, V::Dword, kBlend),
    R("DestBlendAlpha", 208, V::Dword, kBlend),
    R("BlendOpAlpha", 209, V::Dword, kBlendOp),

    T("ColorOp", 1, V::Dword, kTextureOp),
    T("ColorArg1", 2, V::Dword, kTextureArg),
    T("ColorArg2", 3, V::Dword, kTextureArg),
    T("AlphaOp", 4, V::Dword, kTextureOp),
    T("AlphaArg1", 5, V::Dword, kTextureArg),
    T("AlphaArg2", 6, V::Dword, kTextureArg),
    T("BumpEnvMat00", 7, V::Float),
    T("BumpEnvMat01", 8, V::Float),
    T("BumpEnvMat10", 9, V::Float),
    T("BumpEnvMat11", 10, V::Float),
    T("TexCoordIndex", 11, V::Dword, kTexCoordIndex),
    T("BumpEnvLScale", 22, V::Float),
    T("BumpEnvLOffset", 23, V::Float),
    T("TextureTransformFlags", 24, V::Dword, kTransformFlags),
    T("ColorArg0", 26, V::Dword, kTextureArg),
    T("AlphaArg0", 27, V::Dword, kTextureArg),
    T("ResultArg", 28, V::Dword, kTextureArg),
    T("Constant", 32, V::Color),

    P("AddressU", 1, V::Dword, kAddress),
    P("AddressV", 2, V::Dword, kAddress),
    P("AddressW", 3, V::Dword, kAddress),
    P("BorderColor", 4, V::Color),
    P("MagFilter", 5, V::Dword, kFilter),
    P("MinFilter", 6, V::Dword, kFilter),
    P("MipFilter", 7, V::Dword, kFilter),
    P("MipMapLodBias", 8, V::Float),
    P("MaxMipLevel", 9, V::Dword),
    P("MaxAnisotropy", 10, V::Dword),
    P("SRGBTexture", 11, V::Bool, kBool),
    P("ElementIndex", 12, V::Dword),
    P("DMapOffset", 13, V::Dword),

    {"Texture", S::Texture, V::Texture, 0, kSamplers, kNone},
    {"WorldTransform", S::Transform, V::Matrix, 256, 256, kNone},
    {"ViewTransform", S::Transform, V::Matrix, 2, 0, kNone},
    {"ProjectionTransform", S::Transform, V::Matrix, 3, 0, kNone},
    {"TextureTransform", S::Transform, V::Matrix, 16, kStages, kNone},

    {"MaterialDiffuse", S::Material, V::Vector, kMaterialDiffuse, 0, kNone},
    {"MaterialAmbient", S::Material, V::Vector, kMaterialAmbient, 0, kNone},
    {"MaterialSpecular", S::Material, V::Vector, kMaterialSpecular, 0, kNone},
    {"MaterialEmissive", S::Material, V::Vector, kMaterialEmissive, 0, kNone},
    {"MaterialPower", S::Material, V::Float, kMaterialPower, 0, kNone},

    L("LightType", kLightType, V::Dword, kLightTypes),
    L("LightDiffuse", kLightDiffuse, V::Vector),
    L("LightSpecular", kLightSpecular, V::Vector),
    L("LightAmbient", kLightAmbient, V::Vector),
    L("LightPosition", kLightPosition, V::Vector),
    L("LightDirection", kLightDirection, V::Vector),
    L("LightRange", kLightRange, V::Float),
    L("LightFalloff", kLightFalloff, V::Float),
    L("LightAttenuation0", kLightAttenuation0, V::Float),
    L("LightAttenuation1", kLightAttenuation1, V::Float),
    L("LightAttenuation2", kLightAttenuation2, V::Float),
    L("LightTheta", kLightTheta, V::Float),
    L("LightPhi", kLightPhi, V::Float),
    {"LightEnable", S::LightEnable, V::Bool, 0, kEffectLightCount, kBool},

    {"FVF", S::FVF, V::Dword, 0, 0, kFvf},
    {"VertexShader", S::VertexShader, V::Shader, 0, 0, kNone},
    {"PixelShader", S::PixelShader, V::Shader, 0, 0, kNone},
    {"VertexShaderConstant", S::VertexShaderConstant, V::Constants, 0, kVertexShaderConstants, kNone},
    {"VertexShaderConstantF", S::VertexShaderConstant, V::Constants, 0, kVertexShaderConstants, kNone},
    {"VertexShaderConstant1", S::VertexShaderConstant, V::Constants, 1, kVertexShaderConstants, kNone},
    {"VertexShaderConstant2", S::VertexShaderConstant, V::Constants, 2, kVertexShaderConstants, kNone},
    {"VertexShaderConstant3", S::VertexShaderConstant, V::Constants, 3, kVertexShaderConstants, kNone},
    {"VertexShaderConstant4", S::VertexShaderConstant, V::Constants, 4, kVertexShaderConstants, kNone},
};

}  // namespace

// A linear scan that returns the first match. The pointer refers to the static table, so callers
// neither free it nor copy the entry.
const StateInfo* FindState(std::string_view name) {
    for (const StateInfo& state : kStates) {
        // Comparing lengths first rules out prefixes: without it "Fog" would match FogEnable, and
        // an empty name would match the first entry. It also lets the view lack a terminating
        // zero, because strncasecmp then reads no more than name.size() characters from it.
        if (name.size() == std::char_traits<char>::length(state.name) &&
            strncasecmp(state.name, name.data(), name.size()) == 0)
            return &state;
    }
    return nullptr;
}

bool IsStageOperation(const StateInfo& state) {
    // The target must be tested as well, because numbers repeat between targets: 1 is ColorOp for
    // a stage but AddressU for a sampler, and 4 is AlphaOp or BorderColor.
    return state.target == S::Stage && (state.number == D3D9::D3DTSS_COLOROP || state.number == D3D9::D3DTSS_ALPHAOP);
}

bool IsStageArgument(const StateInfo& state) {
    // Same reason as for operations: sampler state 2 is AddressV, not ColorArg1.
    if (state.target != S::Stage)
        return false;
    // The argument numbers are scattered (2, 3, 5, 6, 26, 27, 28) with AlphaOp at 4 between them,
    // so a range test would not do.
    switch (state.number) {
    case D3D9::D3DTSS_COLORARG0:
    case D3D9::D3DTSS_COLORARG1:
    case D3D9::D3DTSS_COLORARG2:
    case D3D9::D3DTSS_ALPHAARG0:
    case D3D9::D3DTSS_ALPHAARG1:
    case D3D9::D3DTSS_ALPHAARG2:
    // ResultArg names where a stage writes rather than what it reads, yet it takes its constants
    // from the same list as the arguments and so counts as one.
    case D3D9::D3DTSS_RESULTARG:
        return true;
    // Other stage states end here, among them the operations, TexCoordIndex and the bump mapping
    // values.
    default:
        return false;
    }
}

}  // namespace D3DX9
