#pragma once

#include "platform/devices/d3d9/D3D9.h"

#include <array>
#include <map>
#include <vector>

namespace D3D9 {

struct StreamSource {
    IDirect3DVertexBuffer9* buffer = nullptr;
    UINT offset = 0;
    UINT stride = 0;
};

struct LightSlot {
    D3DLIGHT9 light;
    BOOL enabled = 0;
};

// The device's state as the last calls left it: what the getters answer and
// what a back end draws with. Bound objects hold one reference each.
struct DeviceState {
    std::array<DWORD, D3D9_RENDERSTATE_COUNT> renderStates{};
    std::array<std::array<DWORD, D3D9_TEXTURESTAGESTATE_COUNT>, D3D9_TEXTURESTAGE_COUNT> stageStates{};
    std::array<std::array<DWORD, D3D9_SAMPLERSTATE_COUNT>, D3D9_SAMPLER_COUNT> samplerStates{};
    std::array<IDirect3DBaseTexture9*, D3D9_SAMPLER_COUNT> textures{};
    std::array<StreamSource, 16> streams{};
    IDirect3DIndexBuffer9* indices = nullptr;
    DWORD fvf = 0;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    std::vector<float> vertexShaderConstants;
    std::array<int32_t, 16 * 4> vertexShaderConstantsI{};
    std::array<BOOL, 16> vertexShaderConstantsB{};
    std::vector<float> pixelShaderConstants;
    std::array<int32_t, 16 * 4> pixelShaderConstantsI{};
    std::array<BOOL, 16> pixelShaderConstantsB{};
    // Segments of N-patches; below 1 draws plain triangles.
    float nPatchSegments = 0.0f;
    std::array<IDirect3DSurface9*, 4> renderTargets{};
    IDirect3DSurface9* depthStencil = nullptr;
    D3DVIEWPORT9 viewport;
    std::map<uint32_t, D3DMATRIX> transforms;
    D3DMATERIAL9 material;
    std::vector<LightSlot> lights;
    std::map<UINT, std::array<PALETTEENTRY, 256>> palettes;
    UINT currentPalette = 0xFFFF;
    bool inScene = false;
};

// The light a slot holds until SetLight fills it: white, directional along +z.
D3DLIGHT9 DefaultLight();

// Fills the states a new or reset device starts with.
void SetDefaultStates(DeviceState& state, bool autoDepthStencil);

}  // namespace D3D9
