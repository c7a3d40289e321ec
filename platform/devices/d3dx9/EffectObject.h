/*
 * Declares the effect object behind ID3DXEffect, in which parameters, array elements, annotations,
 * techniques and passes are all reached through one table of slots. A value call turns its handle
 * into a slot, then into a View that says which stored components the call may touch, and converts
 * between the caller's type and the declared one. Setters raise the version kept with the value,
 * and m_sentVersions remembers versions per pass assignment, which links setting a parameter to
 * sending it. Drawing follows the ID3DXEffect order of Begin, BeginPass, EndPass and End, with
 * CommitChanges after values change inside a pass.
 */
#pragma once

#include "platform/devices/d3dx9/D3DXEffect.h"
#include "platform/devices/d3dx9/EffectProgram.h"
#include "platform/devices/d3dx9/EffectValue.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace D3DX9 {

class CEffectPool;

// An effect made from a compiled program for one device. It holds a
// reference on the device, the pool and the state manager. Handles are
// addresses of its slots and are checked before use.
class CEffect final : public ID3DXEffect {
public:
    // Null with error set when a shared parameter's type differs from the pool's.
    static CEffect* Create(D3D9::IDirect3DDevice9* device, EffectProgram program, CEffectPool* pool,
                           std::string& error);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetDesc(D3DXEFFECT_DESC* desc) override;
    HRESULT GetParameterDesc(D3DXHANDLE parameter, D3DXPARAMETER_DESC* desc) override;
    HRESULT GetTechniqueDesc(D3DXHANDLE technique, D3DXTECHNIQUE_DESC* desc) override;
    HRESULT GetPassDesc(D3DXHANDLE pass, D3DXPASS_DESC* desc) override;
    HRESULT GetFunctionDesc(D3DXHANDLE function, D3DXFUNCTION_DESC* desc) override;
    D3DXHANDLE GetParameter(D3DXHANDLE parent, UINT index) override;
    D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) override;
    D3DXHANDLE GetParameterBySemantic(D3DXHANDLE parent, const char* semantic) override;
    // An element handle works with the value calls as a non-array parameter would: its view has
    // elements 0 and starts at that element's first component. SetVector and SetMatrix therefore
    // refuse a whole array but can take one of its elements.
    D3DXHANDLE GetParameterElement(D3DXHANDLE parameter, UINT element) override;
    D3DXHANDLE GetTechnique(UINT index) override;
    D3DXHANDLE GetTechniqueByName(const char* name) override;
    D3DXHANDLE GetPass(D3DXHANDLE technique, UINT index) override;
    D3DXHANDLE GetPassByName(D3DXHANDLE technique, const char* name) override;
    D3DXHANDLE GetFunction(UINT index) override;
    D3DXHANDLE GetFunctionByName(const char* name) override;
    // Annotation handles go through the same getters as parameters, while the setters refuse them.
    D3DXHANDLE GetAnnotation(D3DXHANDLE object, UINT index) override;
    D3DXHANDLE GetAnnotationByName(D3DXHANDLE object, const char* name) override;

    // Copies raw bytes in the stored format with no conversion, unlike the typed calls below.
    // Textures are the exception and go through SetTexture, so that references stay counted.
    HRESULT SetValue(D3DXHANDLE parameter, const void* data, UINT bytes) override;
    HRESULT GetValue(D3DXHANDLE parameter, void* data, UINT bytes) override;
    // The single-value calls check that the handle names exactly one component, then hand over to
    // the array form with a count of 1. SetInt has one further case, a packed colour written to a
    // float vector of four.
    HRESULT SetBool(D3DXHANDLE parameter, BOOL value) override;
    HRESULT GetBool(D3DXHANDLE parameter, BOOL* value) override;
    HRESULT SetBoolArray(D3DXHANDLE parameter, const BOOL* values, UINT count) override;
    HRESULT GetBoolArray(D3DXHANDLE parameter, BOOL* values, UINT count) override;
    HRESULT SetInt(D3DXHANDLE parameter, int value) override;
    HRESULT GetInt(D3DXHANDLE parameter, int* value) override;
    HRESULT SetIntArray(D3DXHANDLE parameter, const int* values, UINT count) override;
    HRESULT GetIntArray(D3DXHANDLE parameter, int* values, UINT count) override;
    HRESULT SetFloat(D3DXHANDLE parameter, float value) override;
    HRESULT GetFloat(D3DXHANDLE parameter, float* value) override;
    HRESULT SetFloatArray(D3DXHANDLE parameter, const float* values, UINT count) override;
    HRESULT GetFloatArray(D3DXHANDLE parameter, float* values, UINT count) override;
    // Vector calls need a shape of one row and move only as many components as it has columns.
    HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) override;
    HRESULT GetVector(D3DXHANDLE parameter, D3DXVECTOR4* vector) override;
    HRESULT SetVectorArray(D3DXHANDLE parameter, const D3DXVECTOR4* vectors, UINT count) override;
    HRESULT GetVectorArray(D3DXHANDLE parameter, D3DXVECTOR4* vectors, UINT count) override;
    HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) override;
    HRESULT GetMatrix(D3DXHANDLE parameter, D3DXMATRIX* matrix) override;
    HRESULT SetMatrixArray(D3DXHANDLE parameter, const D3DXMATRIX* matrices, UINT count) override;
    HRESULT GetMatrixArray(D3DXHANDLE parameter, D3DXMATRIX* matrices, UINT count) override;
    HRESULT SetMatrixPointerArray(D3DXHANDLE parameter, const D3DXMATRIX** matrices, UINT count) override;
    HRESULT GetMatrixPointerArray(D3DXHANDLE parameter, D3DXMATRIX** matrices, UINT count) override;
    HRESULT SetMatrixTranspose(D3DXHANDLE parameter, const D3DXMATRIX* matrix) override;
    HRESULT GetMatrixTranspose(D3DXHANDLE parameter, D3DXMATRIX* matrix) override;
    HRESULT SetMatrixTransposeArray(D3DXHANDLE parameter, const D3DXMATRIX* matrices, UINT count) override;
    HRESULT GetMatrixTransposeArray(D3DXHANDLE parameter, D3DXMATRIX* matrices, UINT count) override;
    HRESULT SetMatrixTransposePointerArray(D3DXHANDLE parameter, const D3DXMATRIX** matrices, UINT count) override;
    HRESULT GetMatrixTransposePointerArray(D3DXHANDLE parameter, D3DXMATRIX** matrices, UINT count) override;
    HRESULT SetString(D3DXHANDLE parameter, const char* text) override;
    // The text still belongs to the parameter: the caller must not free it, and must not keep the
    // pointer across a later SetString.
    HRESULT GetString(D3DXHANDLE parameter, const char** text) override;
    HRESULT SetTexture(D3DXHANDLE parameter, D3D9::IDirect3DBaseTexture9* texture) override;
    // A non-null texture comes back with a reference added, which the caller must release.
    HRESULT GetTexture(D3DXHANDLE parameter, D3D9::IDirect3DBaseTexture9** texture) override;
    HRESULT SetPixelShader(D3DXHANDLE parameter, D3D9::IDirect3DPixelShader9* shader) override;
    HRESULT GetPixelShader(D3DXHANDLE parameter, D3D9::IDirect3DPixelShader9** shader) override;
    HRESULT SetVertexShader(D3DXHANDLE parameter, D3D9::IDirect3DVertexShader9* shader) override;
    HRESULT GetVertexShader(D3DXHANDLE parameter, D3D9::IDirect3DVertexShader9** shader) override;
    HRESULT SetArrayRange(D3DXHANDLE parameter, UINT start, UINT end) override;

    HRESULT GetPool(ID3DXEffectPool** pool) override;
    HRESULT SetTechnique(D3DXHANDLE technique) override;
    D3DXHANDLE GetCurrentTechnique() override;
    HRESULT ValidateTechnique(D3DXHANDLE technique) override;
    HRESULT FindNextValidTechnique(D3DXHANDLE technique, D3DXHANDLE* next) override;
    BOOL IsParameterUsed(D3DXHANDLE parameter, D3DXHANDLE technique) override;
    HRESULT Begin(UINT* passes, DWORD flags) override;
    HRESULT BeginPass(UINT pass) override;
    HRESULT CommitChanges() override;
    HRESULT EndPass() override;
    HRESULT End() override;
    HRESULT GetDevice(D3D9::IDirect3DDevice9** device) override;
    HRESULT OnLostDevice() override;
    HRESULT OnResetDevice() override;
    HRESULT SetStateManager(ID3DXEffectStateManager* manager) override;
    HRESULT GetStateManager(ID3DXEffectStateManager** manager) override;
    HRESULT BeginParameterBlock() override;
    D3DXHANDLE EndParameterBlock() override;
    HRESULT ApplyParameterBlock(D3DXHANDLE block) override;
    HRESULT CloneEffect(D3D9::IDirect3DDevice9* device, ID3DXEffect** effect) override;

