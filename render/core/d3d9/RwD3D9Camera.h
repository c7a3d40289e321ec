#pragma once

#include "render/core/RwTypes.h"
#include "platform/devices/d3d9/D3D9.h"

// The driver's camera standard functions: begin update (1) turns an engine
// camera into view and projection transforms, render target, depth-stencil
// surface and viewport and opens the scene; end update (10) copies a camera
// texture drawn through the back buffer; clear (21). Before drawing they
// follow the main window: a changed client size resets the device to it, or
// sizes a window back when no device of that size can be had. An iconic or
// empty window fails them without a device call. Rendering thread only.

struct RwCamera;

// inOut is the camera; out and number are not read.
RwBool RwD3D9CameraBeginUpdate(void* out, void* inOut, int32_t number);
// Works on the current camera; always 1.
RwBool RwD3D9CameraEndUpdate(void* out, void* inOut, int32_t number);
// out the camera, inOut its RwRGBA colour, number the clear flags.
RwBool RwD3D9CameraClear(void* out, void* inOut, int32_t number);
// Gives the camera a swap chain of its own on another window (windowed devices only).
RwBool RwD3D9CameraAttachWindow(void* camera, void* window);

// The camera between begin and end update, or null.
RwCamera* RwD3D9GetCurrentCamera();
// The matrices begin update builds (row vectors); the projection starts as the identity.
const D3D9::D3DMATRIX* RwD3D9GetViewMatrix();
const D3D9::D3DMATRIX* RwD3D9GetProjectionMatrix();
// A matrix multiplied in before the projection (null: none); the caller keeps it alive.
void RwD3D9SetProjectionPreMultiplier(const D3D9::D3DMATRIX* matrix);
// The readers' shared product of view and projection; begin update clears it.
const D3D9::D3DMATRIX* RwD3D9GetViewProjection();
void RwD3D9SetViewProjection(const D3D9::D3DMATRIX* product);
