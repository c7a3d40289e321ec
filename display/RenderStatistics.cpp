/*
 * Averages the drawing counters over the counted frames into one text line and keeps each frame's
 * phase times in a ring. Counters, timers and phase times are public fields filled in from
 * outside. Within a frame PushHistory has to come before MakeSummary, which also clears
 * framePhases; otherwise zeros go into the ring.
 */
#include "display/RenderStatistics.h"

#include "core/LogTimeHistory.h"

#include <cstdio>
#include <cstring>

namespace ED {

void CRenderStatistics::MakeSummary() {
    if (frameCount == 0)
        return;
    const double frames = frameCount;
    double c[CounterCount];
    for (uint32_t i = 0; i < CounterCount; ++i)
        c[i] = counters[i] / frames;
    const uint64_t total = frameTimer.GetAccumulated();
    // Phases are shares of the accumulated frame time: with 200 cycles in total the scale is 0.5,
    // so a phase of 50 shows as 25%.
    const double scale = 100.0 / static_cast<double>(total ? total : 1);
    double p[PhaseCount];
    for (uint32_t i = 0; i < PhaseCount; ++i)
        p[i] = static_cast<double>(phases[i]) * scale;
    const double atomics = c[AlphaTestAtomics] + c[DecalAtomics] + c[ParticleAtomics] + c[AlphaBlendAtomics];
    // Long figures cut the line short at the buffer's end; snprintf still terminates it.
    std::snprintf(m_text, sizeof m_text,
                  "R: %.0f (%.0fx%.0f) CiW: %.0f C: %.0f Unit: %0.f (max %.0f) A: %.0f = %.0f (%.0f) A, %.0f D, "
                  "%.0f P, %.0f R SA: %.0f Ice: %.0f OI: %.0f FSD: %.0f%% CVI: %.0f%% UM: %.0f%% S: %.0f%% FAA: %.0f%% "
                  "RM: %.0f%%",
                  c[Regions], c[RegionsAcross], c[RegionsDown], c[AtomicsInWorld], c[Clumps], c[UnitAtomics],
                  c[Selections], atomics, c[OpaqueAtomics], c[AlphaTestAtomics], c[DecalAtomics],
                  c[ParticleAtomics], c[AlphaBlendAtomics], c[ShadowCasters], c[IceRegions], c[OrnamentalDraws], p[0], p[1], p[2],
                  p[3], p[4], p[5]);
    frameTimer.Clear();
    std::memset(phases, 0, sizeof phases);
    std::memset(framePhases, 0, sizeof framePhases);
    std::memset(counters, 0, sizeof counters);
    frameCount = 0;
}

void CRenderStatistics::PushHistory() {
    std::memcpy(history[historyIndex], framePhases, sizeof framePhases);
    // From 63 the index wraps to 0; it then points at the oldest entry, the next to be
    // overwritten.
    historyIndex = (historyIndex + 1) % HistorySize;
    std::memset(framePhases, 0, sizeof framePhases);
}

void CRenderStatistics::LogHistory() const {
    QN::LogTimeHistory(&history[0][0], HistorySize, PhaseCount, historyIndex);
}

}  // namespace ED
