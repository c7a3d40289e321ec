#pragma once

#include "core/Signal.h"

#include <array>
#include <cstdint>

namespace D3D9 {
struct D3DCAPS9;
}

namespace ED {

// The six quality levels the display's services read, each limited by what
// the machine can do (minimum and maximum, from Read), chosen by the program
// (scripts) and by the user (options); the effective level is
// min(program, user) kept within the machine's limits. Every recompute sets
// the effect option "RenderIceReflections" (when an effect system exists) and
// then fires the change signal. Nothing here throws.
class CRenderOptions {
public:
    enum EOption : uint32_t {
        IceReflections,     // 0..2
        OrnamentalDetail,   // 0..1
        OcclusionEffect,    // 0..1
        ShadowMapSize,      // 0..4
        Shadows,            // 0..1
        TerrainQuality,     // 0..2
        OptionCount
    };
    using SSet = std::array<int32_t, OptionCount>;

    // The absolute limits: all 0 up to these, which are also the defaults.
    static constexpr SSet Maximum = {2, 1, 1, 4, 1, 2};

    // Reads the machine's limits from the engine's device and effect system
    // (no limits beyond the absolute ones without an engine) and recomputes.
    CRenderOptions();
    CRenderOptions(const CRenderOptions&) = delete;
    CRenderOptions& operator=(const CRenderOptions&) = delete;

    // The defaults, or all 0 when `low` is above 0.
    static void SetDefaults(SSet& set, int32_t low);
    // The machine's limits: all options up to the absolute maximum when shaders
    // above version 1.0 with 192 vertex constants run and the fixed-function
    // pipeline is not forced (then terrain at least 1, and no occlusion unless
    // the screen has 32 bits per pixel); else only ornamental detail and terrain 1.
    static void Read(SSet& minimum, SSet& maximum, const D3D9::D3DCAPS9* caps, bool fixedFunction,
                     uint32_t screenDepth);

    // Replaces the machine's limits (as Read gave them) and recomputes.
    void SetLimits(const SSet& minimum, const SSet& maximum);
    // Copies the user's six values and recomputes.
    void SetUserOptions(const SSet& values);
    // The setters of the script table: n < 0 switches (a 0..1 option toggles,
    // a 0..k option goes to k from 0 and to 0 otherwise), n above the range is
    // its top; the value is stored and the options recomputed.
    void SetUserOption(EOption option, int32_t n);
    void SetProgramOption(EOption option, int32_t n);

    int32_t Get(EOption option) const { return m_effective[option]; }
    const SSet& GetEffective() const { return m_effective; }
    const SSet& GetMinimum() const { return m_minimum; }
    const SSet& GetMaximum() const { return m_maximum; }
    const SSet& GetProgram() const { return m_program; }
    const SSet& GetUser() const { return m_user; }
    // Fired after every recompute.
    QN::TSignal<>& GetChangeSignal() { return m_changed; }

private:
    static int32_t Switched(EOption option, int32_t current, int32_t n);
    void Recompute();

    [[maybe_unused]] SSet m_initial = Maximum;  // kept; nothing reads it
    SSet m_effective = Maximum;
    SSet m_minimum = Maximum;
    SSet m_maximum = Maximum;
    SSet m_program = Maximum;
    SSet m_user = {2, 1, 0, 2, 1, 2};
    QN::TSignal<> m_changed;
};

}  // namespace ED
