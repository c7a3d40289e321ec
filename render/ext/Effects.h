#pragma once

#include "core/IDList.h"
#include "platform/devices/d3d9/D3D9.h"
#include "platform/devices/d3dx9/D3DXEffect.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/core/RwImage.h"
#include "render/ext/Effect.h"
#include "render/ext/ResourceManager.h"

#include <memory>
#include <set>
#include <string>

namespace QN {
class CFileException;
}

namespace QNRw {

class IEffectOptions;
class IEffectStateManager;
class IEffectPipeline;
class CEffectPipelineVS;
class CEffectPipelineFFP;

// The one effect manager. At construction it chooses, once, between the
// vertex-shader and the fixed-function effect pipeline (logging why) and
// with it the effects folder, "graphics\effects\" or
// "graphics\effects\ffp\". Effects load by name on first use of their
// handle from "<folder><name>.fx" through the core file layer and stay
// until the manager goes or they are reloaded. All effects share one pool;
// the effect "Default" declares the shared parameters, which the manager
// sets for the display and sends only when they change. Without "Default"
// every shared-parameter operation does nothing. A name that is not one
// path component, a file the mounts lack, an empty or short file or one that
// does not compile gives a null effect (the first two logged once per name);
// nothing here throws. Matrices are Direct3D's (row vectors); colours are
// four floats (red, green, blue, alpha) from 0 to 1.
class IEffects : public QN::TResourceManager<CEffect*> {
public:
    // The shared float parameters by index into the float-parameter table.
    enum FloatParam : uint32_t {
        IceStatus,
        SnowStatus,
        Time,
        DepthBias,
        DepthBiasEx,
        SlopeScaleDepthBias,
        SlopeScaleDepthBiasEx,
        FloatParamCount
    };

    IEffects();
    ~IEffects() override;

    // Binds the manager to the device: the pool, "Default" and the shared parameters.
    void Init(D3D9::IDirect3DDevice9* device);

    // As the cache's Reload; a reloaded "Default" carries the shared parameters from then on.
    void Reload(const char* name);
    // The handle of an effect by name, entering the name when new; see the cache's GetHandle.
    using QN::TResourceManager<CEffect*>::GetHandle;

    CEffect* LoadResource(const char* name) override;
    void DestroyResource(CEffect* effect) override;
    virtual void Release() { delete this; }
    virtual void OnDeviceLost();
    virtual void OnDeviceReset();

    void SetFog(float start, float end);
    // Sends the camera's view and projection when they changed since the last call.
    void SetCameraMatrices();
    // ambient and diffuse: four floats; direction: three (towards where the light shines).
    void SetGlobalLight(const float* ambient, const float* diffuse, const float* direction);
    // mode < 0 toggles the shared boolean parameter, 0 clears it, > 0 sets it.
    void ModifySharedBoolParameter(const char* name, int32_t mode);
    // Lets the loaded effects choose their techniques again after the options changed.
    void ApplyChangedOptions();

    void ApplyFixedFunctionLighting();
    // As ApplyFixedFunctionLighting with the light and the ambient colour scaled.
    void ApplyScaledFixedFunctionLighting(float factor);
    void RestoreStatesAfterEffects();
    void SelectForcedEffectCallbacks();
    void SelectDefaultCallbacks();

    // The seven shared float parameters; set them with their Set and GetSharedEffect.
    CEffectFloatParam& GetFloatParam(FloatParam which) { return m_floats[which]; }
    // The D3DX effect of "Default"; null without it.
    D3DX9::ID3DXEffect* GetSharedEffect() const { return m_sharedEffect; }
    CEffect* GetSharedEffectObject() const { return m_sharedEffectObject; }
    IEffectOptions* GetOptions() const { return m_options; }
    CEffect* GetNopEffect() const { return m_nopEffect.get(); }
    bool UsesFixedFunction() const { return m_fixedFunction; }
    const char* GetEffectsFolder() const { return m_folder; }
    const float* GetSkywardDiffuse() const { return m_skywardDiffuse; }
    const float* GetSkywardGlobal() const { return m_skywardGlobal; }
    const D3D9::D3DLIGHT9& GetFixedFunctionLight() const { return m_light; }
    uint32_t GetPackedAmbient() const { return m_packedAmbient; }
    // The effect pipelines Init built; null before Init or when one could not be made.
    CEffectPipelineVS* GetPipelineVS() const { return m_pipelineVS; }
    CEffectPipelineFFP* GetPipelineFFP() const { return m_pipelineFFP; }

private:
    enum SharedHandle : uint32_t {
        FogEnd,
        FogStart,
        View,
        ViewInverse,
        Projection,
        ViewProjection,
        LightAmbient,
        LightDiffuse,
        LightDirection,
        SkywardColorDiffuse,
        SkywardColorGlobal,
        SkywardColorGlobalEx,
        SharedHandleCount
    };

