#pragma once

#include "platform/devices/d3d9/D3D9.h"

// A windowed 1024 x 768 device with an X8R8G8B8 back buffer and a D24S8
// depth-stencil buffer; null when it cannot be made.
D3D9::IDirect3DDevice9* CreateBenchDevice(D3D9::IDirect3D9& direct3D);
