/*
 * Receives the state changes a D3DX effect makes and passes them to the engine's cached setters,
 * or straight to the device for shader constants and N-patches. CEffectStateManagerEx also records
 * what an effect touches, noting a former value before the base class overwrites it, and
 * RestoreStates undoes the recorded changes and empties the records. Render, stage and sampler
 * states, view and projection get their former values back, while the material, textures and
 * texture transforms are reset to defaults. World transforms, lights, the FVF, shaders, constants
 * and the N-patch mode are not put back.
 */
#include "render/ext/EffectStateManager.h"

#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/ext/TransformCache.h"

#include <new>

namespace QNRw {

namespace {

using namespace D3DX9;
using D3D9::BOOL;
using D3D9::DWORD;
using D3D9::UINT;

// The engine's caches hold 8 stages and samplers; the record tables have
// room for 16 samplers, but a sampler the cache has no slot for is refused.
constexpr uint32_t CachedStages = D3D9::D3D9_TEXTURESTAGE_COUNT;

HRESULT Result(bool ok) {
    return ok ? S_OK : E_FAIL;
}

// Shader constants and N-patches go to the device itself; none without one.
D3D9::IDirect3DDevice9* Device() {
    return RwD3D9GetDevice();
}

// The state number indexes the record tables of the recording manager, so it is checked before any
// table is touched.
bool ValidRenderState(uint32_t state) {
    return state < CEffectStateManager::RenderStates;
}
bool ValidStageState(uint32_t stage, uint32_t type) {
    return stage < CEffectStateManager::Stages && type < CEffectStateManager::StageStates;
}
bool ValidSamplerState(uint32_t sampler, uint32_t type) {
    return sampler < CachedStages && sampler < CEffectStateManager::Samplers &&
           type < CEffectStateManager::SamplerStates;
}

D3D9::D3DMATRIX StateIdentityMatrix() {
    D3D9::D3DMATRIX m;
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}

// The material RestoreStates installs after an effect has changed it, since the former one is not
// saved: white diffuse and ambient, no specular or emission.
D3D9::D3DMATERIAL9 DefaultMaterial() {
    D3D9::D3DMATERIAL9 material;
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Specular = {0.0f, 0.0f, 0.0f, 0.0f};
    material.Emissive = {0.0f, 0.0f, 0.0f, 0.0f};
    material.Power = 0.0f;
    return material;
}

}  // namespace

// Follows the COM rules: a successful query hands the caller a reference it must release, and an
// unknown interface sets the output to null.
HRESULT CEffectStateManagerBase::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_INVALIDARG;
    if (iid == IID_IUnknown || iid == IID_ID3DXEffectStateManager) {
        *out = static_cast<ID3DXEffectStateManager*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CEffectStateManagerBase::AddRef() {
    return ++m_references;
}

ULONG CEffectStateManagerBase::Release() {
    // A call at zero leaves the count alone instead of wrapping it round or deleting the object
    // again.
    if (m_references == 0)
        return 0;
    if (--m_references > 0)
        return m_references;
    // No member may be read after this, hence the literal zero returned below.
    delete this;
    return 0;
}

HRESULT CEffectStateManager::SetTransform(D3D9::D3DTRANSFORMSTATETYPE state, const D3D9::D3DMATRIX* matrix) {
    return Result(SetTransformCached(state, matrix));
}

HRESULT CEffectStateManager::SetMaterial(const D3D9::D3DMATERIAL9* material) {
    // A null material fails here and never reaches the cache; SetLight treats a null light the
    // same way.
    return Result(material && RwD3D9SetMaterialCached(material));
}

HRESULT CEffectStateManager::SetLight(DWORD index, const D3D9::D3DLIGHT9* light) {
    return Result(light && RwD3D9SetLightCached(index, light));
}

HRESULT CEffectStateManager::LightEnable(DWORD index, BOOL enable) {
    return Result(RwD3D9EnableLightCached(index, enable));
}

HRESULT CEffectStateManager::SetRenderState(D3D9::D3DRENDERSTATETYPE state, DWORD value) {
    if (!ValidRenderState(state))
        return E_FAIL;
    // The setter's outcome is not looked at, so S_OK means only that the state number was in
    // range. The texture, stage and sampler setters work the same way.
    RwD3D9SetRenderStateCached(state, value);
    return S_OK;
}

HRESULT CEffectStateManager::SetTexture(DWORD stage, D3D9::IDirect3DBaseTexture9* texture) {
    // The limit is the number of stages the engine caches, so a texture for a higher sampler,
    // vertex texture samplers included, is refused.
    if (stage >= CachedStages)
        return E_FAIL;
    RwD3D9SetDeviceTexture(texture, stage);
    return S_OK;
}

HRESULT CEffectStateManager::SetTextureStageState(DWORD stage, D3D9::D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (!ValidStageState(stage, type))
        return E_FAIL;
    RwD3D9SetTextureStageStateCached(stage, type, value);
    return S_OK;
}

HRESULT CEffectStateManager::SetSamplerState(DWORD sampler, D3D9::D3DSAMPLERSTATETYPE type, DWORD value) {
    if (!ValidSamplerState(sampler, type))
        return E_FAIL;
    RwD3D9SetSamplerStateCached(sampler, type, value);
    return S_OK;
}

HRESULT CEffectStateManager::SetNPatchMode(float segments) {
    D3D9::IDirect3DDevice9* device = Device();
    // An HRESULT of zero or more is a success. Any device error is reported as plain E_FAIL, as is
    // a missing device; the constant setters below do the same.
    return Result(device && device->SetNPatchMode(segments) >= 0);
}

HRESULT CEffectStateManager::SetFVF(DWORD fvf) {
    RwD3D9SetFVFCached(fvf);
    return S_OK;
}

HRESULT CEffectStateManager::SetVertexShader(D3D9::IDirect3DVertexShader9* shader) {
    RwD3D9SetVertexShaderCached(shader);
    return S_OK;
}

HRESULT CEffectStateManager::SetPixelShader(D3D9::IDirect3DPixelShader9* shader) {
    RwD3D9SetPixelShaderCached(shader);
    return S_OK;
}

HRESULT CEffectStateManager::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
    D3D9::IDirect3DDevice9* device = Device();
    return Result(device && device->SetVertexShaderConstantF(start, data, count) >= 0);
}

HRESULT CEffectStateManager::SetVertexShaderConstantI(UINT start, const int* data, UINT count) {
    D3D9::IDirect3DDevice9* device = Device();
    return Result(device && device->SetVertexShaderConstantI(start, data, count) >= 0);
}

HRESULT CEffectStateManager::SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) {
    D3D9::IDirect3DDevice9* device = Device();
    return Result(device && device->SetVertexShaderConstantB(start, data, count) >= 0);
}

