/*
 * Steps one linear congruential state shared by all callers, so each draw shifts what later
 * callers get.
 */
#include "display/weather/WeatherRandom.h"

namespace GD {

namespace {

uint32_t g_state = 1;

}  // namespace

uint32_t WeatherRandom() {
    g_state = g_state * 1103515245u + 12345u;
    // The low bits of such a generator repeat in short cycles, so bits 16 to 30 are used.
    return (g_state >> 16) & WeatherRandomMax;
}

void SeedWeatherRandom(uint32_t seed) {
    g_state = seed;
}

float WeatherRandomIn(float a, float b) {
    // An empty or reversed range draws nothing and leaves the sequence where it was.
    if (a >= b)
        return b;
    return a + static_cast<float>(WeatherRandom()) / static_cast<float>(WeatherRandomMax) * (b - a);
}

}  // namespace GD
