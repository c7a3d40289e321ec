#pragma once

// Pieces of the scenes the OpenGL drawing tests frame: their camera, a
// checkered texture and a textured cube.
#include "render/core/RpGeometry.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"

#include <cstdint>

struct RwTexture;

namespace RenderTest {

// A texture of 4 x 4 texels of the raster format in two colours (ARGB),
// checkered by texel, sampled nearest and wrapped.
RwTexture* Checker(uint32_t format, uint32_t even, uint32_t odd);

// A camera on a new frame (given back in frame) drawing into a frame buffer
// and z buffer of width x height, view window 0.5 x 0.375, near plane at 0.5;
// null if no camera could be made.
RwCamera* CreateSceneCamera(int32_t width, int32_t height, RwFrame*& frame);

// Destroys the camera with its buffers; its frame stays.
void DestroySceneCamera(RwCamera* camera);

// A cube around its origin with the given half side and bounding radius, made
// unlocked in the format: four vertices a face with the face's normal (if the
// format has normals) and the corners of the texture, all in one material.
// Null if it could not be made.
RpGeometry* CreateCube(uint32_t format, float halfSide, float boundingRadius, RpMaterial* material);

}  // namespace RenderTest
