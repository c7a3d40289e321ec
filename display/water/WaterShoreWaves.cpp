/*
 * Animates and begins the effect that shore-wave strips are drawn with. SetTime only marks the
 * offsets stale; the next Begin recomputes them from the key frames and uploads them before
 * starting the effect, so several time changes between passes cost one computation. End closes the
 * pass and resets a texture stage. The vertex pool is independent of this cycle and is created
 * when first asked for.
 */
#include "display/water/WaterShoreWaves.h"

#include "display/water/TextureStage.h"
#include "logic/interfaces/DisplayTables.h"
#include "platform/devices/d3d9/D3D9.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/ext/Effect.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"
#include "render/ext/RwTextures.h"
#include "render/ext/VBPool.h"

#include <algorithm>
#include <cmath>

namespace ED {

namespace {

constexpr const char* EffectName = "LandscapeWaterShoreWave";
constexpr const char* TextureName = "Water/ShoreWave";
constexpr const char* TextureParameter = "g_TexShoreWave";
constexpr const char* OffsetsParameter = "g_TexOffsets";
constexpr uint32_t DetailStage = 1;

struct SBlend {
    float u = 0.0f, v = 0.0f, scale = 0.0f;
};

// Keys `key` and the one after it (round the list) mixed by f.
SBlend Blend(const std::vector<GGlue::CShoreWaveKeyFrame>& keys, int64_t key, float f) {
    // The list must not be empty, since its size is the divisor, and key must not be negative;
    // ComputeOffsets ensures both. Keys past the end wrap, so the last key blends into the first.
    const size_t n = keys.size();
    const GGlue::CShoreWaveKeyFrame& a = keys[static_cast<size_t>(key) % n];
    const GGlue::CShoreWaveKeyFrame& b = keys[(static_cast<size_t>(key) % n + 1) % n];
    SBlend blend{a.pos * (1.0f - f) + b.pos * f, a.alpha * (1.0f - f) + b.alpha * f,
                 a.scale * (1.0f - f) + b.scale * f};
    // The caller divides by the scale, so this floor keeps the reciprocal at 10 or less and rules
    // out division by zero.
    blend.scale = std::max(blend.scale, CWaterShoreWaves::MinScale);
    return blend;
}

}  // namespace

CWaterShoreWaves::CWaterShoreWaves(const GGlue::CWaterDisplayTable* water, QNRw::IEngine* engine) : m_water(water) {
    if (!engine)
        return;
    m_hasEngine = true;
    if (engine->effects)
        m_effect = engine->effects->GetHandle(EffectName);
    if (engine->textures)
        m_texture = engine->textures->GetHandle(TextureName);
}

CWaterShoreWaves::~CWaterShoreWaves() {
    m_effect.Release();
    m_texture.Release();
    if (m_pool)
        m_pool->Release();
}

QNRw::IVBPool* CWaterShoreWaves::GetPool() {
    // A failed attempt is not remembered: while there is no device, each call tries again.
    if (!m_pool && m_hasEngine)
        if (D3D9::IDirect3DDevice9* device = RwD3D9GetDevice())
            m_pool = QNRw::CreateVBPool(device, PoolVertices, PoolBuffers, 0, VertexFormat);
    return m_pool;
}

void CWaterShoreWaves::SetTime(float time) {
    // An unchanged time keeps the computed offsets. The flag starts out true, so the first Begin
    // computes them even if SetTime was never called.
    if (time == m_time)
        return;
    m_time = time;
    m_dirty = true;
}

bool CWaterShoreWaves::ComputeOffsets(const GGlue::CWaterDisplayTable& water, float time, Offsets& out) {
    if (water.shoreWaves.size() < 2 || water.shoreWaves[1].keyFrames.empty())
        return false;
    const GGlue::CShoreWave& wave = water.shoreWaves[1];
    const std::vector<GGlue::CShoreWaveKeyFrame>& keys = wave.keyFrames;
    const int64_t n = static_cast<int64_t>(keys.size());
    const float period = wave.animDuration > 0.0f ? wave.animDuration : 1.0f;
    // Time measured in keys: the whole part picks the key, the fraction the mix. With 4 keys and a
    // duration of 8, time 5 gives 2.5, so the first set mixes keys 2 and 3 equally.
    const float t = time / period * static_cast<float>(n);
    // Far beyond any game's length the key index would not fit; hold the start there.
    const int64_t i = std::isfinite(t) && std::fabs(t) < 1.0e15f ? static_cast<int64_t>(std::trunc(t)) : 0;
    const float f = std::isfinite(t) && std::fabs(t) < 1.0e15f ? t - static_cast<float>(i) : 0.0f;
    // Negative times count from the end of the list, as a period earlier would.
    const int64_t first = ((i % n) + n) % n;
    const SBlend one = Blend(keys, first, f);
    // Blend wraps the sum. In that example 2 + 2 becomes key 0, mixed with key 1. A single key
    // makes both sets equal, as n / 2 is then 0.
    const SBlend two = Blend(keys, first + n / 2, f);
    out = {0.0f, one.u, one.v, 1.0f / one.scale, 0.0f, two.u, two.v, 1.0f / two.scale};
    return true;
}

void CWaterShoreWaves::UpdateOffsets() {
    // Cleared before the checks, so an update that stops early is not repeated until the time
    // changes.
    m_dirty = false;
    if (!m_water || !ComputeOffsets(*m_water, m_time, m_offsets))
        return;
    const QNRw::CEffect* effect = m_effect.Get();
    if (!effect || !effect->GetD3DXEffect())
        return;
    QNRw::CEffectParamHandle handle;
    // The upload is skipped if the effect has no such parameter; m_offsets already holds the new
    // values by then.
    if (D3DX9::D3DXHANDLE parameter = handle.Resolve(effect, OffsetsParameter))
        effect->GetD3DXEffect()->SetFloatArray(parameter, m_offsets.data(), static_cast<uint32_t>(m_offsets.size()));
}

bool CWaterShoreWaves::Begin() {
    if (m_dirty)
        UpdateOffsets();
    QNRw::CEffect* effect = m_effect.Get();
    if (!effect || !(effect->GetFlags() & QNRw::CEffect::FlagUsable))
        return false;
    RwTexture* texture = m_texture.Get();
    QNRw::CEffectParamHandle handle;
    // A missing texture does not stop the pass: the parameter is set to null and the effect still
    // begins.
    handle.SetTexture(effect, TextureParameter,
                      texture ? static_cast<D3D9::IDirect3DBaseTexture9*>(QNRw::GetRasterD3DTexture(texture->raster))
                              : nullptr);
    return effect->Begin();
}

void CWaterShoreWaves::End() {
    if (QNRw::CEffect* effect = m_effect.Get())
        effect->End();
    // Done even when the effect is gone, so the stage does not depend on the effect's lookup
    // succeeding.
    SetStageTexture({}, DetailStage);
}

}  // namespace ED
