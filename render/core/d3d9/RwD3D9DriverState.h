#pragma once

#include "render/core/RwMemory.h"
#include "render/core/d3d9/RwD3D9Driver.h"

#include <cstdint>
#include <vector>

// The driver's process-wide state, shared by its source files only.

// A video mode: flags bit 0 = full screen.
struct RwD3D9VideoModeRecord {
    uint32_t width;
    uint32_t height;
    uint32_t refreshRate;
    D3D9::D3DFORMAT format;
    uint32_t flags;
};

struct RwD3D9DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshRate = 0;
    D3D9::D3DFORMAT format = D3D9::D3DFMT_UNKNOWN;
    uint32_t depth = 0;
};

struct RwD3D9DriverState {
    D3D9::IDirect3D9* direct3D = nullptr;
    uint32_t adapter = 0;
    D3D9::D3DDEVTYPE deviceType = D3D9::D3DDEVTYPE_HAL;
    D3D9::HWND window = nullptr;
    D3D9::IDirect3DDevice9* device = nullptr;
    bool started = false;
    D3D9::D3DPRESENT_PARAMETERS present;
    D3D9::D3DCAPS9 caps;
    RwD3D9DisplayMode mode;
    bool fullScreen = false;
    int32_t modeIndex = 0;
    uint32_t listedModeCount = 0;
    std::vector<RwD3D9VideoModeRecord> modes;
    bool modesBuilt = false;
    uint32_t zBufferDepth = 0;
    bool stencil = false;
    D3D9::IDirect3DSurface9* defaultRenderTarget = nullptr;
    D3D9::IDirect3DSurface9* defaultDepthStencil = nullptr;
    uint32_t refreshRateCap = 0xFFFFFFFF;
    bool inScene = false;
    RwD3D9DeviceCallBack releaseCallBack = nullptr;
    RwD3D9DeviceCallBack restoreCallBack = nullptr;
    RwMemoryFunctions* engineMemory = nullptr;
};

RwD3D9DriverState& RwD3D9State();

// Colour depth of a display format: 32, 16 or 0.
uint32_t RwD3D9FormatDepth(D3D9::D3DFORMAT format);
// The listed full-screen formats, in enumeration order.
inline constexpr D3D9::D3DFORMAT RwD3D9ListedFormats[] = {D3D9::D3DFMT_R5G6B5, D3D9::D3DFMT_X8R8G8B8,
                                                          D3D9::D3DFMT_A2R10G10B10};
// Sums the adapter's modes of the listed formats.
uint32_t RwD3D9CountListedModes();
// Builds (or rebuilds) the video-mode list.
void RwD3D9BuildVideoModes();
// Copies a record into the current display mode and remembers its index.
void RwD3D9SelectVideoMode(int32_t index);

// Presentation parameters from the current mode; `windowRect` null when the window has none.
void RwD3D9BuildPresentParameters(D3D9::D3DFORMAT desktopFormat, const D3D9::RECT* windowRect);
bool RwD3D9StartDevice();
void RwD3D9StopDevice();
// The device's current render target and depth-stencil surface become the defaults.
void RwD3D9TakeDefaultSurfaces();
// Unbinds textures, indices, streams 0 to 3, shaders and the declaration.
void RwD3D9UnbindDevice();
