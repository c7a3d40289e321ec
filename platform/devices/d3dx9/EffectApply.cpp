// Sending a pass's assignments: to the state manager when the effect has
// one, else to the device; and the states Begin saves for End.
#include "platform/devices/d3dx9/EffectObject.h"

#include "platform/devices/d3dx9/EffectCompiler.h"

#include <bit>

namespace D3DX9 {

using namespace D3D9;

namespace {

// Clamped to [0, 1]; not-a-number gives 0.
float Channel(uint32_t bits) {
    const float c = std::bit_cast<float>(bits);
    // Comparisons with not-a-number are false, so the outer test sends it to 0. PackedColour
    // relies on the range, since its cast to an integer needs a value that fits.
    return c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f;
}

// A float3 or float4 as a packed colour (alpha 1 for float3).
uint32_t PackedColour(const std::vector<uint32_t>& bits) {
    // Needs at least three components. Fits lets only float3 and float4 vectors through to a
    // colour state.
    const float a = bits.size() > 3 ? Channel(bits[3]) : 1.0f;
    // Adding 0.5 rounds to the nearest step: 0.5 becomes 127.5, then 128.
    auto byte = [](float c) { return uint32_t(c * 255.0f + 0.5f); };
    return D3DCOLOR_ARGB(byte(a), byte(Channel(bits[0])), byte(Channel(bits[1])), byte(Channel(bits[2])));
}

D3DCOLORVALUE ColourOf(const ParameterValue& value) {
    // Components the value lacks read as 0, and nothing is clamped, unlike in PackedColour.
    const auto f = [&](size_t i) { return i < value.bits.size() ? std::bit_cast<float>(value.bits[i]) : 0.0f; };
    return {f(0), f(1), f(2), f(3)};
}

D3DVECTOR VectorOf(const ParameterValue& value) {
    const D3DCOLORVALUE c = ColourOf(value);
    return {c.r, c.g, c.b};
}

// A float parameter as constant registers: a float4x4 element as its four
// columns, any other element as one register padded with zeros.
std::vector<float> RegistersOf(const ParameterValue& value) {
    const ValueShape& shape = value.shape;
    // An element count of 0 marks a plain value, which is handled as an array of one.
    const uint32_t elements = shape.elements ? shape.elements : 1;
    const uint32_t each = shape.ElementComponents();
    const bool matrix = shape.rows == 4 && shape.columns == 4;
    std::vector<float> out;
    out.reserve(size_t(elements) * (matrix ? 16 : 4));
    for (uint32_t e = 0; e < elements; ++e) {
        const uint32_t* bits = value.bits.data() + size_t(e) * each;
        if (matrix) {
            // Columns form the outer loop, so the stored rows come out transposed: register 1
            // receives components 1, 5, 9 and 13.
            for (uint32_t column = 0; column < 4; ++column)
                for (uint32_t row = 0; row < 4; ++row)
                    out.push_back(std::bit_cast<float>(bits[row * 4 + column]));
            continue;
        }
        // A float2 (x, y) fills its register as x, y, 0, 0.
        for (uint32_t i = 0; i < 4; ++i)
            out.push_back(i < each ? std::bit_cast<float>(bits[i]) : 0.0f);
    }
    return out;
}

// Copies row by row without transposing, unlike RegistersOf. Sixteen components must be present,
// which Fits ensures by accepting only a single float4x4 for a matrix state.
D3DMATRIX MatrixOf(const ParameterValue& value) {
    D3DMATRIX matrix;
    for (int i = 0; i < 16; ++i)
        matrix.m[i / 4][i % 4] = std::bit_cast<float>(value.bits[size_t(i)]);
    return matrix;
}

// Where assignments go.
class Sink {
public:
    Sink(ID3DXEffectStateManager* manager, IDirect3DDevice9& device) : m_manager(manager), m_device(device) {}

