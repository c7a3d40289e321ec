/*
 * Draws one mesh bump-mapped by sampling a texture twice, at its own coordinates and at
 * coordinates shifted by the light. The shifted vertices are built into a dynamic vertex buffer,
 * which is then drawn in one pixel shader pass or, without the shaders, in two blended
 * fixed-function passes. Afterwards the mesh's own streams and declaration are set again, because
 * a separate environment pass may still draw from them. Meshes without a height source or a way to
 * get tangents are drawn plainly.
 */
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"
#include "render/world/matfx/MatFXD3D9.h"
#include "render/world/matfx/MatFXD3D9Stages.h"
#include "render/world/matfx/RpMatFX.h"

#include <vector>

using namespace D3D9;
using namespace MatFXD3D9;

namespace {

// The values of D3DPT_TRIANGLELIST and D3DPT_TRIANGLESTRIP, as primitiveType holds them.
constexpr uint32_t TriangleList = 4;
constexpr uint32_t TriangleStrip = 5;

// Asks the declaration for its element count first and for the elements second. A missing or
// unreadable declaration counts as having no tangents.
bool HasTangents(const RwD3D9InstanceData* data) {
    UINT count = 0;
    if (!data->vertexDeclaration || FAILED(data->vertexDeclaration->GetDeclaration(nullptr, &count)) || count == 0)
        return false;
    std::vector<D3DVERTEXELEMENT9> elements(count);
    if (FAILED(data->vertexDeclaration->GetDeclaration(elements.data(), &count)))
        return false;
    for (const D3DVERTEXELEMENT9& element : elements) {
        // Stream 0xFF marks the end element, whose other fields describe no vertex data.
        if (element.Stream == 0xFF)
            break;
        if (element.Usage == D3DDECLUSAGE_TANGENT && element.UsageIndex == 0)
            return true;
    }
    return false;
}

void Draw(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh, uint32_t baseVertex) {
    RpMatFXD3D9DrawMesh(data, mesh, baseVertex);
}

// One pass with the height source on stages 0 and 1, the environment map on stage 2 when it is added.
void ShaderRoute(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh, RwTexture* height,
                 RwTexture* environment, uint32_t baseVertex) {
    const RpMatFXD3D9State& state = RpMatFXD3D9GetState();
    // The caller bound the same texture to stage 0; the second binding lets the shader sample it
    // at the shifted coordinates too.
    RwD3D9SetTexture(height, 1);
    const uint32_t blend = RenderState(D3DRS_ALPHABLENDENABLE);
    const uint32_t test = RenderState(D3DRS_ALPHATESTENABLE);
    SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    const RpMatFXMaterialData* effects = RpMatFXMaterialGetData(mesh->material);
    const RpMatFXEnvMapData* env = effects ? &effects->slot[1].data.envMap : nullptr;
    // A coefficient whose byte is 0 would add nothing visible, so the pass then runs without the
    // environment map.
    if (environment && state.shaders[3] && env && CoefficientByte(env->coef) != 0) {
        RpMatFXD3D9SetEnvMapTransform(2, environment, env->frame);
        IDirect3DPixelShader9* shader = state.shaders[3];
        // With frame buffer alpha the shader depends on the environment texture: index 4 when it
        // has alpha, 5 when it has none. Otherwise index 3 stays.
        if (env->useFrameBufferAlpha)
            shader = RwD3D9TextureHasAlpha(environment) ? state.shaders[4] : state.shaders[5];
        // The coefficient goes into all four channels of constant register 0, so 0.5 scales each
        // of them by half.
        const float constant[4] = {env->coef, env->coef, env->coef, env->coef};
        if (IDirect3DDevice9* device = RwD3D9GetDevice())
            device->SetPixelShaderConstantF(0, constant, 1);
        RwD3D9SetPixelShaderCached(shader);
        Draw(data, mesh, baseVertex);
        // Undone only after the draw, which is what flushes the deferred states. Stage 2 gets its
        // own coordinate set back in place of the generated coordinates.
        Unbind(2);
        StageState(2, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        StageState(2, D3DTSS_TEXCOORDINDEX, 2);
    } else {
        RwD3D9SetPixelShaderCached(state.shaders[0]);
        Draw(data, mesh, baseVertex);
    }
    SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
    SetRenderState(D3DRS_ALPHATESTENABLE, test);
    Unbind(1);
}

// The lit texture weighted by one minus its height, then the lit texture at
// the shifted coordinates weighted by its height added on top.
void FixedFunctionRoute(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh, uint32_t baseVertex) {
    ColourAndAlpha(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    RwD3D9SetPixelShaderCached(nullptr);
    // Texels of low alpha weigh most in this pass, so the alpha test must not drop them.
    SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    const EngineBlend saved = GetEngineBlend();
    // Source factor one minus alpha, destination factor zero: the pass replaces what is in the
    // frame buffer. The second pass uses alpha and one, so it adds. Where alpha is 0.25 at both
    // coordinates, the result is 0.75 of the unshifted texel plus 0.25 of the shifted one.
    SetEngineBlend({6, 1});
    Draw(data, mesh, baseVertex);
    SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    SetEngineBlend({5, 2});
    // The first pass has already written this geometry's depth.
    const uint32_t zWrite = RenderState(D3DRS_ZWRITEENABLE);
    SetRenderState(D3DRS_ZWRITEENABLE, 0);
    // Makes stage 0 read the shifted set for this draw only; later draws expect set 0.
    StageState(0, D3DTSS_TEXCOORDINDEX, 1);
    Draw(data, mesh, baseVertex);
    StageState(0, D3DTSS_TEXCOORDINDEX, 0);
    SetRenderState(D3DRS_ZWRITEENABLE, zWrite);
    SetEngineBlend(saved);
}

}  // namespace

void RpMatFXD3D9RenderBumpMap(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh, uint32_t flags,
                              RwTexture* baseTexture, RwTexture* bumpedTexture, RwTexture* envTexture) {
    RwTexture* height = bumpedTexture;
    if (!height && baseTexture && RwD3D9TextureHasAlpha(baseTexture))
        height = baseTexture;
    // Neighbours are known only in lists and strips; other meshes need stored tangents.
    const bool walkable = data->primitiveType == TriangleList || data->primitiveType == TriangleStrip;
    if (!height || (!walkable && !HasTangents(data))) {
        RpMatFXD3D9RenderPlain(data, mesh, flags, baseTexture);
        return;
    }
    IDirect3DVertexBuffer9* buffer = nullptr;
    void* vertices = nullptr;
    uint32_t baseVertex = 0;
    // Without a buffer the mesh is not drawn at all; no state has been changed yet.
    if (!RwD3D9DynamicVertexBufferLock(sizeof(RpMatFXD3D9BumpVertex), mesh->vertexCount, &buffer, &vertices,
                                       &baseVertex))
        return;
    RpMatFXD3D9BumpShiftVertices(data, mesh, static_cast<RpMatFXD3D9BumpVertex*>(vertices));
    RwD3D9DynamicVertexBufferUnlock(buffer);

    RwD3D9SetTexture(height, 0);
    RwD3D9SetFVFCached(RpMatFXD3D9BumpFVF);
    // The stream starts at offset 0 and the draws add baseVertex: 100 means the mesh begins at
    // byte 4,400.
    RwD3D9SetStreamSourceCached(0, buffer, 0, sizeof(RpMatFXD3D9BumpVertex));
    RwD3D9SetVertexShaderCached(mesh->vertexShader);
    const RpMatFXD3D9State& state = RpMatFXD3D9GetState();
    if ((envTexture && state.shaders[3]) || state.shaders[0])
        ShaderRoute(data, mesh, height, envTexture, baseVertex);
    else
        FixedFunctionRoute(data, mesh, baseVertex);
    RwD3D9SetStreamsCached(data->streams, data->useStreamOffsets);
    RwD3D9SetVertexDeclarationCached(data->vertexDeclaration);
    // Without shader index 3 the environment map could not join the bump pass, so it is added in a
    // pass of its own, drawn from the streams set again just above.
    if (envTexture && !state.shaders[3])
        RpMatFXD3D9RenderEnvMap(data, mesh, flags, 1, baseTexture, envTexture);
}
