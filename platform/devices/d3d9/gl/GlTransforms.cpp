/*
 * Supplies the matrix and light values that the renderer loads into its fixed-function programs.
 * TransformOf fetches the device's matrices, Multiply chains them, and NormalMatrix derives the
 * normal transform from the product. MakeEyeLights takes the view matrix and packs the active
 * lights in camera space. The functions keep no state: results depend on the arguments alone.
 */
#include "platform/devices/d3d9/gl/GlTransforms.h"

#include "platform/devices/d3d9/shader/FixedFunction.h"

#include <cmath>

namespace D3D9 {

D3DMATRIX TransformOf(const DeviceState& state, D3DTRANSFORMSTATETYPE type) {
    const auto found = state.transforms.find(type);
    if (found != state.transforms.end()) {
        return found->second;
    }
    D3DMATRIX identity;
    for (int i = 0; i < 4; ++i) {
        identity.m[i][i] = 1.0f;
    }
    return identity;
}

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX out;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a.m[row][k] * b.m[k][column];
            }
            out.m[row][column] = sum;
        }
    }
    return out;
}

void NormalMatrix(const D3DMATRIX& matrix, float out[9]) {
    // The three cofactors of the first row give the determinant and also serve as the first column
    // of the inverse. A uniform scale by 2 has c00 = 4 and determinant 8, so out[0] is 0.5.
    const auto& m = matrix.m;
    const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const float determinant = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    // A singular matrix gets scale 0 and so nine zeros, where a division would give infinities.
    const float scale = determinant != 0.0f ? 1.0f / determinant : 0.0f;
    // The adjugate over the determinant.
    out[0] = c00 * scale;
    out[1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * scale;
    out[2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * scale;
    out[3] = c01 * scale;
    out[4] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * scale;
    out[5] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * scale;
    out[6] = c02 * scale;
    out[7] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * scale;
    out[8] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * scale;
}

namespace {

// Transforms a position with w taken as 1, so the translation in row 3 is added.
void Point(const D3DVECTOR& v, const D3DMATRIX& m, float out[3]) {
    for (int c = 0; c < 3; ++c) {
        out[c] = v.x * m.m[0][c] + v.y * m.m[1][c] + v.z * m.m[2][c] + m.m[3][c];
    }
}

// A direction has no position, so row 3 is left out. The sign is turned to point at the light, and
// a zero vector stays zero because the division is skipped.
void TowardsLight(const D3DVECTOR& v, const D3DMATRIX& m, float out[3]) {
    float length = 0.0f;
    for (int c = 0; c < 3; ++c) {
        out[c] = -(v.x * m.m[0][c] + v.y * m.m[1][c] + v.z * m.m[2][c]);
        length += out[c] * out[c];
    }
    length = std::sqrt(length);
    for (int c = 0; c < 3 && length > 0.0f; ++c) {
        out[c] /= length;
    }
}

void Colour(const D3DCOLORVALUE& colour, float out[4]) {
    out[0] = colour.r;
    out[1] = colour.g;
    out[2] = colour.b;
    out[3] = colour.a;
}

}  // namespace

void MakeEyeLights(const DeviceState& state, const D3DMATRIX& view, EyeLights& out) {
    // Unused slots are zeroed too, which lets SetUniforms compare whole structures byte by byte.
    out = EyeLights{};
    for (uint32_t index : ActiveLights(state)) {
        const D3DLIGHT9& light = state.lights[index].light;
        // Active lights are packed without gaps: lights 2 and 5 land in slots 0 and 1. The arrays
        // have eight slots, so ActiveLights must yield no more than that.
        const uint32_t i = out.count++;
        Colour(light.Diffuse, out.diffuse[i]);
        Colour(light.Ambient, out.ambient[i]);
        Point(light.Position, view, out.position[i]);
        TowardsLight(light.Direction, view, out.direction[i]);
        out.attenuation[i][0] = light.Attenuation0;
        out.attenuation[i][1] = light.Attenuation1;
        out.attenuation[i][2] = light.Attenuation2;
        out.attenuation[i][3] = light.Range;
        // Half angles are stored as cosines: a Theta of 60 degrees becomes cos 30, about 0.866.
        out.spot[i][0] = std::cos(light.Theta * 0.5f);
        out.spot[i][1] = std::cos(light.Phi * 0.5f);
        out.spot[i][2] = light.Falloff;
    }
}

}  // namespace D3D9
