/*
 * Draws one screen-wide quad with a named effect, tinted with the viewing player's colour. The
 * factory picks this drawing class or one that does nothing, so callers can render without asking
 * which they have. The effect handle is taken once at construction, while the colour is looked up
 * anew at each Render and so follows mapping changes.
 */
#include "display/OcclusionEffect.h"

#include "display/GlobalsBase.h"
#include "display/PlayerColors.h"
#include "display/RenderSettings.h"
#include "platform/devices/d3dx9/D3DX9.h"
#include "render/ext/DisplaySupport.h"
#include "render/ext/Effect.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"

namespace ED {

namespace {

constexpr const char* EffectName = "OcclusionEffect";
constexpr const char* ColorParameter = "g_OcclusionColor";
constexpr float QuadDepth = 0.5f;

// The viewing player's colour as four floats; white without the services or for a player out of range.
D3DX9::D3DXVECTOR4 ViewingPlayerColor() {
    D3DX9::D3DXVECTOR4 color{1.0f, 1.0f, 1.0f, 1.0f};
    const CGlobalsBaseEx* globals = GetDisplayGlobals();
    if (!globals || !globals->renderSettings || !globals->playerColors)
        return color;
    const int32_t player = globals->renderSettings->GetViewingPlayer();
    if (player < 0 || static_cast<uint32_t>(player) >= CPlayerColors::PlayerCount)
        return color;
    const float* real = globals->playerColors->GetReal(static_cast<uint32_t>(player));
    return {real[0], real[1], real[2], real[3]};
}

}  // namespace

COcclusionEffect::COcclusionEffect(QNRw::IEngine* engine) {
    if (engine && engine->effects)
        m_effect = engine->effects->GetHandle(EffectName);
}

COcclusionEffect::~COcclusionEffect() {
    m_effect.Release();
}

void COcclusionEffect::Render() {
    QNRw::CEffect* effect = m_effect.Get();
    if (!effect || !effect->GetD3DXEffect())
        return;
    QNRw::CEffectParamHandle handle;
    // Set before Begin, since D3DX takes parameter changes inside an active pass only after
    // CommitChanges. An effect without the parameter is still drawn.
    if (D3DX9::D3DXHANDLE parameter = handle.Resolve(effect, ColorParameter)) {
        const D3DX9::D3DXVECTOR4 color = ViewingPlayerColor();
        effect->GetD3DXEffect()->SetVector(parameter, &color);
    }
    // End may only follow a Begin that succeeded.
    if (!effect->Begin())
        return;
    QNRw::DrawScreenQuad(-1.0f, -1.0f, 1.0f, 1.0f, QuadDepth);
    effect->End();
}

// The caller owns the result and frees it through Release.
IOcclusionEffect* CreateOcclusionEffect(QNRw::IEngine* engine) {
    if (!engine || !engine->effects || engine->effects->UsesFixedFunction())
        return new COcclusionEffectNop();
    return new COcclusionEffect(engine);
}

}  // namespace ED