private:
    // ViewOf gives two of these kinds special treatment: Element narrows the view to one array
    // entry, and Annotation makes it read-only.
    enum class SlotKind : uint8_t { Parameter, Element, Annotation, Technique, Pass };
    // Marks an index as absent. Zero can't do that job, as it is a valid index.
    static constexpr uint32_t kNone = 0xFFFFFFFF;

    // What a handle points at.
    struct Slot {
        SlotKind kind = SlotKind::Parameter;
        // ViewOf reads the shape through this pointer without a null check, so a slot that has a
        // value must have a declaration too.
        const EffectParameter* declaration = nullptr;  // parameters, elements, annotations
        // When this is null ViewOf fails, and the value calls then answer D3DERR_INVALIDCALL.
        ParameterValue* value = nullptr;
        uint32_t element = kNone;           // an element's index
        uint32_t parameter = kNone;         // the top-level parameter of a parameter or element
        uint32_t technique = kNone;         // techniques and passes
        uint32_t pass = kNone;              // passes
        uint32_t firstAnnotation = kNone;   // slot of the first annotation
        uint32_t firstElement = kNone;      // slot of element 0 of an array
    };

    // A part of a value that a handle names: one element or the whole parameter.
    struct View {
        ParameterValue* value = nullptr;
        // Held as a copy, so that ViewOf can clear the element count for one element without
        // altering the program's declaration.
        ValueShape shape;  // elements 0 for one element
        // Counted in 32-bit components, not bytes, from the start of the value's bits.
        uint32_t offset = 0;
        // Checked by the setters only; getters ignore it.
        bool readOnly = false;
    };

    // A render, stage or sampler state or transform that Begin saved.
    struct SavedState {
        const StateInfo* state;
        uint32_t index;
        uint32_t value;
        // Room for a transform, which can't fit in the 32-bit value above.
        D3D9::D3DMATRIX matrix;
    };

    // The constructor and destructor are private, so outside code can't put an effect on the stack
    // or delete it. It has to use Create and the reference count.
    CEffect(D3D9::IDirect3DDevice9* device, EffectProgram program);
    ~CEffect() override;

    bool Build(CEffectPool* pool, std::string& error);
    uint32_t AddAnnotationSlots(const std::vector<EffectParameter>& annotations);
    D3DXHANDLE HandleOf(uint32_t slot) const;
    // The slot behind a handle; null for anything not a handle of this effect.
    const Slot* SlotOf(D3DXHANDLE handle) const;
    const Slot* SlotOf(D3DXHANDLE handle, SlotKind kind) const;
    const std::vector<EffectParameter>* AnnotationsOf(const Slot& slot) const;
    bool ViewOf(D3DXHANDLE handle, View& view) const;
    // Adds two tests to ViewOf: the type must be numeric, and with writing set the view must not
    // be read-only.
    bool NumericView(D3DXHANDLE handle, View& view, bool writing) const;
    const EffectTechnique* TechniqueOf(D3DXHANDLE handle, uint32_t* index = nullptr) const;

    HRESULT Validate(const EffectTechnique& technique) const;
    uint32_t DwordOf(const Assignment& assignment) const;
    HRESULT Apply(const Assignment& assignment);
    HRESULT ApplyMaterial(const Assignment& assignment);
    HRESULT ApplyLight(const Assignment& assignment);
    bool VertexShaderOf(uint32_t shader, D3D9::IDirect3DVertexShader9*& out) const;
    void UnbindVertexShader(const EffectTechnique& technique);
    void CreateVertexShaders();
    void SaveStates(const EffectTechnique& technique, DWORD flags);
    void RestoreStates();

    // Starts at 1, so a new effect already carries its creator's reference.
    ULONG m_references = 1;
    D3D9::IDirect3DDevice9* m_device;
    CEffectPool* m_pool = nullptr;
    ID3DXEffectStateManager* m_manager = nullptr;
    EffectProgram m_program;
    // Shared ownership allows a value to be held outside this effect as well. The version is part
    // of the value, so a write through one holder is visible to the others.
    std::vector<std::shared_ptr<ParameterValue>> m_values;           // one per parameter
    // Each value is its own heap object, so its address stays the same when this vector grows.
    std::vector<std::unique_ptr<ParameterValue>> m_annotationValues;  // read-only
    // One per program shader; null where the device refused it.
    std::vector<D3D9::IDirect3DVertexShader9*> m_vertexShaders;
    // Since handles are addresses in this vector, it must not reallocate once a handle has been
    // given out, or the caller's handles would dangle.
    std::vector<Slot> m_slots;
    std::vector<uint32_t> m_parameterSlots;
    std::vector<uint32_t> m_techniqueSlots;
    std::vector<std::vector<uint32_t>> m_passSlots;
    // The version of its parameter each assignment of each pass last sent.
    std::vector<std::vector<std::vector<uint64_t>>> m_sentVersions;

    uint32_t m_technique = kNone;
    bool m_begun = false;
    uint32_t m_pass = kNone;
    std::vector<SavedState> m_saved;
    D3D9::D3DMATERIAL9 m_material;
    std::array<D3D9::D3DLIGHT9, kEffectLightCount> m_lights;
};

}  // namespace D3DX9
