#pragma once

#include "render/core/RwDevice.h"
#include "render/core/RwTypes.h"
#include "platform/devices/d3d9/D3D9.h"

#include <cstdint>

// The Direct3D 9 driver below the engine: one Direct3D object, the chosen
// adapter, at most one device and the video modes, for the one process. The
// engine reaches it through RwD3D9System (install it with
// RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach), which also
// registers the rasters' extension) and the standard functions that request
// 11 fills. A lost device is reset at the next begin scene or present:
// driver resources in video memory are released and restored around Reset,
// with the release and restore callbacks. Device answers are checked; the
// driver never throws. Rendering thread only.

struct RwRaster;

// The system entry: requests 0 to 22; 1 on success, 0 on failure or for an unknown request.
RwBool RwD3D9System(int32_t request, void* out, void* inOut, int32_t number);
// Fills `count` slots with RwD3D9NotSupported, then the driver's own functions.
void RwD3D9GetStandardFunctions(RwStandardFunc* table, int32_t count);
// Answers 0 and does nothing.
RwBool RwD3D9NotSupported(void* out, void* inOut, int32_t number);

// Caps the full-screen refresh rate; needs the driver open. 0 asks for the adapter's default.
void RwD3D9SetRefreshRate(uint32_t rate);

using RwD3D9DeviceCallBack = void (*)();
void RwD3D9SetDeviceReleaseCallBack(RwD3D9DeviceCallBack callback);
RwD3D9DeviceCallBack RwD3D9GetDeviceReleaseCallBack();
void RwD3D9SetDeviceRestoreCallBack(RwD3D9DeviceCallBack callback);
RwD3D9DeviceCallBack RwD3D9GetDeviceRestoreCallBack();

// The capabilities, read at open and read and corrected at start.
const D3D9::D3DCAPS9* RwD3D9GetCaps();
// The program's "ForceFFP": while set, the caps corrected at start show no
// vertex or pixel shaders, so every part of the engine that reads them takes
// its fixed-function route on any device. Set it before the start.
void RwD3D9SetForceFixedFunction(bool force);
bool RwD3D9GetForceFixedFunction();
// The device while started, else null. The caller does not own a reference.
D3D9::IDirect3DDevice9* RwD3D9GetDevice();
// The device's surfaces after creation or the last Reset (no reference held).
D3D9::IDirect3DSurface9* RwD3D9GetDefaultRenderTarget();
D3D9::IDirect3DSurface9* RwD3D9GetDefaultDepthStencil();
// Back-buffer format and z-buffer depth (32, 16, or 0 when unset) of the presentation parameters.
D3D9::D3DFORMAT RwD3D9GetBackBufferFormat();
uint32_t RwD3D9GetZBufferDepth();
bool RwD3D9HasStencilBuffer();

// Resets a device that can be reset; false while it is lost or the reset failed.
bool RwD3D9TestAndResetDevice();
// Opens a scene unless one is open; false while the device is lost.
bool RwD3D9BeginScene();
// The two halves around every Reset.
bool RwD3D9ReleaseVideoMemory();
bool RwD3D9RestoreVideoMemory();
// Standard function 20: ends the scene and presents; `flags` bit 0 waits for the vertical retrace.
RwBool RwD3D9RasterShowRaster(void* raster, void* window, int32_t flags);

// Where the driver gets its Direct3D object (Direct3DCreate9 unless set);
// tests hand it an object over their own adapter. Set it while closed.
using RwD3D9Direct3DCreateFunction = D3D9::IDirect3D9* (*)(D3D9::UINT sdkVersion);
void RwD3D9SetDirect3DCreate(RwD3D9Direct3DCreateFunction create);
