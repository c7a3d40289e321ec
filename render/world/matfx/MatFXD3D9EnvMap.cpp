/*
 * Adds an environment map over a mesh, in one fixed-function pass, one pixel shader pass or two
 * blended passes. RpMatFXD3D9RenderEnvMap turns the coefficient into a byte, binds the base
 * texture and lets ChooseRoute pick the cheapest way that keeps the surface's and the map's alpha
 * right. Slot 0 means the surface itself is still to be drawn, so a missing map falls back to a
 * plain draw; slot 1 means it is already there and only AdditivePass runs. The routes turn on
 * texture coordinate generation and have to turn it off again. The validation flags in the shared
 * state are settled during the first fitting draw and steer the choice from then on.
 */
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"
#include "render/core/d3d9/RwD3D9NativeRaster.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/world/matfx/MatFXD3D9.h"
#include "render/world/matfx/MatFXD3D9Stages.h"
#include "render/world/matfx/RpMatFX.h"
#include "render/world/objects/RpMaterial.h"

using namespace D3D9;
using namespace MatFXD3D9;

namespace {

constexpr uint32_t Textured = RpMatFXD3D9FlagTextured | RpMatFXD3D9FlagTextured2;

// Bundles the arguments of one draw. It holds a reference into the material's effect data and so
// must not outlive the call that built it; k is not 0, since that case returns earlier.
struct EnvPass {
    const RwD3D9InstanceData* data;
    const RwD3D9MeshInstance* mesh;
    const RpMatFXEnvMapData& slot;
    RwTexture* environment;
    uint32_t k;
};

uint32_t Replicated(uint32_t k) {
    // Copies the byte into all four channels of a packed colour: 128, or 0x80, becomes 0x80808080.
    // k must fit in one byte, or the copies would run into one another.
    return k * 0x01010101u;
}

void Draw(const EnvPass& pass) {
    RpMatFXD3D9DrawMesh(pass.data, pass.mesh, pass.mesh->baseVertex);
}

// Adds the environment map over what the frame buffer holds, with the blending state that is current.
void AdditivePass(const EnvPass& pass) {
    RpMatFXD3D9SetEnvMapTransform(0, pass.environment, pass.slot.frame);
    // The engine's blend pair is saved here and put back at the end, because the surface may have
    // been drawn with a different one.
    const EngineBlend saved = GetEngineBlend();
    SetEngineBlend({5, 2});
    // A full coefficient needs no factor. Below that the map is scaled by k / 255, so k = 51 keeps
    // a fifth of its colour.
    if (pass.k < 255) {
        SetRenderState(D3DRS_TEXTUREFACTOR, Replicated(pass.k));
        Colour(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR);
        // Alpha comes from the map unscaled; the coefficient acts on the colour alone.
        StageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        StageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        StageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    } else {
        Select1(0, D3DTA_TEXTURE);
    }
    const uint32_t lighting = RenderState(D3DRS_LIGHTING);
    const uint32_t zWrite = RenderState(D3DRS_ZWRITEENABLE);
    const bool fog = RenderState(D3DRS_FOGENABLE) != 0;
    const uint32_t fogColour = RenderState(D3DRS_FOGCOLOR);
    // The stage reads the texture and the factor rather than diffuse, so vertex lighting would be
    // wasted work. Depth was written when the surface was drawn.
    SetRenderState(D3DRS_LIGHTING, 0);
    SetRenderState(D3DRS_ZWRITEENABLE, 0);
    // Black fog lets the reflection fade out with distance; the scene's fog colour would be added
    // on top of an already fogged surface.
    if (fog)
        SetRenderState(D3DRS_FOGCOLOR, 0);
    Draw(pass);
    if (fog)
        SetRenderState(D3DRS_FOGCOLOR, fogColour);
    SetRenderState(D3DRS_ZWRITEENABLE, zWrite);
    SetRenderState(D3DRS_LIGHTING, lighting);
    if (pass.k < 255) {
        StageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        StageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    } else {
        StageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        StageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    }
    SetEngineBlend(saved);
    // Coordinate generation and its transform must end here, or the next mesh would look up its
    // base texture by normals.
    StageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    StageState(0, D3DTSS_TEXCOORDINDEX, 0);
}

void FixedFunctionStage0(bool base) {
    // Clears a shader that ShaderPass may have left bound, which would override the stages set
    // below.
    RwD3D9SetPixelShaderCached(nullptr);
    if (base) {
        ColourAndAlpha(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    } else {
        // With no base texture stage 0 hands the diffuse colour straight through.
        StageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        StageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        AlphaSelect2(0, D3DTA_DIFFUSE);
    }
}

void SinglePass(const EnvPass& pass, bool base) {
    RpMatFXD3D9State& state = RpMatFXD3D9GetState();
    // With nothing on stage 0 and no scaling to do, the map can use that stage itself. The second
    // argument is the diffuse colour FixedFunctionStage0 left there, so that call must come first.
    if (pass.k == 255 && !base) {
        RpMatFXD3D9SetEnvMapTransform(0, pass.environment, pass.slot.frame);
        StageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
        StageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        Draw(pass);
        EndGeneratedStage(0);
        return;
    }
    RpMatFXD3D9SetEnvMapTransform(1, pass.environment, pass.slot.frame);
    if (pass.k < 255) {
        SetRenderState(D3DRS_TEXTUREFACTOR, Replicated(pass.k));
        // Computes current plus map times factor. With 0.4 from stage 0, a map value of 0.5 and k
        // = 51, the sum is 0.4 + 0.5 * 0.2 = 0.5.
        StageState(1, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD);
        StageState(1, D3DTSS_COLORARG0, D3DTA_CURRENT);
        StageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        StageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    } else {
        Colour(1, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_CURRENT);
        // Asked once, with the finished two-stage set-up flushed to the device. This mesh is drawn
        // in one pass whatever the answer; the result guides ChooseRoute for later ones, where it
        // counts only if multiply-add is lacking.
        if (state.envValidationPending) {
            RwD3D9FlushStates();
            DWORD passes = 0;
            IDirect3DDevice9* device = RwD3D9GetDevice();
            const bool ok = device && SUCCEEDED(device->ValidateDevice(&passes));
            state.envSinglePassValidated = ok && passes == 1;
            state.envValidationPending = false;
        }
    }
    Draw(pass);
    // Stage 1 goes back to being off, untransformed and on coordinate set 1.
    Unbind(1);
    DisableStage(1);
    StageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    StageState(1, D3DTSS_TEXCOORDINDEX, 1);
}

void ShaderPass(const EnvPass& pass, bool base, float coefficient) {
    const RpMatFXD3D9State& state = RpMatFXD3D9GetState();
    // The shader takes the coefficient as a float in all four components of constant 0, not as the
    // byte k.
    const float constant[4] = {coefficient, coefficient, coefficient, coefficient};
    if (IDirect3DDevice9* device = RwD3D9GetDevice())
        device->SetPixelShaderConstantF(0, constant, 1);
    // The map follows the base on stage 1, or takes stage 0 when there is no base; the shader is
    // picked to match.
    const uint32_t stage = base ? 1 : 0;
    RpMatFXD3D9SetEnvMapTransform(stage, pass.environment, pass.slot.frame);
    RwD3D9SetPixelShaderCached(state.shaders[base ? 1 : 2]);
    Draw(pass);
    EndGeneratedStage(stage);
}

// Single and Shader cover surface and map in one draw; TwoPass draws the surface and then calls
// AdditivePass.
enum class Route { Single, TwoPass, Shader };

Route ChooseRoute(const EnvPass& pass, bool base, RwTexture* baseTexture) {
    const RpMatFXD3D9State& state = RpMatFXD3D9GetState();
    const RpMaterial* material = pass.mesh->material;
    // On a translucent surface a single pass would fade the reflection along with the surface, so
    // the map is added separately. Vertex, material or base texture alpha is enough to cause this,
    // unless the effect uses frame buffer alpha.
    const bool translucent = !pass.slot.useFrameBufferAlpha &&
                             (pass.mesh->vertexAlpha || material->color.alpha < 255 ||
                              (base && RwD3D9TextureHasAlpha(baseTexture)));
    if (translucent)
        return Route::TwoPass;
    // The single-pass stages add the map's colour without its alpha, so a map with alpha needs the
    // shader or a separate blended pass.
    if (RwD3D9TextureHasAlpha(pass.environment))
        return state.shaders[1] ? Route::Shader : Route::TwoPass;
    if (state.multiplyAdd)
        return Route::Single;
    // Without multiply-add only an unscaled map can be added in one pass, so k = 200 takes two.
    // With a base texture the device must have passed validation, or still be waiting for it, in
    // which case this draw performs the test.
    if (pass.k == 255 && (!base || state.envSinglePassValidated || state.envValidationPending))
        return Route::Single;
    return Route::TwoPass;
}

bool Palettised(const RwTexture* texture) {
    return texture->raster && (RwRasterGetFormat(texture->raster) & rwRASTERFORMATPAL8);
}

}  // namespace

void RpMatFXD3D9RenderEnvMap(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh, uint32_t flags,
                             uint32_t slot, RwTexture* baseTexture, RwTexture* envTexture) {
    const RpMatFXMaterialData* effects = RpMatFXMaterialGetData(mesh->material);
    // Slot 0 still owes the surface, so it is drawn plainly; for other slots there is nothing to
    // draw.
    if (!effects || slot > 1) {
        if (slot == 0)
            RpMatFXD3D9RenderPlain(data, mesh, flags, baseTexture);
        return;
    }
    const RpMatFXEnvMapData& env = effects->slot[slot].data.envMap;
    const uint32_t k = CoefficientByte(env.coef);
    if (k == 0 || !envTexture || !envTexture->raster) {
        if (slot == 0)
            RpMatFXD3D9RenderPlain(data, mesh, flags, baseTexture);
        return;
    }
    // Draw in this file sets no vertex shader, so it is bound once here for whichever route
    // follows.
    RwD3D9SetVertexShaderCached(mesh->vertexShader);
    const EnvPass pass{data, mesh, env, envTexture, k};
    // After the bump map the surface is drawn; only the environment is added.
    if (slot == 1) {
        AdditivePass(pass);
        return;
    }
    const bool base = (flags & Textured) && baseTexture;
    if (base) {
        RwD3D9SetTexture(baseTexture, 0);
        // The device's single current palette cannot serve two different palettised textures in
        // one pass, so the map is converted.
        if (baseTexture != envTexture && Palettised(baseTexture) && Palettised(envTexture))
            RwD3D9RasterConvertToPlainFormat(envTexture->raster);
    } else {
        Unbind(0);
    }
    const Route route = ChooseRoute(pass, base, baseTexture);
    // Handled before FixedFunctionStage0, which would needlessly set up stages that a pixel shader
    // ignores.
    if (route == Route::Shader) {
        ShaderPass(pass, base, env.coef);
        return;
    }
    FixedFunctionStage0(base);
    if (route == Route::Single) {
        SinglePass(pass, base);
        return;
    }
    Draw(pass);
    AdditivePass(pass);
}
