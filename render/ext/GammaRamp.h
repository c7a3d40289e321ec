#pragma once

#include "platform/devices/d3d9/Types.h"

namespace QNRw {

// The ramp for brightness in [-1, 3], contrast in [0, 5] and gamma in
// [0.1, 5] (clamped): entry i is ((i/255 - 0.5) * contrast + 0.5)^(1/gamma)
// plus brightness - 1, scaled to 0..65535; a negative base gives 0. Red,
// green and blue alike.
D3D9::D3DGAMMARAMP ComputeGammaRamp(float brightness, float contrast, float gamma);

// Sets swap chain 0's gamma ramp of the engine's device (nothing without
// one), with the calibrate flag when `calibrate`.
void SetGammaRamp(float brightness, float contrast, float gamma, bool calibrate);

}  // namespace QNRw
