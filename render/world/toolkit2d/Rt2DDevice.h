#pragma once

#include "render/core/RwTypes.h"
#include "render/core/RwVector.h"

#include <cstdint>

struct RwCamera;
struct RwMatrix;

// The 2D toolkit's device: one process-wide state that carries 2D coordinates
// into the view of the current camera. A 2D point goes through the current
// transformation (the top of a 32-level stack) and lands on a plane at the
// layer depth in front of the camera, (0, 0) at the view's bottom-left
// corner, x right, y up, one unit the shorter of the view's two full extents
// at that depth. The device matrix, its inverse and the flattening tolerance
// are cached and recomputed only after a change of the transformation, the
// layer depth or the camera. Success answers 1 (or the object), failure 0 (or
// null); no engine error is raised. With no current camera the transform,
// the metrics and the tolerance answer null or 0, and nothing is drawn.
// Rendering thread only; needs a started engine between Rt2DOpen and Rt2DClose.

// Stack levels of the transformation.
inline constexpr int32_t Rt2DTransformStackSize = 32;
// Vertices of the shared vertex buffer and entries of the strip index table.
inline constexpr int32_t Rt2DVertexBufferSize = 256;

// Makes the camera current: 0 for a null camera (which clears the current
// one) and for a camera without a frame-buffer raster (the old one stays).
RwBool Rt2DDeviceSetCamera(RwCamera* camera);
RwCamera* Rt2DDeviceGetCamera();
// The camera-space depth of 2D drawing; 0 (the old depth stays) unless greater than 0.
RwBool Rt2DDeviceSetLayerDepth(float depth);
float Rt2DDeviceGetLayerDepth();

// The current transformation: identity; push (0 when all 32 levels are in use)
// copies the top; pop (0 at the base level) keeps the slot's matrix for reuse.
RwBool Engine2DIdentity();
RwBool Engine2DPushTransform();
RwBool Engine2DPopTransform();
// Applied in the current local space, before the current transformation.
RwBool Engine2DScale(float x, float y);
RwBool Engine2DTranslate(float x, float y);

// Device matrix x the camera frame's world matrix: the immediate-mode
// transformation of 2D vertices whose z is the layer depth. Valid until the
// next call; null without a camera (or one without a frame).
RwMatrix* Rt2DDeviceGetTransform();
// In current 2D units: the view's bottom-left corner and the vectors of one
// pixel right and one pixel up. 0 (outputs untouched) without a camera.
RwBool Rt2DDeviceGetMetric(RwV2d* origin, RwV2d* xStep, RwV2d* yStep);
// The squared length of half a pixel in current 2D units; 0 without a camera.
float Rt2DDeviceGetFlatTolerance();

// The device's part of Rt2DOpen and Rt2DClose.
RwBool Rt2DDeviceOpen();
void Rt2DDeviceClose();
// 0 to 255, for triangle strips over the shared vertex buffer.
const uint16_t* Rt2DDeviceStripIndices();
// The deepest curve subdivision (7).
int32_t Rt2DDeviceGetMaxSubdivision();
