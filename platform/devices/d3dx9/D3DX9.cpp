/*
 * Matrix and vector helpers that treat a vector as a row multiplied from the left, so translation
 * sits in row 3 of the matrix. Results are formed from local copies before the output is written,
 * and each function returns its output pointer so that calls can be nested.
 */
#include "platform/devices/d3dx9/D3DX9.h"

namespace D3DX9 {

namespace {

// Products are computed into a local first, so out may alias an input.
D3DMATRIX Product(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX result;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a.m[row][k] * b.m[k][column];
            }
            result.m[row][column] = sum;
        }
    }
    return result;
}

D3DMATRIX Transposed(const D3DMATRIX& a) {
    D3DMATRIX result;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            result.m[row][column] = a.m[column][row];
        }
    }
    return result;
}

}  // namespace

// With row vectors the product applies m1 first and m2 second.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2) {
    static_cast<D3DMATRIX&>(*out) = Product(*m1, *m2);
    return out;
}

// The transpose puts the product's columns into rows, the layout in which m4x4 takes one dot
// product per constant register.
D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2) {
    static_cast<D3DMATRIX&>(*out) = Transposed(Product(*m1, *m2));
    return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
    static_cast<D3DMATRIX&>(*out) = Transposed(*m);
    return out;
}

D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    // The copies keep the inputs intact when out and v are the same vector.
    const float x = v->x, y = v->y, z = v->z;
    out->x = x * m->m[0][0] + y * m->m[1][0] + z * m->m[2][0];
    out->y = x * m->m[0][1] + y * m->m[1][1] + z * m->m[2][1];
    out->z = x * m->m[0][2] + y * m->m[1][2] + z * m->m[2][2];
    return out;
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    const float x = v->x, y = v->y, z = v->z;
    // For a matrix whose last column is (0, 0, 0, 1), w is 1 and the division changes nothing.
    const float w = x * m->m[0][3] + y * m->m[1][3] + z * m->m[2][3] + m->m[3][3];
    out->x = (x * m->m[0][0] + y * m->m[1][0] + z * m->m[2][0] + m->m[3][0]) / w;
    out->y = (x * m->m[0][1] + y * m->m[1][1] + z * m->m[2][1] + m->m[3][1]) / w;
    out->z = (x * m->m[0][2] + y * m->m[1][2] + z * m->m[2][2] + m->m[3][2]) / w;
    return out;
}

}  // namespace D3DX9
