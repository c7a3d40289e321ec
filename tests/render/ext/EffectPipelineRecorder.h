/*
 * Wraps a compiled D3DX effect so that tests can see which effect calls a pipeline makes and how
 * they fall between the draws. The calls of interest pass through Record, which appends an event,
 * and then go on to the wrapped effect, whose result is returned. The other interface methods,
 * apart from reference counting and IsParameterUsed, only forward. Tests read the events directly
 * or through Calls and Count.
 */
#pragma once

#include "platform/devices/d3dx9/D3DXEffect.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace RenderExtTest {

using namespace D3DX9;
using D3D9::DWORD;
using D3D9::UINT;

// A D3DX effect that forwards to a compiled one and records what the effect
// pipelines do with it: Begin, BeginPass, CommitChanges and End in order,
// and every value set (with the draws made before each call, from `draws`).
// Every parameter counts as used, so an effect's declared semantics decide
// which per-object parameters the pipelines set.
class CRecordingEffect final : public D3DX9::ID3DXEffect {
public:
    // One recorded call, with its arguments copied at the time of the call, so later changes to
    // the caller's data do not alter it.
    struct SEvent {
        std::string call;
        // Null for calls that name no parameter, such as Begin or CommitChanges.
        D3DX9::D3DXHANDLE parameter;
        // A value of 0 means the call came before the first draw counted; in a loop over meshes, i
        // means it came after draw i.
        uint64_t drawsBefore;
        std::vector<float> values;  // SetInt: the int's bits in one float slot; SetTexture: none
        // Kept for comparing addresses only; no reference is taken. It is null for calls other
        // than SetTexture, and also when a null texture was set.
        const void* texture;
    };

    // Takes over the caller's reference to inner without adding one; Release gives it back. An
    // empty draws function is allowed and makes each count 0.
    CRecordingEffect(D3DX9::ID3DXEffect* inner, std::function<uint64_t()> draws)
        : m_inner(inner), m_draws(std::move(draws)) {}

    // In call order, and growing over the recorder's whole life: a second Render adds to the
    // events of the first.
    std::vector<SEvent> events;

    // The calls of one name.
    std::vector<SEvent> Calls(const std::string& call) const {
        // Returns copies in their original order, so the result stays as it is while further calls
        // are recorded.
        std::vector<SEvent> out;
        for (const SEvent& event : events)
            if (event.call == call)
                out.push_back(event);
        return out;
    }
    size_t Count(const std::string& call) const { return Calls(call).size(); }

    D3D9::HRESULT QueryInterface(D3DX9::REFIID iid, void** out) override { return m_inner->QueryInterface(iid, out); }
    // Counts references to the recorder itself. The wrapped effect keeps its single reference
    // however many the recorder has.
    D3D9::ULONG AddRef() override { return ++m_references; }
    D3D9::ULONG Release() override {
        // Kept in a local because the member is gone after the delete below.
        const D3D9::ULONG left = --m_references;
        if (left == 0) {
            // Gives back the reference taken over in the constructor, so the compiled effect ends
            // together with its recorder.
            m_inner->Release();
            delete this;
        }
        return left;
    }

