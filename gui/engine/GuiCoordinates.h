#pragma once

#include <climits>
#include <cmath>
#include <cstdint>

namespace EGUIX {

// A GUI coordinate as a whole number: rounded, or truncated toward zero;
// values beyond the int range are clamped to it, NaN gives 0.
inline int32_t GuiRoundToInt(float value) {
    if (std::isnan(value))
        return 0;
    if (!(value > static_cast<float>(INT_MIN) && value < static_cast<float>(INT_MAX)))
        return value > 0.0f ? INT_MAX : INT_MIN;
    return static_cast<int32_t>(std::lround(value));
}

inline int32_t GuiTruncToInt(float value) {
    if (std::isnan(value))
        return 0;
    if (!(value > static_cast<float>(INT_MIN) && value < static_cast<float>(INT_MAX)))
        return value > 0.0f ? INT_MAX : INT_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace EGUIX
