/*
 * A D3DX effect that does nothing: it needs no compiled file and no device, yet callers can select
 * its one technique and run Begin, one pass and End with success. Calls that would read or write
 * parameters, descriptions, pools or state managers fail or return null. The technique is
 * recognised by the address of one static string. The object's life is governed by its reference
 * count, which starts with the creator's reference and ends in the last Release.
 */
#include "render/ext/EffectNop.h"

#include <new>

namespace QNRw {

namespace {

using namespace D3DX9;
using D3D9::BOOL;
using D3D9::DWORD;
using D3D9::UINT;

// The one technique's handle: any fixed non-null address.
const char g_technique[] = "nop";

// Holds no state but its reference count, so Begin, BeginPass, EndPass and End do not depend on
// each other's order.
class CD3DXEffectNop final : public ID3DXEffect {
public:
    // Answers to the three interfaces of its own inheritance chain, and clears *out for others so
    // the caller is not left with a stale pointer.
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_INVALIDARG;
        if (iid == IID_IUnknown || iid == IID_ID3DXBaseEffect || iid == IID_ID3DXEffect) {
            *out = static_cast<ID3DXEffect*>(this);
            // The returned pointer is a new reference, which the caller must release.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override {
        if (m_references == 0)
            return 0;
        if (--m_references > 0)
            return m_references;
        // Nothing of the object may be touched after this, so the result is the constant 0 and not
        // m_references.
        delete this;
        return 0;
    }

    HRESULT GetDesc(D3DXEFFECT_DESC*) override { return E_FAIL; }
    HRESULT GetParameterDesc(D3DXHANDLE, D3DXPARAMETER_DESC*) override { return E_FAIL; }
    HRESULT GetTechniqueDesc(D3DXHANDLE, D3DXTECHNIQUE_DESC*) override { return E_FAIL; }
    HRESULT GetPassDesc(D3DXHANDLE, D3DXPASS_DESC*) override { return E_FAIL; }
    HRESULT GetFunctionDesc(D3DXHANDLE, D3DXFUNCTION_DESC*) override { return E_FAIL; }

    // No parameter is ever found, so callers that test the handle, as IEffects::SendMatrix does,
    // skip the send.
    D3DXHANDLE GetParameter(D3DXHANDLE, UINT) override { return nullptr; }
    D3DXHANDLE GetParameterByName(D3DXHANDLE, const char*) override { return nullptr; }
    D3DXHANDLE GetParameterBySemantic(D3DXHANDLE, const char*) override { return nullptr; }
    D3DXHANDLE GetParameterElement(D3DXHANDLE, UINT) override { return nullptr; }
    // Neither lookup finds the one technique; it is reached through GetCurrentTechnique or
    // FindNextValidTechnique.
    D3DXHANDLE GetTechnique(UINT) override { return nullptr; }
    D3DXHANDLE GetTechniqueByName(const char*) override { return nullptr; }
    D3DXHANDLE GetPass(D3DXHANDLE, UINT) override { return nullptr; }
    D3DXHANDLE GetPassByName(D3DXHANDLE, const char*) override { return nullptr; }
    D3DXHANDLE GetFunction(UINT) override { return nullptr; }
    D3DXHANDLE GetFunctionByName(const char*) override { return nullptr; }
    D3DXHANDLE GetAnnotation(D3DXHANDLE, UINT) override { return nullptr; }
    D3DXHANDLE GetAnnotationByName(D3DXHANDLE, const char*) override { return nullptr; }

