// The shared parameters of the effect manager: they live in the pool, are
// declared by "Default" and are sent only when they change.
#include "render/ext/EffectManagerMatrices.h"
#include "render/ext/Effects.h"

#include <algorithm>
#include <cstring>

namespace QNRw {

namespace {

using namespace D3DX9;

struct SharedLookup {
    const char* text;
    bool bySemantic;
};

// Indexed by SharedHandle in BindSharedParameters, so the order here must follow that enum; the
// flag picks lookup by semantic or by name.
constexpr SharedLookup SharedLookups[] = {
    {"FogEnd", true},
    {"FogStart", true},
    {"View", true},
    {"ViewInverse", true},
    {"Projection", true},
    {"ViewProjection", true},
    {"LIGHT_AMBIENT", true},
    {"LIGHT_DIRECT_DIFFUSE_0", true},
    {"LIGHT_DIRECT_DIR_0", true},
    {"g_SkywardColorDiffuse", false},
    {"g_SkywardColorGlobal", false},
    {"g_SkywardColorGlobalEx", false},
};

// Entry i belongs to m_floats[i], so a new or moved entry must match that array's order.
constexpr SharedLookup FloatLookups[] = {
    {"g_IceStatus", false},
    {"g_SnowStatus", false},
    {"Time", true},
    {"g_DepthBias", false},
    {"g_DepthBiasEx", false},
    {"g_SlopeScaleDepthBias", false},
    {"g_SlopeScaleDepthBiasEx", false},
};

// Bitwise, so 0.0 and -0.0 count as different; that costs at most a needless resend.
bool SameMatrix(const D3D9::D3DMATRIX& a, const D3D9::D3DMATRIX& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// One colour channel as a byte, cut off (not rounded).
uint32_t TruncatedChannel(float value) {
    // A value of 0.5 gives 127 here, while the rounding in SetGlobalLight gives 128.
    return uint32_t(int32_t(value * 255.0f)) & 0xFF;
}

}  // namespace

// Looks up the handles in the current shared effect and then sends the cached values again,
// because the setters skip unchanged values and would leave a newly bound effect without them.
// m_sharedEffect must not be null here. A parameter that is not declared gets a null handle, which
// SendMatrix and SendVector skip.
void IEffects::BindSharedParameters() {
    for (uint32_t i = 0; i < SharedHandleCount; ++i) {
        const SharedLookup& lookup = SharedLookups[i];
        m_shared[i] = lookup.bySemantic ? m_sharedEffect->GetParameterBySemantic(nullptr, lookup.text)
                                        : m_sharedEffect->GetParameterByName(nullptr, lookup.text);
    }
    m_skywardDirty = true;
    SendMatrix(View, m_view);
    SendMatrix(ViewInverse, m_viewInverse);
    SendMatrix(Projection, m_projection);
    SendMatrix(ViewProjection, m_viewProjection);
    SendVector(LightAmbient, m_ambient);
    SendVector(LightDiffuse, m_diffuse);
    SendVector(LightDirection, m_direction);
    UpdateSkywardColors();
    for (uint32_t i = 0; i < FloatParamCount; ++i) {
        if (FloatLookups[i].bySemantic)
            m_floats[i].LookupBySemantic(m_sharedEffectObject, FloatLookups[i].text);
        else
            m_floats[i].LookupByName(m_sharedEffectObject, FloatLookups[i].text);
    }
}

void IEffects::SendMatrix(SharedHandle which, const D3D9::D3DMATRIX& matrix) {
    if (m_sharedEffect && m_shared[which])
        m_sharedEffect->SetMatrix(m_shared[which], static_cast<const D3DXMATRIX*>(&matrix));
}

void IEffects::SendVector(SharedHandle which, const float* values) {
    if (m_sharedEffect && m_shared[which])
        m_sharedEffect->SetFloatArray(m_shared[which], values, 4);
}

void IEffects::SetFog(float start, float end) {
    if (!m_sharedEffect)
        return;
    if (m_shared[FogStart])
        m_sharedEffect->SetFloat(m_shared[FogStart], start);
    if (m_shared[FogEnd])
        m_sharedEffect->SetFloat(m_shared[FogEnd], end);
}

void IEffects::SetCameraMatrices() {
    if (!m_sharedEffect)
        return;
    bool changed = false;
    const D3D9::D3DMATRIX* view = CurrentViewMatrix();
    if (!SameMatrix(*view, m_view)) {
        m_view = *view;
        SendMatrix(View, m_view);
        m_viewInverse = InverseMatrix(m_view);
        SendMatrix(ViewInverse, m_viewInverse);
        changed = true;
    }
    const D3D9::D3DMATRIX* projection = CurrentProjectionMatrix();
    if (!SameMatrix(*projection, m_projection)) {
        m_projection = *projection;
        SendMatrix(Projection, m_projection);
        changed = true;
    }
    // The product depends on both matrices, so it is renewed once after both checks, and a call
    // with an unmoved camera sends nothing.
    if (changed) {
        m_viewProjection = CurrentViewProjectionMatrix();
        SendMatrix(ViewProjection, m_viewProjection);
    }
}

// A changed value is kept and sent only where "Default" has the parameter.
bool IEffects::UpdateLightValue(SharedHandle which, float* cached, const float* value) {
    if (std::equal(value, value + 4, cached))
        return false;
    // Returns before the copy, so the cache still differs and the value is tried again on the next
    // call.
    if (!m_sharedEffect || !m_shared[which])
        return false;
    std::copy(value, value + 4, cached);
    SendVector(which, cached);
    return true;
}

void IEffects::SetGlobalLight(const float* ambient, const float* diffuse, const float* direction) {
    const float direction4[4] = {direction[0], direction[1], direction[2], 0.0f};
    bool dirty = UpdateLightValue(LightAmbient, m_ambient, ambient);
    // The call stands left of || so that it runs even when an earlier value was already dirty; the
    // other way round it would be skipped.
    dirty = UpdateLightValue(LightDiffuse, m_diffuse, diffuse) || dirty;
    dirty = UpdateLightValue(LightDirection, m_direction, direction4) || dirty;
    if (dirty)
        m_skywardDirty = true;
    if (m_skywardDirty)
        UpdateSkywardColors();

    // The fixed-function copy is rebuilt on each call, whatever the cache decided, so it is also
    // filled without a shared effect.
    m_light = D3D9::D3DLIGHT9{};  // every field zero
    m_light.Type = D3D9::D3DLIGHT_DIRECTIONAL;
    m_light.Diffuse = {diffuse[0], diffuse[1], diffuse[2], 1.0f};
    m_light.Direction = {direction[0], direction[1], direction[2]};
    m_ambientColor[0] = ambient[0];
    m_ambientColor[1] = ambient[1];
    m_ambientColor[2] = ambient[2];
    m_ambientColor[3] = 1.0f;
    m_packedAmbient = 0xFF000000u;
    // Red, green and blue land at shifts 16, 8 and 0 below an opaque alpha.
    for (int channel = 0; channel < 3; ++channel)
        m_packedAmbient |= (uint32_t(int32_t(ambient[channel] * 255.0f + 0.5f)) & 0xFF) << (16 - 8 * channel);
}

void IEffects::UpdateSkywardColors() {
    m_skywardDirty = false;
    // A direction z of -1 gives f = 1, -0.5 gives 0.5, and zero or a positive z gives 0, which
    // leaves only the ambient in the global colour.
    const float f = -m_direction[2] > 0.0f ? -m_direction[2] : 0.0f;
    for (int i = 0; i < 4; ++i) {
        m_skywardDiffuse[i] = f * m_diffuse[i];
        m_skywardGlobal[i] = m_skywardDiffuse[i] + m_ambient[i];
    }
    m_skywardDiffuse[3] = 1.0f;
    for (int i = 0; i < 3; ++i)
        m_skywardGlobal[i] = std::clamp(m_skywardGlobal[i], 0.0f, 1.0f);
    m_skywardGlobal[3] = 1.0f;
    if (!m_sharedEffect)
        return;
    SendVector(SkywardColorDiffuse, m_skywardDiffuse);
    SendVector(SkywardColorGlobal, m_skywardGlobal);
    if (m_shared[SkywardColorGlobalEx]) {
        // The order is alpha, red, green, blue: a colour of (1, 0.5, 0) packs to 0xFFFF7F00. The
        // clamp above keeps each channel within its byte.
        const uint32_t packed = TruncatedChannel(m_skywardGlobal[3]) << 24 | TruncatedChannel(m_skywardGlobal[0]) << 16 |
                                TruncatedChannel(m_skywardGlobal[1]) << 8 | TruncatedChannel(m_skywardGlobal[2]);
        m_sharedEffect->SetInt(m_shared[SkywardColorGlobalEx], int(packed));
    }
}

// A negative mode toggles, 0 clears and a positive mode sets. A name that is missing or cannot be
// read as a boolean is ignored.
void IEffects::ModifySharedBoolParameter(const char* name, int32_t mode) {
    if (!name || !*name || !m_sharedEffect)
        return;
    const D3DXHANDLE handle = m_sharedEffect->GetParameterByName(nullptr, name);
    BOOL current = 0;
    if (!handle || m_sharedEffect->GetBool(handle, &current) < 0)
        return;
    const BOOL wanted = mode < 0 ? !current : (mode > 0 ? 1 : 0);
    // A BOOL may hold any non-zero value for true, so it is reduced to 0 or 1 before the
    // comparison.
    if (wanted != (current ? 1 : 0))
        m_sharedEffect->SetBool(handle, wanted);
}

}  // namespace QNRw
