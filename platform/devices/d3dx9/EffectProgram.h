#pragma once

#include "platform/devices/d3dx9/EffectStates.h"

#include <cstdint>
#include <string>
#include <vector>

// A compiled effect as plain data: what the compiler reads from the text and
// an effect object is built from.
namespace D3DX9 {

enum class ValueType : uint8_t { Bool, Int, Float, String, Texture };

// The type of a parameter: rows x columns components (1 x 1 for scalars,
// strings and textures), times `elements` for an array (0: not an array).
struct ValueShape {
    ValueType type = ValueType::Float;
    uint8_t rows = 1;
    uint8_t columns = 1;
    uint32_t elements = 0;

    uint32_t ElementComponents() const { return uint32_t(rows) * columns; }
    uint32_t Components() const { return ElementComponents() * (elements ? elements : 1); }
    bool IsNumeric() const { return type == ValueType::Bool || type == ValueType::Int || type == ValueType::Float; }
    bool operator==(const ValueShape&) const = default;
};

// A parameter or an annotation (annotations have no semantic and no annotations).
struct EffectParameter {
    std::string name;
    std::string semantic;  // empty: none
    ValueShape shape;
    bool shared = false;
    std::vector<EffectParameter> annotations;
    // Numbers as 4-byte components: bool 0 or 1, int, float bits.
    std::vector<uint32_t> initial;
    std::string text;
};

// One `State[index] = value;` of a pass.
struct Assignment {
    const StateInfo* state = nullptr;
    uint32_t index = 0;
    // The value when no parameter is named: the DWORD sent, a Float state's
    // float bits, 0 for NULL; for VertexShader 1 + the index of the shader in
    // EffectProgram::vertexShaders.
    uint32_t literal = 0;
    // The parameter whose value is sent, or -1.
    int32_t parameter = -1;
    uint32_t line = 0;
};

struct EffectPass {
    std::string name;  // empty: none
    std::vector<EffectParameter> annotations;
    std::vector<Assignment> assignments;
};

struct EffectTechnique {
    std::string name;  // empty: none
    std::vector<EffectParameter> annotations;
    std::vector<EffectPass> passes;
};

struct EffectProgram {
    std::vector<EffectParameter> parameters;
    std::vector<EffectTechnique> techniques;
    // The token streams of the vertex shaders the passes name, each once.
    std::vector<std::vector<uint32_t>> vertexShaders;
};

}  // namespace D3DX9