HRESULT CEffectStateManager::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
    D3D9::IDirect3DDevice9* device = Device();
    return Result(device && device->SetPixelShaderConstantF(start, data, count) >= 0);
}

HRESULT CEffectStateManager::SetPixelShaderConstantI(UINT start, const int* data, UINT count) {
    D3D9::IDirect3DDevice9* device = Device();
    return Result(device && device->SetPixelShaderConstantI(start, data, count) >= 0);
}

HRESULT CEffectStateManager::SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) {
    D3D9::IDirect3DDevice9* device = Device();
    return Result(device && device->SetPixelShaderConstantB(start, data, count) >= 0);
}

CEffectStateManagerEx::CEffectStateManagerEx() : m_identity(StateIdentityMatrix()) {}

// Saves the view and the projection the first time each is set after a restore. Later sets skip
// the save, so the matrix kept is the one from before the effect and not one of the effect's own.
// Other transforms, such as world matrices, pass through without a saved value.
HRESULT CEffectStateManagerEx::SetTransform(D3D9::D3DTRANSFORMSTATETYPE state, const D3D9::D3DMATRIX* matrix) {
    if (state == D3D9::D3DTS_VIEW && !m_viewSaved) {
        RwD3D9GetTransformCached(state, &m_savedView);
        m_viewSaved = 1;
    } else if (state == D3D9::D3DTS_PROJECTION && !m_projectionSaved) {
        RwD3D9GetTransformCached(state, &m_savedProjection);
        m_projectionSaved = 1;
    } else if (state >= D3D9::D3DTS_TEXTURE0 && state <= D3D9::D3DTS_TEXTURE7) {
        m_lastTextureTransform = static_cast<int32_t>(state);
    }
    return CEffectStateManager::SetTransform(state, matrix);
}

HRESULT CEffectStateManagerEx::SetMaterial(const D3D9::D3DMATERIAL9* material) {
    // Only the fact of a change is noted, and it is noted even when the base class then refuses
    // the material.
    m_materialChanged = 1;
    return CEffectStateManager::SetMaterial(material);
}

// Records the former value on the first change only. If a state holds 3 and the effect sets 1 and
// then 2, the entry keeps 3 and the restore returns to 3. One entry per state also means the list
// never needs more than RenderStates entries between restores.
HRESULT CEffectStateManagerEx::SetRenderState(D3D9::D3DRENDERSTATETYPE state, DWORD value) {
    if (!ValidRenderState(state))
        return E_FAIL;
    if (!m_renderChanged[state]) {
        m_renderChanged[state] = 1;
        StateEntry& entry = m_renderEntries[m_renderCount++];
        entry.state = state;
        // The old value must be read before the base class call below replaces it in the cache.
        RwD3D9GetRenderStateCached(state, &entry.previous);
    }
    return CEffectStateManager::SetRenderState(state, value);
}

HRESULT CEffectStateManagerEx::SetTexture(DWORD stage, D3D9::IDirect3DBaseTexture9* texture) {
    if (stage >= CachedStages)
        return E_FAIL;
    // Only a real texture raises the mark; setting null leaves nothing behind to clear.
    if (texture && static_cast<int32_t>(stage) > m_highestStage)
        m_highestStage = static_cast<int32_t>(stage);
    return CEffectStateManager::SetTexture(stage, texture);
}

