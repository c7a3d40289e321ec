/*
 * Supplies the camera matrices that IEffects::SetCameraMatrices compares and sends, and the small
 * matrix arithmetic behind them. View and projection are pointers straight from the camera code,
 * while the inverse and the combined product are returned by value. The product is multiplied here
 * only when the camera code has no shared one.
 */
#include "render/ext/EffectManagerMatrices.h"

#include "render/core/d3d9/RwD3D9Camera.h"

#include <cmath>

namespace QNRw {

namespace {

using D3D9::D3DMATRIX;

// Row-vector order as in Direct3D: the result applies a first, then b, so view must be the left
// factor of view times projection.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX out;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[row][k] * b.m[k][column];
            out.m[row][column] = sum;
        }
    }
    return out;
}

}  // namespace

D3DMATRIX IdentityMatrix() {
    D3DMATRIX identity;
    for (int i = 0; i < 4; ++i)
        identity.m[i][i] = 1.0f;
    return identity;
}

// Gauss-Jordan elimination with partial pivoting, in double for the small pivots of projections.
D3DMATRIX InverseMatrix(const D3DMATRIX& matrix) {
    // The left half starts as the matrix and the right half as the identity; reducing the left to
    // the identity turns the right into the inverse.
    double a[4][8];
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            a[row][column] = matrix.m[row][column];
            a[row][column + 4] = row == column ? 1.0 : 0.0;
        }
    }
    for (int column = 0; column < 4; ++column) {
        int pivot = column;
        for (int row = column + 1; row < 4; ++row) {
            if (std::fabs(a[row][column]) > std::fabs(a[pivot][column]))
                pivot = row;
        }
        if (std::fabs(a[pivot][column]) < 1e-12)
            return IdentityMatrix();
        if (pivot != column) {
            for (int k = 0; k < 8; ++k)
                std::swap(a[pivot][k], a[column][k]);
        }
        const double scale = 1.0 / a[column][column];
        for (int k = 0; k < 8; ++k)
            a[column][k] *= scale;
        for (int row = 0; row < 4; ++row) {
            if (row == column)
                continue;
            // Copied before the loop, because the step k == column sets a[row][column] to zero
            // while later columns still need the factor.
            const double factor = a[row][column];
            for (int k = 0; k < 8; ++k)
                a[row][k] -= factor * a[column][k];
        }
    }
    D3DMATRIX inverse;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            inverse.m[row][column] = float(a[row][column + 4]);
    }
    return inverse;
}

const D3DMATRIX* CurrentViewMatrix() {
    return RwD3D9GetViewMatrix();
}

const D3DMATRIX* CurrentProjectionMatrix() {
    return RwD3D9GetProjectionMatrix();
}

D3DMATRIX CurrentViewProjectionMatrix() {
    if (const D3DMATRIX* shared = RwD3D9GetViewProjection())
        return *shared;
    return Multiply(*RwD3D9GetViewMatrix(), *RwD3D9GetProjectionMatrix());
}

}  // namespace QNRw
