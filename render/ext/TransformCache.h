#pragma once

#include "platform/devices/d3d9/Types.h"

#include <cstdint>

namespace QNRw {

// Sends a Direct3D transform (`state` 0 to 259) through the engine's
// transform cache; a null matrix is the identity. True on success.
bool SetTransformCached(uint32_t state, const D3D9::D3DMATRIX* matrix);

}  // namespace QNRw
