#pragma once

#include "platform/devices/d3d9/Types.h"

#include <vector>

namespace D3D9 {

// What the one adapter of a Direct3D object answers: its identifier, display
// modes, capabilities and the formats it takes for each use. Tests change a
// copy before they create the Direct3D object.
struct AdapterProfile {
    D3DADAPTER_IDENTIFIER9 identifier;
    D3DDISPLAYMODE desktop;
    // Full-screen modes; GetAdapterModeCount and EnumAdapterModes answer those of the asked format.
    std::vector<D3DDISPLAYMODE> modes;
    D3DCAPS9 caps;
    // Back-buffer formats CheckDeviceType takes (over any adapter format of the modes).
    std::vector<D3DFORMAT> backBufferFormats;
    std::vector<D3DFORMAT> textureFormats;
    std::vector<D3DFORMAT> cubeTextureFormats;
    std::vector<D3DFORMAT> renderTargetFormats;
    std::vector<D3DFORMAT> depthStencilFormats;
    // Texture formats the device makes mip levels for; other texture formats
    // answer D3DOK_NOAUTOGEN to D3DUSAGE_AUTOGENMIPMAP.
    std::vector<D3DFORMAT> autoGenMipFormats;
    // Bytes GetAvailableTextureMem answers.
    UINT availableTextureMemory = 256u << 20;
};

// Largest point size the devices draw, in pixels.
constexpr float kMaxPointSize = 64.0f;

struct ScreenSize {
    UINT width;
    UINT height;
};

// The screen sizes an adapter without a display offers, smallest first: the
// common 4:3, 5:4, 16:10 and 16:9 ones from 640 x 480 to 1920 x 1200.
const std::vector<ScreenSize>& CommonScreenSizes();

// The profile a Direct3D object starts with: one adapter with the common
// screen sizes in X8R8G8B8 and R5G6B5 at 60 Hz, hardware transform and
// lighting (not pure), stream offsets, no declaration types, no P8 textures,
// no automatic mip levels, no vertex shaders, 8 lights, vertex fog, depth
// bias, points of up to 64 pixels with a size per vertex, and the stage
// operations the fixed-function programs carry out.
AdapterProfile StartingProfile();

// Raises the capabilities to what the shader translations run: vertex and
// pixel shaders 2.0 (vs_2_0 without dynamic flow control) and 256
// vertex-shader constants. Direct3DCreate9 offers them on the OpenGL back end.
void OfferShaders(D3DCAPS9& caps);

}  // namespace D3D9

namespace D3D9 {

// Completes presentation parameters as device creation and Reset do: a
// windowed back buffer of size 0 takes the window's size (640 x 480 without
// one), an unknown format the desktop's. False when the back-buffer or
// depth-stencil format is not one the adapter takes.
bool CompleteParameters(const AdapterProfile& profile, D3DPRESENT_PARAMETERS& parameters);

// A full-screen device takes the screen as device creation and Reset do: the
// device window covers it from its top-left corner at the back buffer's size.
// Windowed parameters and a null window leave everything as it is.
void TakeScreen(const D3DPRESENT_PARAMETERS& parameters, HWND window);

}  // namespace D3D9
