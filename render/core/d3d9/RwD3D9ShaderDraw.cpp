/*
 * Loads the per-mesh shader constants for material colour and fog, and issues the draw call for
 * one mesh. The register numbers come from the slots that the shader generator filled for the same
 * features, so slots and features must belong to the mesh's shader. Drawing sets texture stage 0
 * and the shader through the state cache, flushes it, and then calls the device directly.
 */
#include "render/core/d3d9/RwD3D9ShaderDraw.h"

#include "render/core/RpWorldObjectServices.h"
#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwImage.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"
#include "render/core/d3d9/RwD3D9Shaders.h"
#include "render/core/d3d9/RwD3D9StateCache.h"

#include <cstring>

namespace {

using namespace D3D9;

constexpr float ByteScale = 0.003921569f;
// log2(e): the shader's "expp" raises 2, not e.
constexpr float Log2E = 1.442695f;

HRESULT Load(uint8_t slot, const float* values) {
    IDirect3DDevice9* device = RwD3D9GetDevice();
    return device ? device->SetVertexShaderConstantF(slot, values, 1) : D3DERR_INVALIDCALL;
}

bool WFog() {
    const D3DCAPS9* caps = RwD3D9GetCaps();
    return caps && (caps->RasterCaps & D3DPRASTERCAPS_WFOG);
}

}  // namespace

// Call this only for features with a material colour; for others the generator leaves the slot at
// 0xFF.
HRESULT RwD3D9SetVertexShaderColor(const RwRGBA* colour, const RwD3D9ShaderSlots* slots) {
    const float values[4] = {colour->red * ByteScale, colour->green * ByteScale, colour->blue * ByteScale,
                             colour->alpha * ByteScale};
    return Load(slots->materialColour, values);
}

HRESULT RwD3D9SetVertexShaderFog(const RwD3D9ShaderFeatures* features, const RwD3D9ShaderSlots* slots) {
    const uint32_t mode = features->FogMode();
    // With W-based fog the shader writes the transformed w straight to oFog and has no fog
    // register, so there is nothing to load.
    if (mode == 0 || WFog())
        return D3D_OK;
    float values[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (mode == 1) {
        const RwCamera* camera = g_rwEngineInstance ? g_rwEngineInstance->currentCamera : nullptr;
        if (!camera)
            return D3D_OK;
        const float range = camera->farPlane - camera->fogPlane;
        // The shader computes w * x + y. With the far plane at 100 and the fog plane at 50 this
        // gives x = -0.02 and y = 2, so fog is 1 at w = 50 and 0 at w = 100.
        values[0] = -1.0f / range;
        values[1] = camera->farPlane / range;
    } else {
        uint32_t bits = 0;
        RwD3D9GetRenderStateCached(D3DRS_FOGDENSITY, &bits);
        float density = 0.0f;
        // The render state carries the bits of a float in an integer, so they are copied and not
        // converted.
        std::memcpy(&density, &bits, sizeof(density));
        values[0] = density * Log2E;
    }
    return Load(slots->fog, values);
}

HRESULT RwD3D9ShaderDrawMesh(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh) {
    IDirect3DDevice9* device = RwD3D9GetDevice();
    if (!device)
        return D3DERR_INVALIDCALL;
    RwD3D9SetPixelShaderCached(nullptr);
    RwTexture* texture = mesh->material ? RpWorldObjects().materialTexture(mesh->material) : nullptr;
    if (texture) {
        RwD3D9SetTexture(texture, 0);
        RwD3D9SetTextureStageStateCached(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        RwD3D9SetTextureStageStateCached(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        RwD3D9SetTextureStageStateCached(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        RwD3D9SetTextureStageStateCached(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        RwD3D9SetTextureStageStateCached(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    } else {
        RwD3D9SetTexture(nullptr, 0);
        RwD3D9SetTextureStageStateCached(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        RwD3D9SetTextureStageStateCached(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        RwD3D9SetTextureStageStateCached(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    }
    RwD3D9SetTextureStageStateCached(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    RwD3D9SetVertexShaderCached(mesh->vertexShader);
    // The stage and shader settings above go through the cache, so the flush has to stand between
    // them and the draw.
    RwD3D9FlushStates();
    const auto type = D3DPRIMITIVETYPE(data->primitiveType);
    // Without indices the base vertex is the first vertex drawn; with indices it is added to each
    // index.
    if (!data->indexBuffer)
        return device->DrawPrimitive(type, mesh->baseVertex, mesh->primitiveCount);
    return device->DrawIndexedPrimitive(type, int32_t(mesh->baseVertex), 0, mesh->vertexCount, mesh->firstIndex,
                                        mesh->primitiveCount);
}
