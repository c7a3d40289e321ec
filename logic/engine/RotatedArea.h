#pragma once

#include <cstdint>

namespace QN {
struct CFieldTypeHandler;
}

namespace EGL {

// Integer rotation for the cells that entities block: every machine of a game
// must mark the same cells, so no floating point is involved. Angles here are
// in 1/256 degree (a full turn is 92160).

// 256 * 180 / pi: radians to 1/256 degree.
inline constexpr double RadiansTo256 = 14667.719555349075;

// Radians to 1/256 degree, truncated toward zero (kept within +-2e9; NaN gives 0).
int32_t RadiansToAngle256(float radians);

// Turns (x, y) counter-clockwise (x toward y) by angle256 / 256 degrees in
// place, within about one unit of the exact result. Nothing changes for the
// zero vector or the angle 0.
void RotateFixed(int32_t& x, int32_t& y, int32_t angle256);

// b - a in radians, folded into [-pi, pi].
float AngleDifference(float a, float b);

// The angle field type: radians in memory, degrees in text and stream forms
// (negative angles are written plus 360). Read degrees in [-360, 0) get 360
// added, values beyond +-360 become 0.
extern const QN::CFieldTypeHandler AngleInDegreesType;

// The folding and conversions of AngleInDegreesType.
float AngleToDegrees(float radians);
float AngleFromDegrees(float degrees);

}  // namespace EGL
