/*
 * Works out the display options in force from two sets of choices, the program's and the user's,
 * and from limits set by the hardware. The constructor reads the limits from the engine and the
 * device; each setter stores its values and calls Recompute, which combines the sets, passes the
 * ice reflection switch to the effect system and raises the change signal.
 */
#include "display/RenderOptions.h"

#include "platform/devices/d3d9/Types.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/ext/EffectOptions.h"
#include "render/ext/Engine.h"

#include <algorithm>

namespace ED {

namespace {

constexpr uint32_t ShaderVersion10 = 0x0100;
constexpr uint32_t RequiredVertexConstants = 192;
constexpr CRenderOptions::SSet FixedFunctionMaximum = {0, 1, 0, 0, 0, 1};

// The low word holds the version, the high word only the shader type: vertex shader 1.1 is
// 0xFFFE0101, so 0x0101 passes and 1.0 does not.
bool RunsShaders(const D3D9::D3DCAPS9* caps) {
    return caps && (caps->VertexShaderVersion & 0xFFFF) > ShaderVersion10 &&
           (caps->PixelShaderVersion & 0xFFFF) > ShaderVersion10 &&
           caps->MaxVertexShaderConst >= RequiredVertexConstants;
}

}  // namespace

CRenderOptions::CRenderOptions() {
    if (QNRw::IEngine* engine = QNRw::GetEngine()) {
        uint32_t width = 0, height = 0, depth = 0;
        engine->GetScreenSize(width, height, depth);
        const bool fixedFunction = engine->effects && engine->effects->UsesFixedFunction();
        Read(m_minimum, m_maximum, RwD3D9GetCaps(), fixedFunction, depth);
    } else {
        m_minimum.fill(0);
    }
    Recompute();
}

void CRenderOptions::SetDefaults(SSet& set, int32_t low) {
    if (low > 0)
        set.fill(0);
    else
        set = Maximum;
}

void CRenderOptions::Read(SSet& minimum, SSet& maximum, const D3D9::D3DCAPS9* caps, bool fixedFunction,
                          uint32_t screenDepth) {
    minimum.fill(0);
    maximum = Maximum;
    if (!fixedFunction && RunsShaders(caps)) {
        minimum[TerrainQuality] = 1;
        // On a 16-bit screen, for example, the occlusion effect stays 0 whatever is chosen.
        if (screenDepth != 32)
            maximum[OcclusionEffect] = 0;
    } else {
        maximum = FixedFunctionMaximum;
    }
}

void CRenderOptions::SetLimits(const SSet& minimum, const SSet& maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
    Recompute();
}

void CRenderOptions::SetUserOptions(const SSet& values) {
    m_user = values;
    Recompute();
}

// A negative `n` toggles between 0 and the top: with a top of 2, a current 1 becomes 0 and a
// current 0 becomes 2. Otherwise `n` is capped, so 5 gives 2.
int32_t CRenderOptions::Switched(EOption option, int32_t current, int32_t n) {
    const int32_t top = Maximum[option];
    if (n < 0)
        return current == 0 ? top : 0;
    return std::min(n, top);
}

void CRenderOptions::SetUserOption(EOption option, int32_t n) {
    m_user[option] = Switched(option, m_user[option], n);
    Recompute();
}

void CRenderOptions::SetProgramOption(EOption option, int32_t n) {
    m_program[option] = Switched(option, m_program[option], n);
    Recompute();
}

// The lower choice wins, then the minimum lifts it and the maximum, applied last, caps it. With a
// minimum of 1, program 2 and user 0 give 1. The limits never alter the stored choices, so wider
// limits bring them back.
void CRenderOptions::Recompute() {
    for (uint32_t i = 0; i < OptionCount; ++i) {
        m_program[i] = std::min(std::max(m_program[i], 0), Maximum[i]);
        m_user[i] = std::min(std::max(m_user[i], 0), Maximum[i]);
        const int32_t chosen = std::min(m_program[i], m_user[i]);
        m_effective[i] = std::min(std::max(chosen, m_minimum[i]), m_maximum[i]);
    }
    QNRw::IEngine* engine = QNRw::GetEngine();
    if (engine && engine->effects && engine->effects->GetOptions())
        engine->effects->GetOptions()->ModifyOption("RenderIceReflections", m_effective[IceReflections] != 0 ? 1 : 0);
    // Raised last, so listeners find the new values in place; it fires even when no value changed.
    m_changed.Raise();
}

}  // namespace ED
