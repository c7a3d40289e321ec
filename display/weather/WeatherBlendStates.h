#pragma once

#include <cstdint>

namespace GD {

// While it lives, the device blends by the vertices' alpha with alpha testing
// off (an earlier pass may leave a reference that would drop the faint
// weather whole); the states found are put back at its end.
class CWeatherBlendStates {
public:
    CWeatherBlendStates();
    ~CWeatherBlendStates();
    CWeatherBlendStates(const CWeatherBlendStates&) = delete;
    CWeatherBlendStates& operator=(const CWeatherBlendStates&) = delete;

private:
    uint32_t m_blend = 0;
    uint32_t m_alphaTest = 0;
};

}  // namespace GD
