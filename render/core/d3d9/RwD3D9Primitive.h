#pragma once

#include "platform/devices/d3d9/Types.h"

#include <cstdint>

// The device's primitive type and count for an engine primitive type (1 line
// list, 2 line strip, 3 triangle list, 4 triangle strip, 5 triangle fan, 6 point
// list) over n vertices or indices. Count 0: nothing to draw, as for unknown
// types and, where `pointLists` is false, for point lists.
struct RwD3D9Primitive {
    D3D9::D3DPRIMITIVETYPE type;
    uint32_t count;
};

inline RwD3D9Primitive RwD3D9PrimitiveOf(int32_t type, uint32_t n, bool pointLists) {
    switch (type) {
    case 1:
        return {D3D9::D3DPT_LINELIST, n / 2};
    case 2:
        return {D3D9::D3DPT_LINESTRIP, n > 1 ? n - 1 : 0};
    case 3:
        return {D3D9::D3DPT_TRIANGLELIST, n / 3};
    case 4:
        return {D3D9::D3DPT_TRIANGLESTRIP, n > 2 ? n - 2 : 0};
    case 5:
        return {D3D9::D3DPT_TRIANGLEFAN, n > 2 ? n - 2 : 0};
    case 6:
        return {D3D9::D3DPT_POINTLIST, pointLists ? n : 0};
    default:
        return {D3D9::D3DPT_POINTLIST, 0};
    }
}