    HRESULT RenderState(uint32_t state, DWORD value) {
        const auto type = D3DRENDERSTATETYPE(state);
        return m_manager ? m_manager->SetRenderState(type, value) : m_device.SetRenderState(type, value);
    }
    HRESULT StageState(uint32_t stage, uint32_t state, DWORD value) {
        const auto type = D3DTEXTURESTAGESTATETYPE(state);
        return m_manager ? m_manager->SetTextureStageState(stage, type, value)
                         : m_device.SetTextureStageState(stage, type, value);
    }
    HRESULT SamplerState(uint32_t sampler, uint32_t state, DWORD value) {
        const auto type = D3DSAMPLERSTATETYPE(state);
        return m_manager ? m_manager->SetSamplerState(sampler, type, value)
                         : m_device.SetSamplerState(sampler, type, value);
    }
    HRESULT Texture(uint32_t stage, IDirect3DBaseTexture9* texture) {
        return m_manager ? m_manager->SetTexture(stage, texture) : m_device.SetTexture(stage, texture);
    }
    HRESULT Transform(uint32_t state, const D3DMATRIX& matrix) {
        const auto type = D3DTRANSFORMSTATETYPE(state);
        return m_manager ? m_manager->SetTransform(type, &matrix) : m_device.SetTransform(type, &matrix);
    }
    HRESULT Material(const D3DMATERIAL9& material) {
        return m_manager ? m_manager->SetMaterial(&material) : m_device.SetMaterial(&material);
    }
    HRESULT Light(uint32_t index, const D3DLIGHT9& light) {
        return m_manager ? m_manager->SetLight(index, &light) : m_device.SetLight(index, &light);
    }
    HRESULT LightEnable(uint32_t index, BOOL enable) {
        return m_manager ? m_manager->LightEnable(index, enable) : m_device.LightEnable(index, enable);
    }
    HRESULT FVF(DWORD fvf) { return m_manager ? m_manager->SetFVF(fvf) : m_device.SetFVF(fvf); }
    HRESULT VertexShader(IDirect3DVertexShader9* shader) {
        return m_manager ? m_manager->SetVertexShader(shader) : m_device.SetVertexShader(shader);
    }
    HRESULT VertexShaderConstants(UINT start, const float* data, UINT registers) {
        return m_manager ? m_manager->SetVertexShaderConstantF(start, data, registers)
                         : m_device.SetVertexShaderConstantF(start, data, registers);
    }
    // Takes no argument because the parser accepts nothing but NULL for a pixel shader.
    HRESULT PixelShader() { return m_manager ? m_manager->SetPixelShader(nullptr) : m_device.SetPixelShader(nullptr); }

private:
    ID3DXEffectStateManager* m_manager;
    IDirect3DDevice9& m_device;
};

}  // namespace

// The 32 bits to send for an assignment. A parameter is looked up at the time of the call, so a
// value changed since the last pass takes effect here.
uint32_t CEffect::DwordOf(const Assignment& assignment) const {
    if (assignment.parameter < 0)
        return assignment.literal;
    const ParameterValue& value = *m_values[size_t(assignment.parameter)];
    switch (assignment.state->value) {
    case StateValue::Float:
        // Float states expect the bits of a float, so an int is converted first: 2 becomes
        // 0x40000000. A float already holds the right bits.
        return value.shape.type == ValueType::Int ? std::bit_cast<uint32_t>(float(int32_t(value.bits[0])))
                                                  : value.bits[0];
    case StateValue::Color:
        // A single column means an int that already holds a packed colour; float vectors have to
        // be packed.
        return value.shape.columns == 1 ? value.bits[0] : PackedColour(value.bits);
    default:
        return value.bits[0];
    }
}

// The device takes a material as a whole, so m_material keeps all its fields between calls. Each
// assignment changes one field and sends everything again, which preserves what earlier
// assignments set. The colour cases read through `value` and need a parameter; Power also takes a
// literal.
HRESULT CEffect::ApplyMaterial(const Assignment& assignment) {
    const ParameterValue* value = assignment.parameter >= 0 ? m_values[size_t(assignment.parameter)].get() : nullptr;
    switch (assignment.state->number) {
    case kMaterialDiffuse: m_material.Diffuse = ColourOf(*value); break;
    case kMaterialAmbient: m_material.Ambient = ColourOf(*value); break;
    case kMaterialSpecular: m_material.Specular = ColourOf(*value); break;
    case kMaterialEmissive: m_material.Emissive = ColourOf(*value); break;
    default: m_material.Power = std::bit_cast<float>(DwordOf(assignment)); break;
    }
    return Sink(m_manager, *m_device).Material(m_material);
}

// Works like ApplyMaterial, with one kept light per index. The parser has already checked the
// index against the state's index count.
HRESULT CEffect::ApplyLight(const Assignment& assignment) {
    D3DLIGHT9& light = m_lights[assignment.index];
    const ParameterValue* value = assignment.parameter >= 0 ? m_values[size_t(assignment.parameter)].get() : nullptr;
    // Worked out for all cases but used only by the scalar ones; for a vector it is merely the
    // first component.
    const float number = std::bit_cast<float>(DwordOf(assignment));
    switch (assignment.state->number) {
    case kLightType: light.Type = D3DLIGHTTYPE(DwordOf(assignment)); break;
    case kLightDiffuse: light.Diffuse = ColourOf(*value); break;
    case kLightSpecular: light.Specular = ColourOf(*value); break;
    case kLightAmbient: light.Ambient = ColourOf(*value); break;
    case kLightPosition: light.Position = VectorOf(*value); break;
    case kLightDirection: light.Direction = VectorOf(*value); break;
    case kLightRange: light.Range = number; break;
    case kLightFalloff: light.Falloff = number; break;
    case kLightAttenuation0: light.Attenuation0 = number; break;
    case kLightAttenuation1: light.Attenuation1 = number; break;
    case kLightAttenuation2: light.Attenuation2 = number; break;
    case kLightTheta: light.Theta = number; break;
    default: light.Phi = number; break;
    }
    return Sink(m_manager, *m_device).Light(assignment.index, light);
}

// Sends one assignment to the place its state names and returns that call's result. Parameters are
// read here and not at compile time, so the same pass can be applied again with new values.
HRESULT CEffect::Apply(const Assignment& assignment) {
    const StateInfo& state = *assignment.state;
    Sink sink(m_manager, *m_device);
    const ParameterValue* value = assignment.parameter >= 0 ? m_values[size_t(assignment.parameter)].get() : nullptr;
    switch (state.target) {
    case StateTarget::Render: return sink.RenderState(state.number, DwordOf(assignment));
    case StateTarget::Stage: return sink.StageState(assignment.index, state.number, DwordOf(assignment));
    case StateTarget::Sampler: return sink.SamplerState(assignment.index, state.number, DwordOf(assignment));
    // NULL in the source leaves no parameter, and the null texture sent for it unbinds the stage.
    case StateTarget::Texture: return sink.Texture(assignment.index, value ? value->texture : nullptr);
    // The index selects among consecutive transform types: number 256 with index 2 gives 258,
    // which is D3DTS_WORLDMATRIX(2).
    case StateTarget::Transform: return sink.Transform(state.number + assignment.index, MatrixOf(*value));
    case StateTarget::Material: return ApplyMaterial(assignment);
    case StateTarget::Light: return ApplyLight(assignment);
    case StateTarget::LightEnable: return sink.LightEnable(assignment.index, DwordOf(assignment) != 0);
    case StateTarget::FVF: return sink.FVF(DwordOf(assignment));
    case StateTarget::VertexShader: {
        IDirect3DVertexShader9* shader = nullptr;
        // A shader the device refused fails here, before anything is bound.
        return VertexShaderOf(assignment.literal, shader) ? sink.VertexShader(shader) : E_FAIL;
    }
    case StateTarget::PixelShader: return sink.PixelShader();
    case StateTarget::VertexShaderConstant: {
        const std::vector<float> registers = RegistersOf(*value);
        // RegistersOf lays out the whole parameter, but ConstantRegisters may ask for fewer: a
        // float4x4 limited to 3 sends its first three columns, 12 of the 16 floats.
        return sink.VertexShaderConstants(assignment.index, registers.data(),
                                          ConstantRegisters(state, value->shape));
    }
    }
    return E_FAIL;
}

// Shader 0 is NULL; false for one the device refused.
bool CEffect::VertexShaderOf(uint32_t shader, IDirect3DVertexShader9*& out) const {
    // Numbers are 1 + the index, as the parser hands them out. A number past the end gives null
    // and so counts as refused.
    out = shader > 0 && shader <= m_vertexShaders.size() ? m_vertexShaders[shader - 1] : nullptr;
    return shader == 0 || out;
}

// A pass's own vertex shader stays bound no longer than the technique.
void CEffect::UnbindVertexShader(const EffectTechnique& technique) {
    for (const EffectPass& pass : technique.passes) {
        for (const Assignment& assignment : pass.assignments) {
            // A literal of 0 is an assignment of NULL, which binds nothing that would need
            // removing. One unbinding is enough, hence the return at the first match.
            if (assignment.state->target == StateTarget::VertexShader && assignment.literal != 0) {
                Sink(m_manager, *m_device).VertexShader(nullptr);
                return;
            }
        }
    }
}

// Records the present value of the render, stage, sampler and transform states that the technique
// assigns. It has to run before a pass is applied, or it would record the effect's own values.
// Values are read from the device even when a manager is set, though RestoreStates sends them back
// through the manager.
void CEffect::SaveStates(const EffectTechnique& technique, DWORD flags) {
    for (const EffectPass& pass : technique.passes) {
        for (const Assignment& assignment : pass.assignments) {
            const StateInfo& state = *assignment.state;
            SavedState saved{&state, assignment.index, 0, {}};
            // Starts as a failure, so a target without a case, a sampler state excluded by the
            // flags or a failed read adds nothing to m_saved.
            HRESULT result = E_FAIL;
            switch (state.target) {
            case StateTarget::Render:
                result = m_device->GetRenderState(D3DRENDERSTATETYPE(state.number), &saved.value);
                break;
            case StateTarget::Stage:
                result = m_device->GetTextureStageState(assignment.index, D3DTEXTURESTAGESTATETYPE(state.number),
                                                        &saved.value);
                break;
            case StateTarget::Sampler:
                if (!(flags & D3DXFX_DONOTSAVESAMPLERSTATE))
                    result = m_device->GetSamplerState(assignment.index, D3DSAMPLERSTATETYPE(state.number),
                                                       &saved.value);
                break;
            case StateTarget::Transform:
                // The same sum of number and index as in Apply, so that the transform read is the
                // one the pass will set.
                result = m_device->GetTransform(D3DTRANSFORMSTATETYPE(state.number + assignment.index), &saved.matrix);
                break;
            default:
                break;
            }
            if (SUCCEEDED(result))
                m_saved.push_back(saved);
        }
    }
}

// In reverse, so that a state saved twice ends at its first value.
void CEffect::RestoreStates() {
    Sink sink(m_manager, *m_device);
    // Results are ignored, so one state that cannot be restored does not hold up the others.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        switch (it->state->target) {
        case StateTarget::Render: sink.RenderState(it->state->number, it->value); break;
        case StateTarget::Stage: sink.StageState(it->index, it->state->number, it->value); break;
        case StateTarget::Sampler: sink.SamplerState(it->index, it->state->number, it->value); break;
        // Transform is the only other target SaveStates records. A further kind saved there needs
        // its own case here, or it would be sent as a matrix.
        default: sink.Transform(it->state->number + it->index, it->matrix); break;
        }
    }
    // Emptied so that a second call restores nothing and the next SaveStates starts afresh.
    m_saved.clear();
}

}  // namespace D3DX9
