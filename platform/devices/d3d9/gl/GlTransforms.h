#pragma once

#include "platform/devices/d3d9/DeviceState.h"

namespace D3D9 {

// The device's matrix of a transform state, the identity when never set.
D3DMATRIX TransformOf(const DeviceState& state, D3DTRANSFORMSTATETYPE type);
// a * b in the row-vector convention (a applied first).
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b);
// The inverse of the upper 3 x 3 of a row-vector matrix, rows first: with it
// as a column-vector matrix a normal is transformed by the inverse transpose.
void NormalMatrix(const D3DMATRIX& matrix, float out[9]);

// The enabled lights in camera space as the fixed-function program reads
// them: direction towards the light (directional and spot), attenuation
// (0, 1, 2, range), spot (cos theta/2, cos phi/2, falloff).
struct EyeLights {
    uint32_t count = 0;
    float diffuse[8][4] = {};
    float ambient[8][4] = {};
    float position[8][3] = {};
    float direction[8][3] = {};
    float attenuation[8][4] = {};
    float spot[8][3] = {};
};
void MakeEyeLights(const DeviceState& state, const D3DMATRIX& view, EyeLights& out);

}  // namespace D3D9