HRESULT CEffectStateManagerEx::SetTextureStageState(DWORD stage, D3D9::D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (!ValidStageState(stage, type))
        return E_FAIL;
    // Gives each pair of stage and type a flag of its own, as type is below StageStates: stage 1,
    // type 4 is slot StageStates + 4. RestoreStates clears flags by the same formula, so the two
    // must change together.
    const uint32_t slot = stage * StageStates + type;
    if (!m_stageChanged[slot]) {
        m_stageChanged[slot] = 1;
        StageEntry& entry = m_stageEntries[m_stageCount++];
        entry.stage = stage;
        entry.type = type;
        RwD3D9GetTextureStageStateCached(stage, type, &entry.previous);
    }
    return CEffectStateManager::SetTextureStageState(stage, type, value);
}

HRESULT CEffectStateManagerEx::SetSamplerState(DWORD sampler, D3D9::D3DSAMPLERSTATETYPE type, DWORD value) {
    if (!ValidSamplerState(sampler, type))
        return E_FAIL;
    // Same scheme as the stage states, but with SamplerStates as the row length. The range check
    // has to come first, because a larger type would land in the next sampler's row.
    const uint32_t slot = sampler * SamplerStates + type;
    if (!m_samplerChanged[slot]) {
        m_samplerChanged[slot] = 1;
        StageEntry& entry = m_samplerEntries[m_samplerCount++];
        entry.stage = sampler;
        entry.type = type;
        RwD3D9GetSamplerStateCached(sampler, type, &entry.previous);
    }
    return CEffectStateManager::SetSamplerState(sampler, type, value);
}

// Writes through the cached setters and not through this class's SetTransform, which would take
// the effect's matrix for one to save now that the flag is clear.
void CEffectStateManagerEx::RestoreTransforms() {
    if (m_viewSaved) {
        m_viewSaved = 0;
        RwD3D9SetTransformCached(D3D9::D3DTS_VIEW, &m_savedView);
    }
    if (m_projectionSaved) {
        m_projectionSaved = 0;
        RwD3D9SetTransformCached(D3D9::D3DTS_PROJECTION, &m_savedProjection);
    }
    if (m_lastTextureTransform >= static_cast<int32_t>(D3D9::D3DTS_TEXTURE0)) {
        // Texture matrices have no saved value, so they become identity. After an effect that set
        // only D3DTS_TEXTURE2, the loop resets textures 0, 1 and 2.
        for (int32_t state = D3D9::D3DTS_TEXTURE0; state <= m_lastTextureTransform; ++state)
            SetTransformCached(static_cast<uint32_t>(state), &m_identity);
        m_lastTextureTransform = -1;
    }
}

// Undoes everything recorded since the last restore and leaves the records empty, so the next
// effect starts afresh. It calls the engine's setters directly, since the overrides of this class
// would add entries to the lists being walked. Within a list the order does not matter, as no
// state appears twice.
void CEffectStateManagerEx::RestoreStates() {
    --m_saveCounter;
    RestoreTransforms();

    for (uint32_t i = 0; i < m_renderCount; ++i) {
        const StateEntry& entry = m_renderEntries[i];
        RwD3D9SetRenderStateCached(entry.state, entry.previous);
        // Clearing the flag lets the next change of this state be recorded again; left set, that
        // change would never be undone.
        m_renderChanged[entry.state] = 0;
    }
    m_renderCount = 0;

    if (m_materialChanged) {
        m_materialChanged = 0;
        const D3D9::D3DMATERIAL9 material = DefaultMaterial();
        RwD3D9SetMaterialCached(&material);
    }

    // Clears every stage up to the highest that received a texture, including stages the effect
    // skipped: a highest stage of 2 empties 0, 1 and 2. With the mark at -1 the loop does not run.
    for (int32_t stage = 0; stage <= m_highestStage; ++stage)
        RwD3D9SetRaster(nullptr, static_cast<uint32_t>(stage));
    m_highestStage = -1;

    for (uint32_t i = 0; i < m_stageCount; ++i) {
        const StageEntry& entry = m_stageEntries[i];
        RwD3D9SetTextureStageStateCached(entry.stage, entry.type, entry.previous);
        m_stageChanged[entry.stage * StageStates + entry.type] = 0;
    }
    m_stageCount = 0;

    for (uint32_t i = 0; i < m_samplerCount; ++i) {
        const StageEntry& entry = m_samplerEntries[i];
        RwD3D9SetSamplerStateCached(entry.stage, entry.type, entry.previous);
        m_samplerChanged[entry.stage * SamplerStates + entry.type] = 0;
    }
    m_samplerCount = 0;
}

// Bit 0 alone chooses the recording manager; other bits are ignored. The result is null when
// memory runs out, so callers must check it.
IEffectStateManager* CreateEffectStateManager(uint32_t recording) {
    if (recording & 1)
        return new (std::nothrow) CEffectStateManagerEx;
    return new (std::nothrow) CEffectStateManager;
}

}  // namespace QNRw
