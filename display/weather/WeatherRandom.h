#pragma once

#include <cstdint>

namespace GD {

// The rain's and the lightning's random numbers: a 15-bit generator of the
// display's own (0..32767), started from the same seed in every run so
// that a run shows the same weather each time. Display only: the game
// logic's generator is never touched.
uint32_t WeatherRandom();
// Starts the sequence again from `seed` (1 at program start).
void SeedWeatherRandom(uint32_t seed);

inline constexpr uint32_t WeatherRandomMax = 32767;

// a + value / 32767 x (b - a) of the next value, or b when a >= b.
float WeatherRandomIn(float a, float b);

}  // namespace GD
