/*
 * Wraps a D3DX effect and decides which of its techniques is drawn with. Init looks up handles,
 * reads the effect's properties and options, and ends in SelectTechnique, which takes the first
 * technique that agrees with the options and validates on the device. Drawing runs from Begin or
 * BeginEffect through BeginPass to End, with an optional state manager saving and restoring states
 * around it. Device loss can postpone the selection until OnDeviceReset. Each Init takes a new
 * serial number, by which CEffectParamHandle notices that its cached handle is out of date.
 */
#include "render/ext/Effect.h"

#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/ext/EffectOptions.h"
#include "render/ext/EffectStateManager.h"

#include <cctype>
#include <cstring>

namespace QNRw {

namespace {

using namespace D3DX9;
using namespace D3D9;

// Incremented before use, so the first serial is 1 and 0 is left for a cleared CEffectParamHandle.
uint32_t g_serial = 0;

// True when `text` begins with `prefix`, ignoring ASCII case.
bool StartsWithNoCase(const char* text, const char* prefix) {
    // A text shorter than the prefix fails at its terminating zero, so nothing beyond it is read.
    for (; *prefix; ++text, ++prefix) {
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    }
    return true;
}

bool EqualsNoCase(const char* a, const char* b) {
    return StartsWithNoCase(a, b) && a[std::strlen(b)] == '\0';
}

constexpr const char* HandleSemantics[CEffect::HandleCount] = {
    "World",          "WorldView",  "WorldViewProjection", "TextureTransform0",
    "Diffuse0",       "Diffuse1",   "MaterialDiffuseAmbient", "MaterialEmissive",
    "Bones",          "PlayerColor", "WorldEx",
};

// Parallel to HandleSemantics: SetUsedBits uses one index for both the handle and its flag, so the
// two tables must keep the same order.
constexpr uint32_t HandleUsedBits[CEffect::HandleCount] = {
    CEffect::FlagUsesWorld,          CEffect::FlagUsesWorldView,
    CEffect::FlagUsesWorldViewProjection, CEffect::FlagUsesTextureTransform0,
    CEffect::FlagUsesDiffuse0,       CEffect::FlagUsesDiffuse1,
    CEffect::FlagUsesMaterialDiffuseAmbient, CEffect::FlagUsesMaterialEmissive,
    CEffect::FlagUsesBones,          CEffect::FlagUsesPlayerColor,
    CEffect::FlagUsesWorldEx,
};

// Bits 12 to 23, cleared as a group whenever a technique is selected anew.
constexpr uint32_t UsedBits = 0xFFF000;

struct BoolProperty {
    const char* name;
    uint32_t flag;
};

constexpr BoolProperty BoolProperties[] = {
    {"EffectProperty_IsUnit", CEffect::FlagIsUnit},
    {"EffectProperty_RenderReflection", CEffect::FlagRenderReflection},
    {"EffectProperty_SaveShaderState", CEffect::FlagSaveShaderState},
    {"EffectProperty_SwapTexture0And1", CEffect::FlagSwapTexture0And1},
    {"EffectProperty_OcclusionReceiver", CEffect::FlagOcclusionReceiver},
    {"EffectProperty_RenderAlphaZOnlyPass", CEffect::FlagRenderAlphaZOnlyPass},
    {"EffectProperty_OcclusionCaster", CEffect::FlagOcclusionCaster},
};

std::unique_ptr<char[]> Copy(const char* text) {
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text);
    std::unique_ptr<char[]> copy(new char[length + 1]);
    std::memcpy(copy.get(), text, length + 1);
    return copy;
}

// The text answered belongs to the D3DX effect; ReadProperties copies it so that the names do not
// depend on the effect's storage.
const char* StringParameter(ID3DXEffect* effect, const char* name) {
    const D3DXHANDLE handle = effect->GetParameterByName(nullptr, name);
    const char* text = nullptr;
    if (!handle || effect->GetString(handle, &text) < 0)
        return nullptr;
    return text;
}

// The state every technique is validated and begun from: fixed function, no
// textures, diffuse colour only.
void SetKnownDeviceState() {
    RwD3D9SetVertexShaderCached(nullptr);
    RwD3D9SetPixelShaderCached(nullptr);
    RwD3D9SetRaster(nullptr, 0);
    RwD3D9SetRaster(nullptr, 1);
    for (uint32_t type : {D3DTSS_COLOROP, D3DTSS_ALPHAOP})
        RwD3D9SetTextureStageStateCached(0, type, D3DTOP_SELECTARG2);
    for (uint32_t type : {D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2})
        RwD3D9SetTextureStageStateCached(0, type, D3DTA_DIFFUSE);
    RwD3D9SetTextureStageStateCached(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    RwD3D9SetTextureStageStateCached(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    for (uint32_t stage = 0; stage < 4; ++stage) {
        RwD3D9SetTextureStageStateCached(stage, D3DTSS_TEXCOORDINDEX, stage);
        RwD3D9SetTextureStageStateCached(stage, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
    }
    for (uint32_t state : {D3DRS_DEPTHBIAS, D3DRS_SLOPESCALEDEPTHBIAS, D3DRS_LIGHTING, D3DRS_FOGENABLE,
                           D3DRS_COLORVERTEX})
        RwD3D9SetRenderStateCached(state, 0);
    // Validation looks at the device itself, so the states set through the cache must have reached
    // it by then.
    RwD3D9FlushStates();
}

}  // namespace

// Stores the effect only. Handles, properties and technique come from Init, which may be given
// this same pointer.
CEffect::CEffect(ID3DXEffect* effect) : m_effect(effect), m_serial(++g_serial) {}

CEffect::~CEffect() {
    m_name.reset();
    // Releases the effect and the names read from it. Init leaves m_name and the state manager
    // alone, so the destructor handles those two itself.
    Init(nullptr);
    if (m_stateManager)
        m_stateManager->Release();
}

void CEffect::SetName(const char* name) {
    m_name = Copy(name);
}

void CEffect::SetStateManager(IEffectStateManager* manager) {
    // The new manager is referenced before the old one is released, so setting the same manager
    // again cannot destroy it in between.
    if (manager)
        manager->AddRef();
    if (m_stateManager)
        m_stateManager->Release();
    m_stateManager = manager;
    if (m_effect)
        m_effect->SetStateManager(manager);
}

void CEffect::Init(ID3DXEffect* effect) {
    for (D3DXHANDLE& handle : m_handles)
        handle = nullptr;
    m_luminance = nullptr;
    m_luminanceValue = 1.0f;
    m_flags = 0;
    m_priority = 0;
    // An effect passed in again is not released, since it is taken over once more below.
    if (m_effect && m_effect != effect)
        m_effect->Release();
    m_effect = nullptr;
    m_ffpName.reset();
    m_fallbackName.reset();
    // Also changes when the same effect comes back, so cached parameter handles are looked up
    // again in every case.
    m_serial = ++g_serial;
    m_optionMask = 0;
    m_optionsApplied = 0;
    if (!effect)
        return;

    m_effect = effect;
    m_effect->SetStateManager(m_stateManager);
    for (uint32_t i = 0; i < HandleCount; ++i)
        m_handles[i] = effect->GetParameterBySemantic(nullptr, HandleSemantics[i]);
    if (!m_handles[HandleDiffuse0])
        m_handles[HandleDiffuse0] = effect->GetParameterBySemantic(nullptr, "Diffuse");
    m_luminance = effect->GetParameterBySemantic(nullptr, "Luminance");
    if (m_luminance)
        effect->SetFloat(m_luminance, m_luminanceValue);
    ReadProperties();
    // m_options outlives Init, so its mask is worked out afresh for the new effect's annotations
    // before a technique is chosen.
    SetOptions(m_options);
    SelectTechnique(true);
}

void CEffect::ReadProperties() {
    // EffectProperty_SaveStates2 wins over the other property. An effect with neither gets
    // FlagSaveStates, and one with only EffectProperty_DoNotSaveStates set gets neither flag.
    if (GetBoolParameter("EffectProperty_SaveStates2", false))
        m_flags |= FlagSaveStates2;
    else if (!GetBoolParameter("EffectProperty_DoNotSaveStates", false))
        m_flags |= FlagSaveStates;
    for (const BoolProperty& property : BoolProperties) {
        if (GetBoolParameter(property.name, false))
            m_flags |= property.flag;
        else
            m_flags &= ~property.flag;
    }
    m_ffpName = Copy(StringParameter(m_effect, "EffectProperty_FFPEffect"));
    m_fallbackName = Copy(StringParameter(m_effect, "EffectProperty_FallbackEffect"));
    int priority = 0;
    const D3DXHANDLE handle = m_effect->GetParameterByName(nullptr, "EffectProperty_Priority");
    if (handle && m_effect->GetInt(handle, &priority) >= 0)
        m_priority = priority;
}

void CEffect::SetOptions(IEffectOptions* options) {
    // Only the pointer is kept and no reference is taken, so the options must stay alive while
    // they are set. This call selects no technique; that is left to SelectTechnique or
    // ReselectIfOptionsChanged.
    m_options = options;
    m_optionMask = 0;
    m_optionsApplied = 0;
    if (!options || !m_effect)
        return;
    D3DXEFFECT_DESC desc;
    if (m_effect->GetDesc(&desc) < 0)
        return;
    for (UINT t = 0; t < desc.Techniques; ++t) {
        const D3DXHANDLE technique = m_effect->GetTechnique(t);
        D3DXTECHNIQUE_DESC techniqueDesc;
        if (!technique || m_effect->GetTechniqueDesc(technique, &techniqueDesc) < 0)
            continue;
        for (UINT a = 0; a < techniqueDesc.Annotations; ++a) {
            bool negated = false;
            if (const char* name = GetAnnotationOption(technique, a, &negated)) {
                // The mask gathers the options named by any technique, so changes to others can be
                // ignored later. Index 0 adds nothing; index 5 adds 1 << 5, or 0x20.
                if (const uint32_t index = options->GetOptionIndex(name))
                    m_optionMask |= 1u << (index % 32);
            }
        }
    }
}

// Reads one annotation as an option name with an optional sign: "-Fog" answers "Fog" with negated
// true, while "+Fog" and "Fog" answer it with negated false. An annotation that is not a string,
// or holds nothing after the sign, answers null.
const char* CEffect::GetAnnotationOption(D3DXHANDLE technique, uint32_t index, bool* negated) {
    *negated = false;
    const D3DXHANDLE annotation = m_effect->GetAnnotation(technique, index);
    D3DXPARAMETER_DESC desc;
    const char* text = nullptr;
    if (!annotation || m_effect->GetParameterDesc(annotation, &desc) < 0 || desc.Type != D3DXPT_STRING ||
        m_effect->GetString(annotation, &text) < 0 || !text)
        return nullptr;
    if (*text == '-') {
        *negated = true;
        ++text;
    } else if (*text == '+') {
        ++text;
    }
    return *text ? text : nullptr;
}

bool CEffect::TechniqueMatchesOptions(D3DXHANDLE technique) {
    if (!m_options)
        return true;
    D3DXTECHNIQUE_DESC desc;
    if (m_effect->GetTechniqueDesc(technique, &desc) < 0)
        return false;
    for (UINT a = 0; a < desc.Annotations; ++a) {
        bool negated = false;
        const char* name = GetAnnotationOption(technique, a, &negated);
        // A plain name needs the option on and a negated one needs it off; one disagreement
        // rejects the technique. Without option annotations a technique matches whatever is set.
        if (name && (m_options->IsOptionSet(name) != 0) == negated)
            return false;
    }
    return true;
}

// Only adds bits, so SelectTechnique clears the earlier technique's bits first.
void CEffect::SetUsedBits(D3DXHANDLE technique) {
    for (uint32_t i = 0; i < HandleCount; ++i) {
        if (m_handles[i] && m_effect->IsParameterUsed(m_handles[i], technique))
            m_flags |= HandleUsedBits[i];
    }
    if (m_luminance && m_effect->IsParameterUsed(m_luminance, technique))
        m_flags |= FlagUsesLuminance;
}

// Tries the techniques in the effect's own order and stops at the first that can be used. If none
// can, FlagUsable stays clear and BeginEffect refuses to start. The options' bits are recorded at
// the outset, so ReselectIfOptionsChanged compares against what this choice was based on.
void CEffect::SelectTechnique(bool resetDevice) {
    m_flags &= ~(FlagUsable | FlagSelectionPending | UsedBits | FlagFallback);
    if (m_options)
        m_optionsApplied = m_options->GetBits();
    if (!m_effect)
        return;
    // Nothing can be validated on a lost device; OnDeviceReset makes the selection later.
    if (m_flags & FlagDeviceLost) {
        m_flags |= FlagSelectionPending;
        return;
    }
    if (resetDevice) {
        m_effect->OnLostDevice();
        m_effect->OnResetDevice();
    }
    SetKnownDeviceState();

    D3DXEFFECT_DESC desc;
    if (m_effect->GetDesc(&desc) < 0)
        return;
    for (UINT t = 0; t < desc.Techniques; ++t) {
        const D3DXHANDLE technique = m_effect->GetTechnique(t);
        D3DXTECHNIQUE_DESC techniqueDesc;
        if (!technique || m_effect->GetTechniqueDesc(technique, &techniqueDesc) < 0)
            continue;
        const char* name = techniqueDesc.Name ? techniqueDesc.Name : "";
        // A technique called "nop" ends the search: those after it are not tried and the effect
        // stays unusable.
        if (EqualsNoCase(name, "nop"))
            return;
        if (!TechniqueMatchesOptions(technique))
            continue;
        const HRESULT validation = m_effect->ValidateTechnique(technique);
        // Tested before the general failure check, which would move on to the next technique
        // although the loss says nothing about this one.
        if (validation == D3DERR_DEVICELOST) {
            m_flags |= FlagSelectionPending;
            return;
        }
        if (validation < 0 || m_effect->SetTechnique(technique) < 0)
            continue;
        SetUsedBits(technique);
        m_flags |= FlagUsable;
        // The prefix is enough, so "Fallback_Low" counts as well.
        if (StartsWithNoCase(name, "fallback"))
            m_flags |= FlagFallback;
        return;
    }
}

void CEffect::ReselectIfOptionsChanged() {
    if (!m_options || !m_effect)
        return;
    const uint32_t bits = m_options->GetBits();
    // Only changed bits that some technique names matter. If bits go from 4 to 6, the difference
    // is 2: a mask of 2 continues, a mask of 8 returns.
    if (((bits ^ m_optionsApplied) & m_optionMask) == 0)
        return;
    m_optionsApplied = bits;
    D3DXEFFECT_DESC desc;
    if (m_effect->GetDesc(&desc) < 0)
        return;
    // Null when no technique is in use; then the first one that matches starts a selection.
    const D3DXHANDLE current = (m_flags & FlagUsable) ? m_effect->GetCurrentTechnique() : nullptr;
    for (UINT t = 0; t < desc.Techniques; ++t) {
        const D3DXHANDLE technique = m_effect->GetTechnique(t);
        D3DXTECHNIQUE_DESC techniqueDesc;
        if (!technique || m_effect->GetTechniqueDesc(technique, &techniqueDesc) < 0)
            continue;
        const bool matches = TechniqueMatchesOptions(technique);
        // Reaching the current technique means that no earlier one matches, so it is kept if it
        // still agrees with the options. A match found before it takes precedence and leads to a
        // new selection.
        if (technique == current) {
            if (!matches)
                SelectTechnique(true);
            return;
        }
        if (matches) {
            SelectTechnique(true);
            return;
        }
    }
}

void CEffect::OnDeviceLost() {
    m_flags |= FlagDeviceLost;
    if (m_effect)
        m_effect->OnLostDevice();
}

void CEffect::OnDeviceReset() {
    m_flags &= ~FlagDeviceLost;
    if (m_effect)
        m_effect->OnResetDevice();
    // The lost flag is already cleared, or the selection would be postponed again. False is passed
    // because the effect has just been reset above.
    if (m_flags & FlagSelectionPending)
        SelectTechnique(false);
}

bool CEffect::BeginEffect() {
    if (!(m_flags & FlagUsable))
        return false;
    if (m_stateManager)
        m_stateManager->BeginStateSave();
    m_currentPass = -1;
    m_passCount = 0;
    RwD3D9SetVertexShaderCached(nullptr);
    RwD3D9SetPixelShaderCached(nullptr);
    // D3DX is told not to save device states itself; the state manager, when there is one, does so
    // from BeginStateSave to RestoreStates.
    DWORD flags = D3DXFX_DONOTSAVESTATE;
    if (!(m_flags & FlagSaveShaderState))
        flags |= D3DXFX_DONOTSAVESHADERSTATE;
    UINT passes = 0;
    if (m_effect->Begin(&passes, flags) < 0) {
        m_currentPass = -1;
        m_passCount = 0;
        // The caller gets false and has no End to call, so the save begun above is closed here.
        if (m_stateManager)
            m_stateManager->RestoreStates();
        return false;
    }
    m_passCount = passes;
    return true;
}

bool CEffect::Begin() {
    if (!BeginEffect())
        return false;
    // BeginEffect leaves no pass open, so pass 0 begins here and the caller can draw at once.
    if (m_currentPass != 0)
        BeginPass(0);
    return true;
}

void CEffect::BeginPass(uint32_t pass) {
    if (!m_effect)
        return;
    // D3DX needs the open pass ended before another begins, so callers can step through the passes
    // without ending each themselves.
    if (m_currentPass >= 0)
        m_effect->EndPass();
    m_effect->BeginPass(pass);
    m_currentPass = static_cast<int32_t>(pass);
    // Sends the states the pass left in the cache to the device before anything is drawn.
    RwD3D9FlushStates();
}

// Undoes a successful Begin or BeginEffect in reverse: the open pass, the effect, then the saved
// states.
void CEffect::End() {
    if (m_effect) {
        if (m_currentPass >= 0)
            m_effect->EndPass();
        m_effect->End();
    }
    m_passCount = 0;
    m_currentPass = -1;
    if (m_stateManager)
        m_stateManager->RestoreStates();
}

// A missing or unreadable parameter gives the fallback, which makes every property optional in an
// effect.
bool CEffect::GetBoolParameter(const char* name, bool fallback) const {
    if (!name || !*name || !m_effect)
        return fallback;
    const D3DXHANDLE handle = m_effect->GetParameterByName(nullptr, name);
    BOOL value = 0;
    if (!handle || m_effect->GetBool(handle, &value) < 0)
        return fallback;
    return value != 0;
}

void CEffectFloatParam::Send(const CEffect* effect) {
    if (handle)
        effect->GetD3DXEffect()->SetFloat(handle, m_value);
}

void CEffectFloatParam::LookupByName(const CEffect* effect, const char* name) {
    handle = effect && effect->GetD3DXEffect() ? effect->GetD3DXEffect()->GetParameterByName(nullptr, name) : nullptr;
    // Sends the remembered value at once, so one set before the effect existed, say 0.5, still
    // reaches it.
    if (handle)
        Send(effect);
}

void CEffectFloatParam::LookupBySemantic(const CEffect* effect, const char* semantic) {
    handle = effect && effect->GetD3DXEffect() ? effect->GetD3DXEffect()->GetParameterBySemantic(nullptr, semantic)
                                               : nullptr;
    if (handle)
        Send(effect);
}

// Answers whether the value was sent, not whether it changed: without an effect or handle it is
// remembered for the next lookup and the answer is false.
bool CEffectFloatParam::Set(const CEffect* effect, float value) {
    if (value == m_value)
        return false;
    m_value = value;
    if (!effect || !effect->GetD3DXEffect() || !handle)
        return false;
    Send(effect);
    return true;
}

void CEffectParamHandle::Lookup(const CEffect* effect, const char* name) {
    if (!effect) {
        Clear();
        return;
    }
    // The serial is kept even if the name is not found, so a missing parameter is not searched for
    // on every call.
    serial = effect->GetSerial();
    handle = name && *name && effect->GetD3DXEffect() ? effect->GetD3DXEffect()->GetParameterByName(nullptr, name)
                                                      : nullptr;
}

void CEffectParamHandle::Clear() {
    handle = nullptr;
    serial = 0;
}

D3DXHANDLE CEffectParamHandle::Resolve(const CEffect* effect, const char* name) {
    if (!effect)
        Clear();
    else if (effect->GetSerial() != serial)
        Lookup(effect, name);
    return handle;
}

bool CEffectParamHandle::SetTexture(const CEffect* effect, const char* name, IDirect3DBaseTexture9* texture) {
    // A null effect resolves to a null handle, which ends the expression before the effect is
    // dereferenced.
    return Resolve(effect, name) && effect->GetD3DXEffect()->SetTexture(handle, texture) >= 0;
}

bool CEffectParamHandle::SetMatrix(const CEffect* effect, const char* name, const D3DXMATRIX* matrix) {
    return Resolve(effect, name) && effect->GetD3DXEffect()->SetMatrix(handle, matrix) >= 0;
}

}  // namespace QNRw
