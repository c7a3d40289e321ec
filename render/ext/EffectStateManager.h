#pragma once

#include "platform/devices/d3dx9/D3DXEffect.h"

#include <array>
#include <cstdint>

namespace QNRw {

// The state manager every effect gets: the states its passes set go through
// the engine's caches instead of straight to the device. Counted by
// reference (1 at creation); Release at 0 answers 0 and destroys nothing.
// BeginStateSave and RestoreStates bracket one effect's drawing. No
// operation throws.
class IEffectStateManager : public D3DX9::ID3DXEffectStateManager {
public:
    virtual void BeginStateSave() = 0;
    // Puts back what the effect changed since the last restore.
    virtual void RestoreStates() = 0;
};

// Reference counting and QueryInterface.
class CEffectStateManagerBase : public IEffectStateManager {
public:
    D3DX9::HRESULT QueryInterface(D3DX9::REFIID iid, void** out) override;
    D3DX9::ULONG AddRef() override;
    D3DX9::ULONG Release() override;

protected:
    ~CEffectStateManagerBase() override = default;

private:
    uint32_t m_references = 1;
};

// Forwards every state to the engine's caches (shader constants and N-patch
// mode to the device) and records nothing. Transforms, materials and lights
// answer E_FAIL when the cache fails, the device operations when the device
// does; the other states always answer S_OK.
class CEffectStateManager : public CEffectStateManagerBase {
public:
    D3DX9::HRESULT SetTransform(D3D9::D3DTRANSFORMSTATETYPE state, const D3D9::D3DMATRIX* matrix) override;
    D3DX9::HRESULT SetMaterial(const D3D9::D3DMATERIAL9* material) override;
    D3DX9::HRESULT SetLight(D3D9::DWORD index, const D3D9::D3DLIGHT9* light) override;
    D3DX9::HRESULT LightEnable(D3D9::DWORD index, D3D9::BOOL enable) override;
    D3DX9::HRESULT SetRenderState(D3D9::D3DRENDERSTATETYPE state, D3D9::DWORD value) override;
    D3DX9::HRESULT SetTexture(D3D9::DWORD stage, D3D9::IDirect3DBaseTexture9* texture) override;
    D3DX9::HRESULT SetTextureStageState(D3D9::DWORD stage, D3D9::D3DTEXTURESTAGESTATETYPE type,
                                        D3D9::DWORD value) override;
    D3DX9::HRESULT SetSamplerState(D3D9::DWORD sampler, D3D9::D3DSAMPLERSTATETYPE type, D3D9::DWORD value) override;
    D3DX9::HRESULT SetNPatchMode(float segments) override;
    D3DX9::HRESULT SetFVF(D3D9::DWORD fvf) override;
    D3DX9::HRESULT SetVertexShader(D3D9::IDirect3DVertexShader9* shader) override;
    D3DX9::HRESULT SetVertexShaderConstantF(D3D9::UINT start, const float* data, D3D9::UINT count) override;
    D3DX9::HRESULT SetVertexShaderConstantI(D3D9::UINT start, const int* data, D3D9::UINT count) override;
    D3DX9::HRESULT SetVertexShaderConstantB(D3D9::UINT start, const D3D9::BOOL* data, D3D9::UINT count) override;
    D3DX9::HRESULT SetPixelShader(D3D9::IDirect3DPixelShader9* shader) override;
    D3DX9::HRESULT SetPixelShaderConstantF(D3D9::UINT start, const float* data, D3D9::UINT count) override;
    D3DX9::HRESULT SetPixelShaderConstantI(D3D9::UINT start, const int* data, D3D9::UINT count) override;
    D3DX9::HRESULT SetPixelShaderConstantB(D3D9::UINT start, const D3D9::BOOL* data, D3D9::UINT count) override;
    void BeginStateSave() override {}
    void RestoreStates() override {}

    // Effect files are untrusted: states outside the engine's tables are refused.
    static constexpr uint32_t RenderStates = 210;
    static constexpr uint32_t Stages = 8;
    static constexpr uint32_t StageStates = 33;
    static constexpr uint32_t Samplers = 16;
    static constexpr uint32_t SamplerStates = 14;
};

// Also records the value each state had in the engine's caches before the
// effect first changed it, and puts it back on RestoreStates: render states,
// stage and sampler states in the order they were first set, the view and
// projection, the texture transforms up to the last one set (to identity),
// the material (to the default) and the textures of stages up to the
// highest one bound. Recording is a flag test per call into fixed tables:
// it never allocates.
class CEffectStateManagerEx final : public CEffectStateManager {
public:
    CEffectStateManagerEx();

    D3DX9::HRESULT SetTransform(D3D9::D3DTRANSFORMSTATETYPE state, const D3D9::D3DMATRIX* matrix) override;
    D3DX9::HRESULT SetMaterial(const D3D9::D3DMATERIAL9* material) override;
    D3DX9::HRESULT SetRenderState(D3D9::D3DRENDERSTATETYPE state, D3D9::DWORD value) override;
    D3DX9::HRESULT SetTexture(D3D9::DWORD stage, D3D9::IDirect3DBaseTexture9* texture) override;
    D3DX9::HRESULT SetTextureStageState(D3D9::DWORD stage, D3D9::D3DTEXTURESTAGESTATETYPE type,
                                        D3D9::DWORD value) override;
    D3DX9::HRESULT SetSamplerState(D3D9::DWORD sampler, D3D9::D3DSAMPLERSTATETYPE type, D3D9::DWORD value) override;
    void BeginStateSave() override { ++m_saveCounter; }
    void RestoreStates() override;

    int32_t SaveCounter() const { return m_saveCounter; }
    int32_t LastTextureTransform() const { return m_lastTextureTransform; }
    int32_t HighestStage() const { return m_highestStage; }

private:
    struct StateEntry {
        uint32_t state;
        uint32_t previous;
    };
    struct StageEntry {
        uint32_t stage;
        uint32_t type;
        uint32_t previous;
    };

    void RestoreTransforms();

    uint8_t m_viewSaved = 0;
    uint8_t m_projectionSaved = 0;
    int32_t m_lastTextureTransform = -1;
    D3D9::D3DMATRIX m_savedView;
    D3D9::D3DMATRIX m_savedProjection;
    D3D9::D3DMATRIX m_identity;
    uint8_t m_materialChanged = 0;

    uint32_t m_renderCount = 0;
    std::array<uint8_t, RenderStates> m_renderChanged{};
    std::array<StateEntry, RenderStates> m_renderEntries{};

    int32_t m_highestStage = -1;

    uint32_t m_stageCount = 0;
    std::array<uint8_t, Stages * StageStates> m_stageChanged{};
    std::array<StageEntry, Stages * StageStates> m_stageEntries{};

    uint32_t m_samplerCount = 0;
    std::array<uint8_t, Samplers * SamplerStates> m_samplerChanged{};
    std::array<StageEntry, Samplers * SamplerStates> m_samplerEntries{};

    int32_t m_saveCounter = 0;
};

// A recording manager when bit 0 of `recording` is set, else a forwarding
// one; null when out of memory. The caller owns one reference.
IEffectStateManager* CreateEffectStateManager(uint32_t recording);

}  // namespace QNRw
