// The effect manager's fixed-function light and device states, and the
// forced-effect passes.
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/ext/EffectPipelineFFP.h"
#include "render/ext/EffectPipelineVS.h"
#include "render/ext/Effects.h"

namespace QNRw {

namespace {

using namespace D3D9;

// Lit geometry: the surface properties build a lit device material.
constexpr uint32_t GeometryLight = 0x20;

uint32_t RoundedChannel(float value) {
    return uint32_t(int32_t(value * 255.0f + 0.5f)) & 0xFF;
}

// The white diffuse and ambient material leaves the light and the ambient colour unscaled, and the
// black specular and emissive add nothing, so the material itself does not tint the result.
void SetLighting(const D3DLIGHT9& light, uint32_t packedAmbient) {
    RwD3D9SetLightCached(0, &light);
    RwD3D9EnableLightCached(0, 1);
    RwD3D9SetRenderStateCached(D3DRS_LIGHTING, 1);
    RwD3D9SetRenderStateCached(D3DRS_AMBIENT, packedAmbient);
    D3DMATERIAL9 material;
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Specular = {0.0f, 0.0f, 0.0f, 0.0f};
    material.Emissive = {0.0f, 0.0f, 0.0f, 0.0f};
    material.Power = 0.0f;
    RwD3D9SetMaterialCached(&material);
}

}  // namespace

void ResetFixedFunctionStates() {
    // The four consecutive states are the diffuse, specular, ambient and emissive material
    // sources; 0 takes each from the material, not from the vertex colours.
    for (uint32_t state = D3DRS_DIFFUSEMATERIALSOURCE; state <= D3DRS_DIFFUSEMATERIALSOURCE + 3; ++state)
        RwD3D9SetRenderStateCached(state, 0);
    RwD3D9SetRenderStateCached(D3DRS_CLIPPING, 1);
    RwD3D9SetPixelShaderCached(nullptr);
    RwD3D9SetVertexShaderCached(nullptr);
    for (uint32_t stage = 0; stage < 4; ++stage) {
        RwD3D9SetTextureStageStateCached(stage, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
        // Each stage goes back to reading the coordinate set of its own index.
        RwD3D9SetTextureStageStateCached(stage, D3DTSS_TEXCOORDINDEX, stage);
    }
    RwD3D9FlushStates();
}

void IEffects::ApplyFixedFunctionLighting() {
    SetLighting(m_light, m_packedAmbient);
}

void IEffects::ApplyScaledFixedFunctionLighting(float factor) {
    D3DLIGHT9 light = m_light;
    light.Diffuse.r *= factor;
    light.Diffuse.g *= factor;
    light.Diffuse.b *= factor;
    // Scales the unrounded ambient, not m_packedAmbient, so rounding happens once: factor 0.5 on a
    // red of 1.0 gives 128, or 0x80 in bits 16 to 23.
    const uint32_t packed = 0xFF000000u | RoundedChannel(factor * m_ambientColor[0]) << 16 |
                            RoundedChannel(factor * m_ambientColor[1]) << 8 | RoundedChannel(factor * m_ambientColor[2]);
    SetLighting(light, packed);
}

void IEffects::RestoreStatesAfterEffects() {
    RwD3D9SetPixelShaderCached(nullptr);
    RwD3D9SetVertexShaderCached(nullptr);
    RwD3D9SetRenderStateCached(D3DRS_AMBIENT, 0);
    RwD3D9SetSurfaceProperties(&m_surface, &m_materialColor, GeometryLight);
    RwD3D9SetRaster(nullptr, 0);
    RwD3D9SetRaster(nullptr, 1);
}

IEffectPipeline* IEffects::ActivePipeline() const {
    if (m_fixedFunction)
        return m_pipelineFFP;
    return m_pipelineVS;
}

void IEffects::SelectForcedEffectCallbacks() {
    if (m_fixedFunction)
        ApplyScaledFixedFunctionLighting(1.0f);
    if (IEffectPipeline* pipeline = ActivePipeline())
        pipeline->UseForcedEffect();
}

void IEffects::SelectDefaultCallbacks() {
    if (IEffectPipeline* pipeline = ActivePipeline())
        pipeline->UseOwnEffects();
}

bool BeginForcedEffect(CEffect* effect) {
    if (!effect || !effect->Begin())
        return false;
    // Set only after Begin succeeds, so a failed start leaves ForcedEffect as it was and needs no
    // EndForcedEffect.
    ForcedEffect = effect;
    return true;
}

void EndForcedEffect(CEffect* effect) {
    if (effect)
        effect->End();
    ForcedEffect = nullptr;
}

}  // namespace QNRw
