#pragma once

#include "platform/devices/d3d9/D3D9.h"
#include "platform/devices/d3dx9/D3DX9.h"

#include <cstdint>

namespace ED {

// The inverse of a view matrix (rotation and translation, row vectors).
inline D3DX9::D3DXMATRIX InverseView(const D3D9::D3DMATRIX& view) {
    D3DX9::D3DXMATRIX inverse{};
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j)
            inverse.m[i][j] = view.m[j][i];
    for (int32_t j = 0; j < 3; ++j)
        inverse.m[3][j] = -(view.m[3][0] * view.m[j][0] + view.m[3][1] * view.m[j][1] + view.m[3][2] * view.m[j][2]);
    inverse.m[3][3] = 1.0f;
    return inverse;
}

}  // namespace ED
