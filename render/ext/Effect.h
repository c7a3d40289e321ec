#pragma once

#include "platform/devices/d3dx9/D3DXEffect.h"
#include "render/ext/ResourceManager.h"

#include <cstdint>
#include <memory>

namespace QNRw {

class IEffectOptions;
class IEffectStateManager;

// One compiled effect file: reads its "EffectProperty_" parameters, picks
// the first technique (in file order) that fits the current effect options
// and validates on the device, and brackets drawing with Begin/BeginPass/End
// while its state manager saves and restores device states. A technique
// named "nop" ends the search: such an effect loads but is never usable.
// Holds a reference on the D3DX effect and on the state manager; the options
// are borrowed. Flags are the Flag* bits below. Nothing throws.
class CEffect {
public:
    enum Flag : uint32_t {
        FlagSaveStates = 0x1,
        FlagSaveShaderState = 0x2,
        FlagSwapTexture0And1 = 0x4,
        FlagUsable = 0x8,
        FlagSelectionPending = 0x10,
        FlagSaveStates2 = 0x20,
        FlagIsUnit = 0x40,
        FlagRenderReflection = 0x80,
        FlagOcclusionReceiver = 0x100,
        FlagRenderAlphaZOnlyPass = 0x200,
        FlagOcclusionCaster = 0x400,
        FlagDeviceLost = 0x800,
        FlagUsesWorld = 0x1000,  // ... to FlagUsesMaterialEmissive: the parameters the technique reads
        FlagUsesWorldView = 0x2000,
        FlagUsesWorldViewProjection = 0x4000,
        FlagUsesTextureTransform0 = 0x8000,
        FlagUsesDiffuse0 = 0x10000,
        FlagUsesDiffuse1 = 0x20000,
        FlagUsesLuminance = 0x40000,
        FlagUsesMaterialDiffuseAmbient = 0x80000,
        FlagUsesBones = 0x100000,
        FlagUsesPlayerColor = 0x200000,
        FlagUsesWorldEx = 0x400000,
        FlagUsesMaterialEmissive = 0x800000,
        FlagFallback = 0x1000000,  // the technique's name begins with "fallback"
    };

    // The per-object parameters, by semantic.
    enum Handle : uint32_t {
        HandleWorld,
        HandleWorldView,
        HandleWorldViewProjection,
        HandleTextureTransform0,
        HandleDiffuse0,
        HandleDiffuse1,
        HandleMaterialDiffuseAmbient,
        HandleMaterialEmissive,
        HandleBones,
        HandlePlayerColor,
        HandleWorldEx,
        HandleCount
    };

    explicit CEffect(D3DX9::ID3DXEffect* effect);
    virtual ~CEffect();
    CEffect(const CEffect&) = delete;
    CEffect& operator=(const CEffect&) = delete;

    void SetName(const char* name);
    // Takes a reference on the manager and hands it to the D3DX effect.
    void SetStateManager(IEffectStateManager* manager);
    // Keeps the options and finds which of them the techniques' annotations name.
    void SetOptions(IEffectOptions* options);
    // Starts over with `effect` (null: none): properties, handles, a new serial number, a selection.
    void Init(D3DX9::ID3DXEffect* effect);

    // BeginEffect and pass 0; false when the effect is not usable or cannot begin.
    bool Begin();
    bool BeginEffect();
    void BeginPass(uint32_t pass);
    void End();

    void OnDeviceLost();
    void OnDeviceReset();
    // Selects again when an option an annotation names changed and the choice would differ.
    void ReselectIfOptionsChanged();

    // The boolean parameter `name`; `fallback` when missing or unreadable.
    bool GetBoolParameter(const char* name, bool fallback) const;

    D3DX9::ID3DXEffect* GetD3DXEffect() const { return m_effect; }
    uint32_t GetFlags() const { return m_flags; }
    uint32_t GetSerial() const { return m_serial; }
    uint32_t GetOptionMask() const { return m_optionMask; }
    uint32_t GetPassCount() const { return m_passCount; }
    int32_t GetCurrentPass() const { return m_currentPass; }
    int32_t GetPriority() const { return m_priority; }
    const char* GetName() const { return m_name.get(); }
    const char* GetFFPEffectName() const { return m_ffpName.get(); }
    const char* GetFallbackEffectName() const { return m_fallbackName.get(); }
    D3DX9::D3DXHANDLE GetHandle(Handle which) const { return m_handles[which]; }

    // The effect named by "EffectProperty_ShadowEffect"; empty when none.
    QN::TResourcePtr<CEffect*> shadowEffect;

private:
    void ReadProperties();
    void SelectTechnique(bool resetDevice);
    bool TechniqueMatchesOptions(D3DX9::D3DXHANDLE technique);
    const char* GetAnnotationOption(D3DX9::D3DXHANDLE technique, uint32_t index, bool* negated);
    void SetUsedBits(D3DX9::D3DXHANDLE technique);

    IEffectStateManager* m_stateManager = nullptr;
    IEffectOptions* m_options = nullptr;
    uint32_t m_optionMask = 0;
    uint32_t m_optionsApplied = 0;
    D3DX9::ID3DXEffect* m_effect = nullptr;
    uint32_t m_serial = 0;
    D3DX9::D3DXHANDLE m_handles[HandleCount] = {};
    D3DX9::D3DXHANDLE m_luminance = nullptr;
    float m_luminanceValue = 1.0f;
    uint32_t m_flags = 0;
    uint32_t m_passCount = 0;
    int32_t m_currentPass = -1;
    std::unique_ptr<char[]> m_name;
    std::unique_ptr<char[]> m_ffpName;
    std::unique_ptr<char[]> m_fallbackName;
    int32_t m_priority = 0;
};

// A float parameter and the value last sent to it, so an unchanged value is not sent again.
class CEffectFloatParam {
public:
    explicit CEffectFloatParam(float value = 0.0f) : m_value(value) {}
    // Finds the parameter and, when found, sends it the cached value.
    void LookupByName(const CEffect* effect, const char* name);
    void LookupBySemantic(const CEffect* effect, const char* semantic);
    // False when the value is unchanged (nothing sent) or there is no effect or handle.
    bool Set(const CEffect* effect, float value);

    D3DX9::D3DXHANDLE handle = nullptr;

private:
    void Send(const CEffect* effect);
    float m_value;
};

// A parameter handle and the serial number of the effect initialisation it
// was looked up in, so it is looked up again for another effect or after Init.
class CEffectParamHandle {
public:
    void Lookup(const CEffect* effect, const char* name);
    void Clear();
    D3DX9::D3DXHANDLE Resolve(const CEffect* effect, const char* name);
    bool SetTexture(const CEffect* effect, const char* name, D3D9::IDirect3DBaseTexture9* texture);
    bool SetMatrix(const CEffect* effect, const char* name, const D3DX9::D3DXMATRIX* matrix);

    D3DX9::D3DXHANDLE handle = nullptr;
    uint32_t serial = 0;
};

}  // namespace QNRw
