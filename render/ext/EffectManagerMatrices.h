#pragma once

#include "platform/devices/d3d9/D3D9.h"

// The camera matrices the effect manager hands to its shared parameters.
namespace QNRw {

D3D9::D3DMATRIX IdentityMatrix();
// The inverse of a 4 x 4 matrix; the identity for a singular one.
D3D9::D3DMATRIX InverseMatrix(const D3D9::D3DMATRIX& matrix);
// The view and projection of the camera being drawn (the last one begun).
const D3D9::D3DMATRIX* CurrentViewMatrix();
const D3D9::D3DMATRIX* CurrentProjectionMatrix();
// The engine's shared view-projection product when one is kept, else view times projection.
D3D9::D3DMATRIX CurrentViewProjectionMatrix();

}  // namespace QNRw
