#pragma once

#include "logic/interfaces/C2DVector.h"

#include <cstdint>

// The one world-wide weather effect (rain or snow) of the game and the
// lightning strikes the scripts call.
namespace GGL {

// Starts the precipitation of the effect type (0 or less does nothing): a
// different one replaces the running effect at once; the same one that is
// running out becomes endless again from this turn, keeping its effect.
void StartWeatherEffect(int32_t effectType);
// Lets the endless weather effect end at this turn; nothing otherwise. The
// effect stays, and the display ends the precipitation at its duration.
void EndWeatherEffect();
// The weather effect's id; 0 when none.
uint32_t GetWeatherEffectID();
// Makes the effect the weather effect (after loading); 0 forgets it.
void SetWeatherEffectID(uint32_t effectId);
// A lightning strike at the position; answers its effect id (0 when the store is full).
uint32_t StartLightning(const EGL::C2DVector& position);

}  // namespace GGL
