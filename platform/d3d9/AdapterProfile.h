#pragma once

#include "platform/d3d9/Types.h"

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

// The profile a Direct3D object starts with: one adapter with X8R8G8B8 and
// R5G6B5 modes, hardware transform and lighting (not pure), stream offsets,
// no declaration types, no P8 textures, no automatic mip levels, no vertex
// shaders, 8 lights, vertex fog, depth bias, points of up to 64 pixels with
// a size per vertex, and the stage operations the fixed-function programs carry out.
AdapterProfile StartingProfile();

}  // namespace D3D9

namespace D3D9 {

// Completes presentation parameters as device creation and Reset do: a
// windowed back buffer of size 0 takes the window's size (640 x 480 without
// one), an unknown format the desktop's. False when the back-buffer or
// depth-stencil format is not one the adapter takes.
bool CompleteParameters(const AdapterProfile& profile, D3DPRESENT_PARAMETERS& parameters);

}  // namespace D3D9
