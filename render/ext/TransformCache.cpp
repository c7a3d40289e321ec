/*
 * Passes the transform on and turns the engine's integer result into a bool.
 */
#include "render/ext/TransformCache.h"

#include "render/core/d3d9/RwD3D9Transforms.h"

namespace QNRw {

bool SetTransformCached(uint32_t state, const D3D9::D3DMATRIX* matrix) {
    return RwD3D9SetTransformCached(state, matrix) != 0;
}

}  // namespace QNRw
