#pragma once

#include "render/core/RwTypes.h"

struct RwCamera;

// The 2D toolkit: flat shapes and text drawn into the view of a 3D camera
// through the immediate mode (device and transformation in Rt2DDevice.h,
// brushes in Rt2DBrush.h, paths in Rt2DPath.h). One toolkit per process,
// opened after the engine has started.

// Opens the path, brush, font and device modules in this order and makes the
// camera current; the answer of Rt2DDeviceSetCamera.
RwBool Rt2DOpen(RwCamera* camera);
// Closes the device, font, brush and path modules in this order; no camera stays current.
void Rt2DClose();
