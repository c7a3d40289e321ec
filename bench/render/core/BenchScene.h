#pragma once

#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwTexture.h"

#include <cstdint>

namespace RenderBench {

// Makes a camera on a new frame (both given back, null if not made) drawing
// into a frame buffer and z buffer of width x height, view window
// 0.5 x 0.375, with the clip planes; false if the frame or camera is missing.
bool MakeBenchCamera(int32_t width, int32_t height, float nearPlane, float farPlane, RwFrame*& frame,
                     RwCamera*& camera);

// Destroys the camera with its buffers; its frame stays.
void DestroyBenchCamera(RwCamera* camera);

// A 64 x 64 texture of 32-bit texels in a byte pattern made from the seed.
RwTexture* PatternTexture(uint8_t seed);

}  // namespace RenderBench
