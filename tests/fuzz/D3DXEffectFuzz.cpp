// The effect compiler, and the effect it makes run through every technique
// and pass on a recording device. "#include "Lighting.fxh"" answers what the
// test fixture includes; any other name answers the input itself, so that
// nesting and include counts meet their limits.
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3dx9/D3DXEffect.h"

#include <cstring>

namespace {

using namespace D3D9;
using namespace D3DX9;

// Answers each include from memory. It keeps only the pointer to the input, so the bytes must
// outlive the compile; the entry point's buffer does, as it lasts for the whole call.
class InputInclude final : public ID3DXInclude {
public:
    InputInclude(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    HRESULT Open(D3DXINCLUDE_TYPE, const char* name, const void*, const void** data, UINT* bytes) override {
        // Static, because the compiler goes on reading the text after Open has returned.
        static constexpr char kLighting[] = "float4 LightColour : LIGHT_DIRECT_DIFFUSE_0 = {0.5, 0.5, 0.5, 1.0};\n";
        if (std::strcmp(name, "Lighting.fxh") == 0) {
            *data = kLighting;
            *bytes = UINT(sizeof(kLighting) - 1);
            return S_OK;
        }
        *data = m_data;
        *bytes = UINT(m_size);
        return S_OK;
    }
    // Nothing to free: Open hands out either the static text or the fuzzer's own buffer.
    HRESULT Close(const void*) override { return S_OK; }

private:
    const uint8_t* m_data;
    size_t m_size;
};

IDirect3DDevice9* Device() {
    // Made on the first call and kept for the process, so state one input leaves on the device is
    // still there for the next.
    static IDirect3DDevice9* device = [] {
        // Vertex shaders on, so that asm blocks reach the device and their constants are sent.
        AdapterProfile profile = StartingProfile();
        profile.caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
        profile.caps.MaxVertexShaderConst = 256;
        IDirect3D9* direct3D = CreateDirect3D(BackEnd::Recording, profile);
        D3DPRESENT_PARAMETERS parameters;
        parameters.Windowed = 1;
        parameters.BackBufferWidth = 16;
        parameters.BackBufferHeight = 16;
        // Starts as null, so a creation that makes no device is seen by the entry point, which
        // then skips the input.
        IDirect3DDevice9* made = nullptr;
        direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &made);
        return made;
    }();
    return device;
}

// Sets the parameters before it runs the techniques, so that the passes are applied with these
// values in place.
void Exercise(ID3DXEffect& effect) {
    D3DXEFFECT_DESC desc;
    effect.GetDesc(&desc);
    for (UINT p = 0; p < desc.Parameters; ++p) {
        const D3DXHANDLE parameter = effect.GetParameter(nullptr, p);
        D3DXPARAMETER_DESC parameterDesc;
        effect.GetParameterDesc(parameter, &parameterDesc);
        // Sixteen floats are enough for a 4x4 matrix. The same array is offered to parameters of
        // any type, so a refusal is a normal outcome and the result is not looked at.
        float values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        effect.SetFloatArray(parameter, values, 16);
        const char* text = nullptr;
        effect.GetString(effect.GetAnnotation(parameter, 0), &text);
    }
    for (UINT t = 0; t < desc.Techniques; ++t) {
        const D3DXHANDLE technique = effect.GetTechnique(t);
        // The result is ignored: a technique that fails validation is still set and begun.
        effect.ValidateTechnique(technique);
        effect.SetTechnique(technique);
        UINT passes = 0;
        // End pairs only with a Begin that succeeded, so a refused technique goes straight to the
        // next one.
        if (effect.Begin(&passes, 0) != S_OK)
            continue;
        for (UINT p = 0; p < passes; ++p) {
            effect.BeginPass(p);
            effect.CommitChanges();
            effect.EndPass();
        }
        effect.End();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IDirect3DDevice9* device = Device();
    if (!device || size == 0)
        return 0;
    InputInclude include(data, size);
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    // The outcome is read from the two pointers, not from the return value. They are tested
    // separately, so an effect that comes with messages is run as well.
    D3DXCreateEffect(device, data, UINT(size), nullptr, &include, 0, nullptr, &effect, &errors);
    if (errors) {
        // The message is text ending in a 0 byte.
        const auto* text = static_cast<const char*>(errors->GetBufferPointer());
        // The order matters: the size is tested before 1 is taken from it, and the final 0 before
        // strlen, which could otherwise read past the buffer.
        if (errors->GetBufferSize() == 0 || text[errors->GetBufferSize() - 1] != 0 || std::strlen(text) == 0)
            __builtin_trap();
        errors->Release();
    }
    if (effect) {
        Exercise(*effect);
        effect->Release();
    }
    return 0;
}
