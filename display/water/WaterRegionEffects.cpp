/*
 * Brackets the drawing of water and of ice with their effects. Each Begin finds its effect through
 * the display globals, sets the world transform and textures, and then starts it. A false result
 * from the early checks leaves device state and parameters untouched, so callers draw and call the
 * matching End only after true. Nothing is remembered between the two calls: End looks the effect
 * up again.
 */
#include "display/water/WaterRegion.h"

#include "display/AnimatedWaterTextures.h"
#include "display/GlobalsBase.h"
#include "display/RenderSettings.h"
#include "display/terrain/WaterRenderResources.h"
#include "display/water/WaterIceReflections.h"
#include "render/core/RwRaster.h"
#include "platform/devices/d3d9/Types.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/ext/Effect.h"
#include "render/ext/RwTextures.h"

#include <algorithm>

namespace ED {

namespace {

constexpr const char* BumpParameter = "g_TexWaterBump";
constexpr const char* SkyParameter = "g_TexWaterSky";
constexpr const char* ReflectionParameter = "g_TexReflections";
constexpr const char* ShadowMapParameter = "g_TexShadowMap";

CWaterRenderResources* WaterResources() {
    CGlobalsBaseEx* globals = GetDisplayGlobals();
    return globals ? globals->waterRenderResources : nullptr;
}

// The effect when it exists and can be used.
QNRw::CEffect* UsableEffect(CWaterRenderResources::EEffect which) {
    CWaterRenderResources* resources = WaterResources();
    QNRw::CEffect* effect = resources ? resources->GetEffect(which) : nullptr;
    // An effect that exists but lacks the usable flag counts as absent, so callers need a single
    // null test.
    return effect && (effect->GetFlags() & QNRw::CEffect::FlagUsable) ? effect : nullptr;
}

D3D9::IDirect3DBaseTexture9* D3DTexture(RwTexture* texture) {
    return texture ? static_cast<D3D9::IDirect3DBaseTexture9*>(QNRw::GetRasterD3DTexture(texture->raster)) : nullptr;
}

void BindTexture(QNRw::CEffect* effect, const char* name, D3D9::IDirect3DBaseTexture9* texture) {
    QNRw::CEffectParamHandle handle;
    handle.SetTexture(effect, name, texture);
}

void EndEffect(CWaterRenderResources::EEffect which) {
    CWaterRenderResources* resources = WaterResources();
    // Tests only that the effect exists, not its flag or whether it was begun; pairing with a
    // successful Begin is up to the caller.
    if (QNRw::CEffect* effect = resources ? resources->GetEffect(which) : nullptr)
        effect->End();
}

// The ice reflections' target, or null.
D3D9::IDirect3DBaseTexture9* ReflectionTexture() {
    const CGlobalsBaseEx* globals = GetDisplayGlobals();
    const CWaterIceReflections* reflections = globals ? globals->waterIceReflections : nullptr;
    RwRaster* raster = reflections ? reflections->GetRaster() : nullptr;
    return raster ? static_cast<D3D9::IDirect3DBaseTexture9*>(QNRw::GetRasterD3DTexture(raster)) : nullptr;
}

}  // namespace

bool CWaterRegion::BeginWater() {
    QNRw::CEffect* effect = UsableEffect(CWaterRenderResources::Water);
    if (!effect)
        return false;
    RwD3D9SetTransformCached(D3D9::D3DTS_WORLD, nullptr);
    // No null test is needed on the resources: a usable effect can only have come from them.
    const CAnimatedWaterTextures* bump = WaterResources()->GetBumpTextures();
    // Both parameters are set even without bump textures; null then replaces whatever an earlier
    // pass had bound.
    BindTexture(effect, BumpParameter, D3DTexture(bump ? bump->GetCurrentFrame() : nullptr));
    BindTexture(effect, SkyParameter, D3DTexture(bump ? bump->GetBaseTexture() : nullptr));
    return effect->Begin();
}

void CWaterRegion::EndWater() {
    EndEffect(CWaterRenderResources::Water);
}

// The shadow map's texture comes with the shadow map; until then its
// parameter stays unbound.
bool CWaterRegion::BeginIce(bool) {
    QNRw::CEffect* effect = UsableEffect(CWaterRenderResources::Ice);
    if (!effect)
        return false;
    // The gate comes before any transform or binding. Snow equal to the threshold passes: with a
    // threshold of 0.5, snow of 0.4 returns false and 0.5 goes on to draw.
    if (effect->GetFlags() & SnowGatedEffect) {
        const CGlobalsBaseEx* globals = GetDisplayGlobals();
        const CRenderSettingsEx* settings = globals ? globals->renderSettings : nullptr;
        const float snow = settings ? std::clamp(settings->GetSnowStatusClamped(), 0.0f, 1.0f) : 0.0f;
        // Without settings the defaults are snow 0 against threshold 1, so a gated effect stays
        // off.
        const float threshold = settings ? settings->GetSnowThreshold() : 1.0f;
        if (snow < threshold)
            return false;
    }
    RwD3D9SetTransformCached(D3D9::D3DTS_WORLD, nullptr);
    // The lookup is repeated for each pass, so a reflection target that appears or goes away later
    // is picked up; null when there is none.
    BindTexture(effect, ReflectionParameter, ReflectionTexture());
    BindTexture(effect, ShadowMapParameter, nullptr);
    return effect->Begin();
}

void CWaterRegion::EndIce() {
    EndEffect(CWaterRenderResources::Ice);
}

}  // namespace ED
