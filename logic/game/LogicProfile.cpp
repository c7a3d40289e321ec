#include "logic/game/LogicProfile.h"

#include <cstdio>

namespace GGL {

void CLogicProfile::Reset() {
    timer.Clear();
    for (uint64_t& lap : laps)
        lap = 0;
}

void CLogicProfile::Print(char* buffer, size_t size) const {
    if (!buffer || size == 0)
        return;
    const double total = static_cast<double>(timer.GetAccumulated());
    const double factor = total > 0.0 ? 100.0 / total : 1.0;
    double share[LapCount];
    for (int lap = 0; lap < LapCount; ++lap)
        share[lap] = static_cast<double>(laps[lap]) * factor;
    std::snprintf(buffer, size,
                  "[EGL] EnM: %4.1f%% EfM: %4.1f%% Scr: %4.1f%% PM: %4.1f%% DO: %4.1f%% EDC: %4.1f%% "
                  "[GGL] WH: %4.1f%% PM: %4.1f%% AI: %4.1f%%",
                  share[0], share[1], share[2], share[3], share[4], share[5], share[6], share[7], share[8]);
}

}  // namespace GGL
