#pragma once

#include "core/Timer.h"

#include <cstddef>
#include <cstdint>

namespace GGL {

// Processor cycles of the parts of the logic turn since the last reset: the
// timer's accumulated total and nine laps. The engine logic's turn fills the
// first six, the game logic's turn the last three.
struct CLogicProfile {
    enum Lap {
        EngineEntities,       // "EnM"
        EngineEffects,        // "EfM"
        EngineScriptEvents,   // "Scr"
        EnginePlayers,        // "PM"
        EngineDeletions,      // "DO"
        EngineDistanceChecks, // "EDC"
        Weather,              // "WH"
        Players,              // "PM"
        ComputerPlayers,      // "AI"
        LapCount
    };

    ECore::CTimer timer;
    uint64_t laps[LapCount] = {};

    // The accumulated total and every lap to 0.
    void Reset();
    // Each lap as a share of the total (raw counts while the total is 0),
    // formatted into at most `size` characters; nothing for a null buffer or size 0.
    void Print(char* buffer, size_t size) const;
};

}  // namespace GGL
