#pragma once

#include "core/Timer.h"

#include <cstddef>
#include <cstdint>

namespace ED {

// What the display logic measures of its frames: what each render drew
// (counters summed over the frames counted since the last summary), the
// render's time (the frame timer) and six phases of the frame in processor
// cycles. MakeSummary turns the figures into one line of at most 255
// characters for the debug overlay and starts counting anew; the last 64
// frames' phase times stay in a ring for LogHistory. The display logic fills
// the counters, the timers and the ring; nothing here allocates or throws.
class CRenderStatistics {
public:
    // The phases, in the order the summary shows them ("FSD", "CVI", "UM",
    // "S", "FAA", "RM"): the update's frame synchronisation, the regions'
    // visibility, the rest of the update; the render's frame synchronisation
    // with the graphics card, its visibility walk over the atomics, the rest
    // of the render.
    enum EPhase : uint32_t {
        PhaseFrameSync,
        PhaseRegionVisibility,
        PhaseUpdateRest,
        PhaseSynchronize,
        PhaseAtomicWalk,
        PhaseRender,
        PhaseCount
    };
    // The counters in field order, with their labels in the summary.
    enum ECounter : uint32_t {
        AtomicsInWorld,     // "CiW": atomics of the world sectors tested against the view
        Regions,            // "R": visible regions
        RegionsAcross,      // the visible regions' extent across...
        RegionsDown,        // ...and down
        Clumps,             // "C": visible clumps
        UnitAtomics,        // "Unit": visible atomics of units
        Selections,         // "max": the selection's entries
        OpaqueAtomics,      // after "=": the opaque queue
        AlphaTestAtomics,   // the four atomic counts summed after "A:": "(n) A",
        DecalAtomics,       // "D",
        ParticleAtomics,    // "P",
        AlphaBlendAtomics,  // "R"
        ShadowCasters,      // "SA": the shadow-caster queue
        IceRegions,         // "Ice": visible regions with frozen water drawn
        OrnamentalDraws,    // "OI": draw calls of the ornamental items' batches
        CounterCount
    };
    static constexpr uint32_t HistorySize = 64;
    static constexpr size_t TextSize = 256;

    CRenderStatistics() = default;

    // Formats the frames counted since the last summary into the text (each
    // counter per frame, each phase as a percentage of the frame timer, a
    // frame timer of 0 counting as 1) and clears the figures, not the
    // history. Does nothing while no frame was counted.
    void MakeSummary();
    // Logs the history from the oldest entry (the one at the ring index) to
    // the newest, one line of six values in thousands of cycles per entry.
    void LogHistory() const;
    // Writes the current frame's phase times as the newest history entry and clears them.
    void PushHistory();
    // The last summary; empty before the first.
    const char* GetText() const { return m_text; }

    ECore::CTimer frameTimer;
    uint64_t phases[PhaseCount] = {};
    uint32_t frameCount = 0;
    uint32_t counters[CounterCount] = {};
    // The current frame's phase times (cleared with the others).
    uint64_t framePhases[PhaseCount] = {};
    uint64_t history[HistorySize][PhaseCount] = {};
    uint32_t historyIndex = 0;

private:
    char m_text[TextSize] = {};
};

}  // namespace ED