    // The compiled effect would call these parameters unused, as the test technique's pass does
    // not read them. A semantic the effect does not declare yields a null handle, and that still
    // counts as unused.
    D3D9::BOOL IsParameterUsed(D3DX9::D3DXHANDLE parameter, D3DX9::D3DXHANDLE) override { return parameter != nullptr; }
    D3D9::HRESULT Begin(D3D9::UINT* passes, D3D9::DWORD flags) override {
        // Recorded before forwarding, as in the other recorded calls, so the event is there even
        // if the wrapped effect fails.
        Record("Begin", nullptr, {});
        return m_inner->Begin(passes, flags);
    }
    D3D9::HRESULT BeginPass(D3D9::UINT pass) override {
        // The pass index is kept as the event's single value, so pass 0 is stored as 0.0.
        Record("BeginPass", nullptr, {float(pass)});
        return m_inner->BeginPass(pass);
    }
    D3D9::HRESULT CommitChanges() override {
        Record("CommitChanges", nullptr, {});
        return m_inner->CommitChanges();
    }
    D3D9::HRESULT End() override {
        Record("End", nullptr, {});
        return m_inner->End();
    }
    D3D9::HRESULT SetInt(D3DX9::D3DXHANDLE parameter, int value) override {
        // Holds the bits of the integer, not its value. Converting would round large numbers: a
        // packed colour such as 0x80112233 needs more digits than a float has.
        float bits = 0.0f;
        static_assert(sizeof bits == sizeof value);
        __builtin_memcpy(&bits, &value, sizeof bits);
        Record("SetInt", parameter, {bits});
        return m_inner->SetInt(parameter, value);
    }
    D3D9::HRESULT SetVector(D3DX9::D3DXHANDLE parameter, const D3DX9::D3DXVECTOR4* vector) override {
        // Reads the vector before forwarding, so it must not be null.
        Record("SetVector", parameter, {vector->x, vector->y, vector->z, vector->w});
        return m_inner->SetVector(parameter, vector);
    }
    D3D9::HRESULT SetVectorArray(D3DX9::D3DXHANDLE parameter, const D3DX9::D3DXVECTOR4* vectors,
                                 D3D9::UINT count) override {
        std::vector<float> values;
        // Flattens the array, four floats per vector: vector 1 starts at index 4 of the event's
        // values.
        for (D3D9::UINT i = 0; i < count; ++i)
            values.insert(values.end(), {vectors[i].x, vectors[i].y, vectors[i].z, vectors[i].w});
        Record("SetVectorArray", parameter, values);
        return m_inner->SetVectorArray(parameter, vectors, count);
    }
    D3D9::HRESULT SetMatrix(D3DX9::D3DXHANDLE parameter, const D3DX9::D3DXMATRIX* matrix) override {
        // The 16 elements lie one after another, row by row, so element m[r][c] ends up at index r
        // * 4 + c. The matrix must not be null.
        Record("SetMatrix", parameter, std::vector<float>(&matrix->m[0][0], &matrix->m[0][0] + 16));
        return m_inner->SetMatrix(parameter, matrix);
    }
    D3D9::HRESULT SetTexture(D3DX9::D3DXHANDLE parameter, D3D9::IDirect3DBaseTexture9* texture) override {
        // The values stay empty and the pointer goes into the event instead. A null texture is
        // recorded like any other, which lets a test check that a stage was cleared.
        Record("SetTexture", parameter, {}, texture);
        return m_inner->SetTexture(parameter, texture);
    }

