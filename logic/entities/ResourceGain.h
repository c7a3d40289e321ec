#pragma once

#include <cstdint>

namespace GGL {

// "GameCallback_GainedResources"(player, good, amount), when the callback
// script state exists; the floating-point mode is set again afterwards.
void CallGainedResources(int32_t player, int32_t good, int32_t amount);
// The feedback 0x13001 of goods gained by work at an entity, to the global event poster.
void PostResourceMined(int32_t player, uint32_t entity, int32_t good, float amount);
// Truncated toward zero, held inside the int range (NaN reads 0).
int32_t TruncateAmount(float amount);

}  // namespace GGL