    void ChoosePipeline();
    // The pipeline the run draws with; null when it could not be made.
    IEffectPipeline* ActivePipeline() const;
    void ReleaseDeviceObjects();
    void BindSharedParameters();
    CEffect* LoadEffectFile(const char* name);
    void LogOnce(const char* name, const char* text);
    void LogFileFailure(const char* name, const QN::CFileException& e);
    void BindDefaultIfLoaded();
    template <class F>
    void ForEachLoadedEffect(F function);
    void UpdateSkywardColors();
    void SendMatrix(SharedHandle which, const D3D9::D3DMATRIX& matrix);
    void SendVector(SharedHandle which, const float* values);
    bool UpdateLightValue(SharedHandle which, float* cached, const float* value);

    D3D9::IDirect3DDevice9* m_device = nullptr;
    IEffectStateManager* m_stateManagers[3] = {};
    IEffectOptions* m_options = nullptr;
    uint32_t m_optionsSeen = 0;
    D3DX9::ID3DXEffectPool* m_pool = nullptr;
    D3DX9::ID3DXEffect* m_sharedEffect = nullptr;  // borrowed from "Default"
    CEffect* m_sharedEffectObject = nullptr;
    D3DX9::D3DXHANDLE m_shared[SharedHandleCount] = {};
    CEffectFloatParam m_floats[FloatParamCount];
    D3D9::D3DMATRIX m_view;
    D3D9::D3DMATRIX m_viewInverse;
    D3D9::D3DMATRIX m_projection;
    D3D9::D3DMATRIX m_viewProjection;
    float m_ambient[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    float m_diffuse[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    float m_direction[4] = {0.0f, 0.0f, -1.0f, 1.0f};
    float m_skywardDiffuse[4] = {};
    float m_skywardGlobal[4] = {};
    bool m_skywardDirty = true;
    std::unique_ptr<CEffect> m_nopEffect;
    bool m_fixedFunction = false;
    const char* m_folder = "";
    D3D9::D3DLIGHT9 m_light;
    float m_ambientColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t m_packedAmbient = 0xFF000000;
    RwSurfaceProperties m_surface{};
    RwRGBA m_materialColor{};
    CEffectPipelineVS* m_pipelineVS = nullptr;  // owned, both built whichever is used
    CEffectPipelineFFP* m_pipelineFFP = nullptr;
    std::set<std::string> m_logged;  // names whose failure was logged
    std::set<uint32_t> m_loading;    // ids being loaded: an effect naming itself as its shadow stops there
};

// Constructs the manager and runs Init with the device.
std::unique_ptr<IEffects> CreateEffects(D3D9::IDirect3DDevice9* device);

// The program's "ForceFFP" choice; set before the engine starts. The driver
// keeps it and hides the device's shaders (RwD3D9SetForceFixedFunction).
void SetForceFFP(bool force);
bool GetForceFFP();

// The names of the game's effects, resolved to ids by the manager's Init.
QN::CStaticIDList& GetEffectIDList();

// The effect the pipelines' forced-effect callbacks draw with; null outside a forced pass.
extern CEffect* ForcedEffect;
// Begins the effect and its first pass and makes it the forced effect; false changes nothing.
bool BeginForcedEffect(CEffect* effect);
void EndForcedEffect(CEffect* effect);

// Material colour sources from the material, clipping on, no shaders, plain
// texture coordinates on stages 0 to 3; then the cached states are sent.
void ResetFixedFunctionStates();

}  // namespace QNRw
