/*
 * Checks the matrix and vector helpers against small results worked out by hand, using the
 * row-vector convention in which a vector stands left of the matrix and translation sits in the
 * last row. The matrix functions return their output pointer, which lets the checks dereference
 * the call directly. Output may alias an input, so the helpers must finish reading before they
 * overwrite.
 */
#include "platform/devices/d3dx9/D3DX9.h"

#include <gtest/gtest.h>

namespace {

using namespace D3DX9;

// Fills row by row and reads sixteen values without checking the length, so a shorter list would
// be read past its end.
D3DXMATRIX Rows(std::initializer_list<float> values) {
    D3DXMATRIX matrix;
    auto it = values.begin();
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            matrix.m[row][column] = *it++;
        }
    }
    return matrix;
}

void ExpectMatrix(const D3DXMATRIX& actual, const D3DXMATRIX& expected) {
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            EXPECT_FLOAT_EQ(actual.m[row][column], expected.m[row][column]) << row << "," << column;
        }
    }
}

const D3DXMATRIX kA = Rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
const D3DXMATRIX kB = Rows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1});
// kA x kB worked out by hand: columns scaled by 2, 3, 4 plus the fourth column times (1, 2, 3).
const D3DXMATRIX kProduct = Rows({6, 14, 24, 4, 18, 34, 52, 8, 30, 54, 80, 12, 42, 74, 108, 16});

TEST(D3DX9, MultiplyAppliesTheFirstFactorFirst) {
    D3DXMATRIX out;
    // The order shows in the first element: kA x kB gives 1*2 + 4*1 = 6, while kB x kA would give
    // 2.
    ExpectMatrix(*D3DXMatrixMultiply(&out, &kA, &kB), kProduct);
    // The output may be one of the factors.
    D3DXMATRIX aliased = kA;
    ExpectMatrix(*D3DXMatrixMultiply(&aliased, &aliased, &kB), kProduct);
}

TEST(D3DX9, TransposesAndMultipliesTransposed) {
    D3DXMATRIX out;
    D3DXMatrixTranspose(&out, &kProduct);
    D3DXMATRIX fused;
    ExpectMatrix(*D3DXMatrixMultiplyTranspose(&fused, &kA, &kB), out);
    // Row 0, column 3 holds what kProduct has in row 3, column 0.
    EXPECT_FLOAT_EQ(out.m[0][3], 42.0f);
    EXPECT_FLOAT_EQ(out.m[3][0], 4.0f);
    D3DXMATRIX twice;
    ExpectMatrix(*D3DXMatrixTranspose(&twice, &out), kProduct);
}

TEST(D3DX9, VectorsAsRowVectors) {
    const D3DXVECTOR3 v{{1, 1, 1}};
    D3DXVECTOR3 normal;
    D3DXVec3TransformNormal(&normal, &v, &kB);
    // Translation leaves directions alone.
    EXPECT_FLOAT_EQ(normal.x, 2.0f);
    EXPECT_FLOAT_EQ(normal.y, 3.0f);
    EXPECT_FLOAT_EQ(normal.z, 4.0f);
    D3DXVECTOR3 point;
    // A point counts as having w = 1, so the last row (1, 2, 3) is added to (2, 3, 4).
    D3DXVec3TransformCoord(&point, &v, &kB);
    EXPECT_FLOAT_EQ(point.x, 3.0f);
    EXPECT_FLOAT_EQ(point.y, 5.0f);
    EXPECT_FLOAT_EQ(point.z, 7.0f);
    // A projective matrix divides by w = z.
    const D3DXMATRIX projection = Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0});
    const D3DXVECTOR3 far{{4, 8, 2}};
    D3DXVECTOR3 projected = far;
    // (4, 8, 2, 1) times the matrix gives (4, 8, 2) with w = 2, and the division leaves (2, 4, 1).
    // Input and output are the same vector here.
    D3DXVec3TransformCoord(&projected, &projected, &projection);
    EXPECT_FLOAT_EQ(projected.x, 2.0f);
    EXPECT_FLOAT_EQ(projected.y, 4.0f);
    EXPECT_FLOAT_EQ(projected.z, 1.0f);
}

}  // namespace
