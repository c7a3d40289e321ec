/*
 * Turns brightness, contrast and gamma into a 256-entry ramp and hands it to the Direct3D device.
 * ComputeGammaRamp clamps the settings and runs the grey levels through RampEntry; SetGammaRamp
 * sends the result.
 */
#include "render/ext/GammaRamp.h"

#include "platform/devices/d3d9/D3D9.h"
#include "render/core/d3d9/RwD3D9Driver.h"

#include <algorithm>
#include <cmath>

namespace QNRw {

namespace {

// Converting NaN or a value beyond the integer range is undefined: the
// entry is computed in double and clamped first.
D3D9::WORD RampEntry(float x, float exponent, float offset) {
    // Written as a negated test so that NaN ends here too; x < 0 would let it through.
    if (!(x >= 0.0f))
        return 0;
    const double v = (static_cast<double>(std::pow(x, exponent)) + offset) * 65535.0;
    if (!(v > 0.0))
        return 0;
    return static_cast<D3D9::WORD>(std::min(std::trunc(v), 65535.0));
}

}  // namespace

D3D9::D3DGAMMARAMP ComputeGammaRamp(float brightness, float contrast, float gamma) {
    brightness = std::clamp(brightness, -1.0f, 3.0f);
    contrast = std::clamp(contrast, 0.0f, 5.0f);
    gamma = std::clamp(gamma, 0.1f, 5.0f);
    const float offset = brightness - 1.0f;
    // The lower clamp of 0.1 keeps this from dividing by zero and caps the exponent at 10.
    const float exponent = 1.0f / gamma;

    D3D9::D3DGAMMARAMP ramp;
    for (int i = 0; i < 256; ++i) {
        // Contrast pivots on mid-grey. At contrast 2 with gamma and brightness 1, entry 255 gives
        // 1.5 and ends at 65535, while entry 0 gives -0.5 and ends at 0.
        const float x = (static_cast<float>(i) * (1.0f / 255.0f) - 0.5f) * contrast + 0.5f;
        const D3D9::WORD v = RampEntry(x, exponent, offset);
        ramp.red[i] = v;
        ramp.green[i] = v;
        ramp.blue[i] = v;
    }
    return ramp;
}

void SetGammaRamp(float brightness, float contrast, float gamma, bool calibrate) {
    D3D9::IDirect3DDevice9* device = RwD3D9GetDevice();
    if (!device)
        return;
    const D3D9::D3DGAMMARAMP ramp = ComputeGammaRamp(brightness, contrast, gamma);
    device->SetGammaRamp(0, calibrate ? D3D9::D3DSGR_CALIBRATE : D3D9::D3DSGR_NO_CALIBRATION, &ramp);
}

}  // namespace QNRw
