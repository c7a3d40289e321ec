#pragma once

#include "platform/devices/d3d9/Types.h"

#include <cstdint>
#include <span>
#include <string_view>

// The states an effect pass may assign, under their effect-language names
// (compared without regard to case), with the value each takes and the
// constant names it accepts.
namespace D3DX9 {

// Where an assignment goes.
enum class StateTarget : uint8_t {
    Render,
    Stage,
    Sampler,
    Texture,
    Transform,
    Material,
    Light,
    LightEnable,
    FVF,
    VertexShader,
    PixelShader,
    VertexShaderConstant,
};

// What an assignment's value must be.
enum class StateValue : uint8_t {
    Dword,    // an integer or constant names joined by '|'; an int or bool parameter
    Bool,     // TRUE, FALSE or an integer; a bool or int parameter
    Float,    // a number; a float or int parameter (sent as the float's bits to render states)
    Color,    // a packed colour number; an int, float3 or float4 parameter
    Matrix,   // a float4x4 parameter
    Texture,  // NULL or a texture parameter
    Vector,   // a float3 or float4 parameter
    Shader,     // NULL, an asm block or a vertexshader variable (vertex shaders only)
    Constants,  // a float parameter of any shape, as vertex-shader constant registers
};

enum MaterialField : uint32_t {
    kMaterialDiffuse,
    kMaterialAmbient,
    kMaterialSpecular,
    kMaterialEmissive,
    kMaterialPower,
};
enum LightField : uint32_t {
    kLightType,
    kLightDiffuse,
    kLightSpecular,
    kLightAmbient,
    kLightPosition,
    kLightDirection,
    kLightRange,
    kLightFalloff,
    kLightAttenuation0,
    kLightAttenuation1,
    kLightAttenuation2,
    kLightTheta,
    kLightPhi,
};

constexpr uint32_t kEffectLightCount = 8;

struct ConstantName {
    const char* name;
    D3D9::DWORD value;
};

struct StateInfo {
    const char* name;
    StateTarget target;
    StateValue value;
    // The render-state, stage-state or sampler-state number, the first
    // transform, the material or light field, or the most registers a
    // constant state sets (0: as many as its parameter fills).
    uint32_t number;
    // Indices 0 to indexCount - 1 are valid ("ColorOp[3]"); 0 for a state
    // without index. A missing index means 0.
    uint32_t indexCount;
    std::span<const ConstantName> constants;
};

// Null for a name that is no state.
const StateInfo* FindState(std::string_view name);
// The stage operations and arguments, for validation.
bool IsStageOperation(const StateInfo& state);
bool IsStageArgument(const StateInfo& state);

}  // namespace D3DX9
