#pragma once

#include "platform/d3d9/Types.h"

// The matrix and vector arithmetic of the rendering code. Matrices act on row
// vectors: a point p maps to p x M, and A x B applies A first. Every function
// answers its out argument, which may be the same object as an input.
namespace D3DX9 {

using D3D9::D3DMATRIX;
using D3D9::D3DVECTOR;

struct D3DXMATRIX : D3DMATRIX {};
struct D3DXVECTOR3 : D3DVECTOR {};
struct D3DXVECTOR4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// out = m1 x m2.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2);
// out = transpose(m1 x m2), the layout shader constants take.
D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2);
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m);
// (x, y, z, 0) x m: a direction, unaffected by translation.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// (x, y, z, 1) x m divided by its w: a point through a projective transform.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);

}  // namespace D3DX9