    // Setters fail without storing and getters fail without writing their output, so a caller must
    // have its own default ready before asking.
    HRESULT SetValue(D3DXHANDLE, const void*, UINT) override { return E_FAIL; }
    HRESULT GetValue(D3DXHANDLE, void*, UINT) override { return E_FAIL; }
    HRESULT SetBool(D3DXHANDLE, BOOL) override { return E_FAIL; }
    HRESULT GetBool(D3DXHANDLE, BOOL*) override { return E_FAIL; }
    HRESULT SetBoolArray(D3DXHANDLE, const BOOL*, UINT) override { return E_FAIL; }
    HRESULT GetBoolArray(D3DXHANDLE, BOOL*, UINT) override { return E_FAIL; }
    HRESULT SetInt(D3DXHANDLE, int) override { return E_FAIL; }
    HRESULT GetInt(D3DXHANDLE, int*) override { return E_FAIL; }
    HRESULT SetIntArray(D3DXHANDLE, const int*, UINT) override { return E_FAIL; }
    HRESULT GetIntArray(D3DXHANDLE, int*, UINT) override { return E_FAIL; }
    HRESULT SetFloat(D3DXHANDLE, float) override { return E_FAIL; }
    HRESULT GetFloat(D3DXHANDLE, float*) override { return E_FAIL; }
    HRESULT SetFloatArray(D3DXHANDLE, const float*, UINT) override { return E_FAIL; }
    HRESULT GetFloatArray(D3DXHANDLE, float*, UINT) override { return E_FAIL; }
    HRESULT SetVector(D3DXHANDLE, const D3DXVECTOR4*) override { return E_FAIL; }
    HRESULT GetVector(D3DXHANDLE, D3DXVECTOR4*) override { return E_FAIL; }
    HRESULT SetVectorArray(D3DXHANDLE, const D3DXVECTOR4*, UINT) override { return E_FAIL; }
    HRESULT GetVectorArray(D3DXHANDLE, D3DXVECTOR4*, UINT) override { return E_FAIL; }
    HRESULT SetMatrix(D3DXHANDLE, const D3DXMATRIX*) override { return E_FAIL; }
    HRESULT GetMatrix(D3DXHANDLE, D3DXMATRIX*) override { return E_FAIL; }
    HRESULT SetMatrixArray(D3DXHANDLE, const D3DXMATRIX*, UINT) override { return E_FAIL; }
    HRESULT GetMatrixArray(D3DXHANDLE, D3DXMATRIX*, UINT) override { return E_FAIL; }
    HRESULT SetMatrixPointerArray(D3DXHANDLE, const D3DXMATRIX**, UINT) override { return E_FAIL; }
    HRESULT GetMatrixPointerArray(D3DXHANDLE, D3DXMATRIX**, UINT) override { return E_FAIL; }
    HRESULT SetMatrixTranspose(D3DXHANDLE, const D3DXMATRIX*) override { return E_FAIL; }
    HRESULT GetMatrixTranspose(D3DXHANDLE, D3DXMATRIX*) override { return E_FAIL; }
    HRESULT SetMatrixTransposeArray(D3DXHANDLE, const D3DXMATRIX*, UINT) override { return E_FAIL; }
    HRESULT GetMatrixTransposeArray(D3DXHANDLE, D3DXMATRIX*, UINT) override { return E_FAIL; }
    HRESULT SetMatrixTransposePointerArray(D3DXHANDLE, const D3DXMATRIX**, UINT) override { return E_FAIL; }
    HRESULT GetMatrixTransposePointerArray(D3DXHANDLE, D3DXMATRIX**, UINT) override { return E_FAIL; }
    HRESULT SetString(D3DXHANDLE, const char*) override { return E_FAIL; }
    HRESULT GetString(D3DXHANDLE, const char**) override { return E_FAIL; }
    HRESULT SetTexture(D3DXHANDLE, D3D9::IDirect3DBaseTexture9*) override { return E_FAIL; }
    HRESULT GetTexture(D3DXHANDLE, D3D9::IDirect3DBaseTexture9**) override { return E_FAIL; }
    HRESULT SetPixelShader(D3DXHANDLE, D3D9::IDirect3DPixelShader9*) override { return E_FAIL; }
    HRESULT GetPixelShader(D3DXHANDLE, D3D9::IDirect3DPixelShader9**) override { return E_FAIL; }
    HRESULT SetVertexShader(D3DXHANDLE, D3D9::IDirect3DVertexShader9*) override { return E_FAIL; }
    HRESULT GetVertexShader(D3DXHANDLE, D3D9::IDirect3DVertexShader9**) override { return E_FAIL; }
    HRESULT SetArrayRange(D3DXHANDLE, UINT, UINT) override { return E_FAIL; }

    HRESULT GetPool(ID3DXEffectPool**) override { return E_FAIL; }
    HRESULT SetTechnique(D3DXHANDLE technique) override { return IsOurs(technique) ? S_OK : E_INVALIDARG; }
    D3DXHANDLE GetCurrentTechnique() override { return g_technique; }
    HRESULT ValidateTechnique(D3DXHANDLE technique) override { return IsOurs(technique) ? S_OK : E_INVALIDARG; }
    // An enumeration sees one technique: null asks for the first and gets g_technique, and passing
    // g_technique back gives null with S_OK, which ends the walk. A foreign handle also gives
    // null, but with E_INVALIDARG.
    HRESULT FindNextValidTechnique(D3DXHANDLE technique, D3DXHANDLE* next) override {
        if (!next)
            return E_INVALIDARG;
        if (!technique) {
            *next = g_technique;
            return S_OK;
        }
        *next = nullptr;
        return IsOurs(technique) ? S_OK : E_INVALIDARG;
    }
    BOOL IsParameterUsed(D3DXHANDLE, D3DXHANDLE) override { return 0; }
    // One pass is reported, not zero, so that a caller's pass loop runs its body once; this effect
    // changes no device states for it.
    HRESULT Begin(UINT* passes, DWORD) override {
        if (passes)
            *passes = 1;
        return S_OK;
    }
    HRESULT BeginPass(UINT) override { return S_OK; }
    HRESULT CommitChanges() override { return S_OK; }
    HRESULT EndPass() override { return S_OK; }
    HRESULT End() override { return S_OK; }
    HRESULT GetDevice(D3D9::IDirect3DDevice9**) override { return E_FAIL; }
    HRESULT OnLostDevice() override { return S_OK; }
    HRESULT OnResetDevice() override { return S_OK; }
    // The manager is refused and no reference is taken on it.
    HRESULT SetStateManager(ID3DXEffectStateManager*) override { return E_FAIL; }
    HRESULT GetStateManager(ID3DXEffectStateManager**) override { return E_FAIL; }
    HRESULT BeginParameterBlock() override { return E_FAIL; }
    D3DXHANDLE EndParameterBlock() override { return nullptr; }
    HRESULT ApplyParameterBlock(D3DXHANDLE) override { return E_FAIL; }
    HRESULT CloneEffect(D3D9::IDirect3DDevice9*, ID3DXEffect**) override { return E_FAIL; }

private:
    // Private, so the object cannot be put on the stack or deleted from outside through this type;
    // Release is the way to end it.
    ~CD3DXEffectNop() override = default;
    // Compares addresses, not text: another string that spells "nop" is not accepted.
    static bool IsOurs(D3DXHANDLE technique) { return technique == g_technique; }

    // Counts the creator's reference, so the caller of CreateEffectNop owes one Release.
    ULONG m_references = 1;
};

}  // namespace

// Returns null when memory runs out, since the nothrow form does not throw.
ID3DXEffect* CreateEffectNop() {
    return new (std::nothrow) CD3DXEffectNop;
}

}  // namespace QNRw