    // From here on the overrides forward without recording. A test that needs one of them in its
    // events has to add a Record call there first.
    HRESULT GetDesc(D3DXEFFECT_DESC* desc) override { return m_inner->GetDesc(desc); }
    HRESULT GetParameterDesc(D3DXHANDLE parameter, D3DXPARAMETER_DESC* desc) override {
        return m_inner->GetParameterDesc(parameter, desc);
    }
    HRESULT GetTechniqueDesc(D3DXHANDLE technique, D3DXTECHNIQUE_DESC* desc) override {
        return m_inner->GetTechniqueDesc(technique, desc);
    }
    HRESULT GetPassDesc(D3DXHANDLE pass, D3DXPASS_DESC* desc) override { return m_inner->GetPassDesc(pass, desc); }
    HRESULT GetFunctionDesc(D3DXHANDLE function, D3DXFUNCTION_DESC* desc) override {
        return m_inner->GetFunctionDesc(function, desc);
    }
    D3DXHANDLE GetParameter(D3DXHANDLE parent, UINT index) override { return m_inner->GetParameter(parent, index); }
    D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) override {
        return m_inner->GetParameterByName(parent, name);
    }
    // Answers with the wrapped effect's own handles, so handles found through the recorder can be
    // passed straight on and compared with those in the events.
    D3DXHANDLE GetParameterBySemantic(D3DXHANDLE parent, const char* semantic) override {
        return m_inner->GetParameterBySemantic(parent, semantic);
    }
    D3DXHANDLE GetParameterElement(D3DXHANDLE parameter, UINT element) override {
        return m_inner->GetParameterElement(parameter, element);
    }
    D3DXHANDLE GetTechnique(UINT index) override { return m_inner->GetTechnique(index); }
    D3DXHANDLE GetTechniqueByName(const char* name) override { return m_inner->GetTechniqueByName(name); }
    D3DXHANDLE GetPass(D3DXHANDLE technique, UINT index) override { return m_inner->GetPass(technique, index); }
    D3DXHANDLE GetPassByName(D3DXHANDLE technique, const char* name) override {
        return m_inner->GetPassByName(technique, name);
    }
    D3DXHANDLE GetFunction(UINT index) override { return m_inner->GetFunction(index); }
    D3DXHANDLE GetFunctionByName(const char* name) override { return m_inner->GetFunctionByName(name); }
    D3DXHANDLE GetAnnotation(D3DXHANDLE object, UINT index) override { return m_inner->GetAnnotation(object, index); }
    D3DXHANDLE GetAnnotationByName(D3DXHANDLE object, const char* name) override {
        return m_inner->GetAnnotationByName(object, name);
    }
    HRESULT SetValue(D3DXHANDLE parameter, const void* data, UINT bytes) override {
        return m_inner->SetValue(parameter, data, bytes);
    }
    HRESULT GetValue(D3DXHANDLE parameter, void* data, UINT bytes) override {
        return m_inner->GetValue(parameter, data, bytes);
    }
    HRESULT SetBool(D3DXHANDLE parameter, BOOL value) override { return m_inner->SetBool(parameter, value); }
    HRESULT GetBool(D3DXHANDLE parameter, BOOL* value) override { return m_inner->GetBool(parameter, value); }
    HRESULT SetBoolArray(D3DXHANDLE parameter, const BOOL* values, UINT count) override {
        return m_inner->SetBoolArray(parameter, values, count);
    }
    HRESULT GetBoolArray(D3DXHANDLE parameter, BOOL* values, UINT count) override {
        return m_inner->GetBoolArray(parameter, values, count);
    }
    HRESULT GetInt(D3DXHANDLE parameter, int* value) override { return m_inner->GetInt(parameter, value); }
    HRESULT SetIntArray(D3DXHANDLE parameter, const int* values, UINT count) override {
        return m_inner->SetIntArray(parameter, values, count);
    }
    HRESULT GetIntArray(D3DXHANDLE parameter, int* values, UINT count) override {
        return m_inner->GetIntArray(parameter, values, count);
    }
    // Leaves no event, unlike SetInt and SetVector, so a missing SetFloat event says nothing about
    // whether the call was made.
    HRESULT SetFloat(D3DXHANDLE parameter, float value) override { return m_inner->SetFloat(parameter, value); }
    HRESULT GetFloat(D3DXHANDLE parameter, float* value) override { return m_inner->GetFloat(parameter, value); }
    HRESULT SetFloatArray(D3DXHANDLE parameter, const float* values, UINT count) override {
        return m_inner->SetFloatArray(parameter, values, count);
    }
    HRESULT GetFloatArray(D3DXHANDLE parameter, float* values, UINT count) override {
        return m_inner->GetFloatArray(parameter, values, count);
    }
    HRESULT GetVector(D3DXHANDLE parameter, D3DXVECTOR4* vector) override {
        return m_inner->GetVector(parameter, vector);
    }
    HRESULT GetVectorArray(D3DXHANDLE parameter, D3DXVECTOR4* vectors, UINT count) override {
        return m_inner->GetVectorArray(parameter, vectors, count);
    }
    HRESULT GetMatrix(D3DXHANDLE parameter, D3DXMATRIX* matrix) override {
        return m_inner->GetMatrix(parameter, matrix);
    }
    // Not recorded, although SetMatrix and SetVectorArray are.
    HRESULT SetMatrixArray(D3DXHANDLE parameter, const D3DXMATRIX* matrices, UINT count) override {
        return m_inner->SetMatrixArray(parameter, matrices, count);
    }
    HRESULT GetMatrixArray(D3DXHANDLE parameter, D3DXMATRIX* matrices, UINT count) override {
        return m_inner->GetMatrixArray(parameter, matrices, count);
    }
    HRESULT SetMatrixPointerArray(D3DXHANDLE parameter, const D3DXMATRIX** matrices, UINT count) override {
        return m_inner->SetMatrixPointerArray(parameter, matrices, count);
    }
    HRESULT GetMatrixPointerArray(D3DXHANDLE parameter, D3DXMATRIX** matrices, UINT count) override {
        return m_inner->GetMatrixPointerArray(parameter, matrices, count);
    }
    HRESULT SetMatrixTranspose(D3DXHANDLE parameter, const D3DXMATRIX* matrix) override {
        return m_inner->SetMatrixTranspose(parameter, matrix);
    }
    HRESULT GetMatrixTranspose(D3DXHANDLE parameter, D3DXMATRIX* matrix) override {
        return m_inner->GetMatrixTranspose(parameter, matrix);
    }
    HRESULT SetMatrixTransposeArray(D3DXHANDLE parameter, const D3DXMATRIX* matrices, UINT count) override {
        return m_inner->SetMatrixTransposeArray(parameter, matrices, count);
    }
    HRESULT GetMatrixTransposeArray(D3DXHANDLE parameter, D3DXMATRIX* matrices, UINT count) override {
        return m_inner->GetMatrixTransposeArray(parameter, matrices, count);
    }
    HRESULT SetMatrixTransposePointerArray(D3DXHANDLE parameter, const D3DXMATRIX** matrices, UINT count) override {
        return m_inner->SetMatrixTransposePointerArray(parameter, matrices, count);
    }
    HRESULT GetMatrixTransposePointerArray(D3DXHANDLE parameter, D3DXMATRIX** matrices, UINT count) override {
        return m_inner->GetMatrixTransposePointerArray(parameter, matrices, count);
    }
    HRESULT SetString(D3DXHANDLE parameter, const char* text) override { return m_inner->SetString(parameter, text); }
    HRESULT GetString(D3DXHANDLE parameter, const char** text) override { return m_inner->GetString(parameter, text); }
    HRESULT GetTexture(D3DXHANDLE parameter, D3D9::IDirect3DBaseTexture9** texture) override {
        return m_inner->GetTexture(parameter, texture);
    }
    HRESULT SetPixelShader(D3DXHANDLE parameter, D3D9::IDirect3DPixelShader9* shader) override {
        return m_inner->SetPixelShader(parameter, shader);
    }
    HRESULT GetPixelShader(D3DXHANDLE parameter, D3D9::IDirect3DPixelShader9** shader) override {
        return m_inner->GetPixelShader(parameter, shader);
    }
    HRESULT SetVertexShader(D3DXHANDLE parameter, D3D9::IDirect3DVertexShader9* shader) override {
        return m_inner->SetVertexShader(parameter, shader);
    }
    HRESULT GetVertexShader(D3DXHANDLE parameter, D3D9::IDirect3DVertexShader9** shader) override {
        return m_inner->GetVertexShader(parameter, shader);
    }
    HRESULT SetArrayRange(D3DXHANDLE parameter, UINT start, UINT end) override {
        return m_inner->SetArrayRange(parameter, start, end);
    }
    HRESULT GetPool(ID3DXEffectPool** pool) override { return m_inner->GetPool(pool); }
    HRESULT SetTechnique(D3DXHANDLE technique) override { return m_inner->SetTechnique(technique); }
    D3DXHANDLE GetCurrentTechnique() override { return m_inner->GetCurrentTechnique(); }
    HRESULT ValidateTechnique(D3DXHANDLE technique) override { return m_inner->ValidateTechnique(technique); }
    HRESULT FindNextValidTechnique(D3DXHANDLE technique, D3DXHANDLE* next) override {
        return m_inner->FindNextValidTechnique(technique, next);
    }
    // Leaves no event, so in the event list End follows the last commit or setter directly.
    HRESULT EndPass() override { return m_inner->EndPass(); }
    HRESULT GetDevice(D3D9::IDirect3DDevice9** device) override { return m_inner->GetDevice(device); }
    HRESULT OnLostDevice() override { return m_inner->OnLostDevice(); }
    HRESULT OnResetDevice() override { return m_inner->OnResetDevice(); }
    HRESULT SetStateManager(ID3DXEffectStateManager* manager) override { return m_inner->SetStateManager(manager); }
    HRESULT GetStateManager(ID3DXEffectStateManager** manager) override { return m_inner->GetStateManager(manager); }
    HRESULT BeginParameterBlock() override { return m_inner->BeginParameterBlock(); }
    D3DXHANDLE EndParameterBlock() override { return m_inner->EndParameterBlock(); }
    HRESULT ApplyParameterBlock(D3DXHANDLE block) override { return m_inner->ApplyParameterBlock(block); }
    // The clone is made from the wrapped effect and is not a recorder, so calls on it add no
    // events here.
    HRESULT CloneEffect(D3D9::IDirect3DDevice9* device, ID3DXEffect** effect) override {
        return m_inner->CloneEffect(device, effect);
    }

private:
    // Appends one event and asks for the draw count at that moment, which is what places the call
    // between the draws. It must therefore run as part of the call being recorded, not later.
    void Record(const char* call, D3DX9::D3DXHANDLE parameter, std::vector<float> values,
                const void* texture = nullptr) {
        events.push_back({call, parameter, m_draws ? m_draws() : 0, std::move(values), texture});
    }

    // Holds one reference, given up when the recorder's own count reaches zero.
    D3DX9::ID3DXEffect* m_inner;
    // Whatever this function captures must live as long as the recorder can still be called.
    std::function<uint64_t()> m_draws;
    // Starts at 1 for the creator, in the COM manner, so a single Release destroys a recorder that
    // was never shared.
    D3D9::ULONG m_references = 1;
};

}  // namespace RenderExtTest
