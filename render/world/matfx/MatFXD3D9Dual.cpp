/*
 * Draws a mesh whose material layers a second texture over the base, either in one pass through
 * the texture stages or in two passes blended in the frame buffer. RpMatFXD3D9RenderDual first
 * sets stage 0 up for the base alone, then asks SetUpSinglePass whether the blend pair has a stage
 * set-up this device can run. If it has, one draw does the work and the stages are put back; if
 * not, the base is drawn as it stands and SecondPass blends the dual texture over it. A set-up
 * that answers false must therefore leave stage 0 fit for the base-only draw. Device abilities
 * come from the shared RpMatFXD3D9State, and a failed validation here changes that state for later
 * draws.
 */
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"
#include "render/core/d3d9/RwD3D9NativeRaster.h"
#include "render/world/matfx/MatFXD3D9.h"
#include "render/world/matfx/MatFXD3D9Stages.h"
#include "render/world/matfx/RpMatFX.h"

using namespace D3D9;
using namespace MatFXD3D9;

namespace {

// Either flag means the mesh has texture coordinates; Textured2 is also tested alone, to pick the
// second set for the dual texture.
constexpr uint32_t Textured = RpMatFXD3D9FlagTextured | RpMatFXD3D9FlagTextured2;

// A texture with no raster counts as not palettised, but the texture pointer itself must not be
// null.
bool Palettised(const RwTexture* texture) {
    return texture->raster && (RwRasterGetFormat(texture->raster) & rwRASTERFORMATPAL8);
}

// Stage 0 back to the base texture, stages 1 and 2 off.
void UndoSinglePass(RwTexture* base) {
    // Needed because the caller goes on to draw the base pass with whatever the stages hold, and
    // the failed set-up has already changed them.
    RwD3D9SetTexture(base, 0);
    ColourAndAlpha(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    DisableStage(1);
    DisableStage(2);
    Unbind(1);
}

// The first multiply-twice set-up asks the device whether it draws in one
// pass; if not, MODULATE2X is given up for good.
bool ValidateMultiplyTwice(RwTexture* base) {
    RpMatFXD3D9State& state = RpMatFXD3D9GetState();
    if (!state.dualValidationPending)
        return true;
    // Cleared before the test, so the device is asked only once whatever it answers.
    state.dualValidationPending = false;
    // States are cached and sent late; without the flush the device would judge an older set-up
    // than the one just made.
    RwD3D9FlushStates();
    DWORD passes = 0;
    IDirect3DDevice9* device = RwD3D9GetDevice();
    // A missing device, a failed call or a pass count other than 1 all count as a refusal.
    if (device && SUCCEEDED(device->ValidateDevice(&passes)) && passes == 1)
        return true;
    // MultiplyTwice reads this flag first, so later meshes with this pair go to the two-pass route
    // without touching the stages.
    state.modulate2x = false;
    UndoSinglePass(base);
    return false;
}

// Stages 0 and 2 around a stage 1 that combines the dual texture, on devices of exactly three stages.
void ThreeStageFrame(uint32_t blendStages) {
    if (blendStages != 3)
        return;
    // With three stages the diffuse colour is held back to stage 2: stage 0 passes the bare base
    // texture, stage 1 combines and stage 2 lights the result. On other stage counts stage 0 keeps
    // the base times diffuse that RpMatFXD3D9RenderDual gave it.
    Select1(0, D3DTA_TEXTURE);
    ColourAndAlpha(2, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_CURRENT);
}

// With no base texture the dual takes stage 0 itself and is simply lit by diffuse; it never
// refuses, as a plain modulate needs no capability test here.
bool Multiply(RwTexture* base, RwTexture* dual, uint32_t blendStages) {
    if (base) {
        RwD3D9SetTexture(dual, 1);
        ThreeStageFrame(blendStages);
        Colour(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
        // Alpha stays that of the earlier stage, so the dual texture's alpha does not change the
        // surface's opacity.
        AlphaSelect2(1, D3DTA_CURRENT);
    } else {
        RwD3D9SetTexture(dual, 0);
        ColourAndAlpha(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    }
    return true;
}

bool BlendByDualAlpha(RwTexture* base, RwTexture* dual, uint32_t blendStages) {
    if (base) {
        // The blend fills stage 1 and lighting must follow it, so three stages are needed. The
        // test comes before any state is changed, which keeps the base set-up intact for two
        // passes.
        if (blendStages < 3)
            return false;
        RwD3D9SetTexture(dual, 1);
        Select1(0, D3DTA_TEXTURE);
        ColourAndAlpha(1, D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_CURRENT);
        ColourAndAlpha(2, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_CURRENT);
    } else {
        // White stands in for the missing base: where the dual alpha is 0 stage 0 gives white, and
        // stage 1 turns that into the plain diffuse colour. With alpha 0.25 and a dual value of
        // 0.2 it gives 0.25 * 0.2 + 0.75 * 1 = 0.8, then times diffuse.
        SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
        RwD3D9SetTexture(dual, 0);
        Colour(0, D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_TFACTOR);
        // Alpha comes from the factor, which is 1, so stage 1 ends with the diffuse alpha and the
        // dual alpha serves only as the blend weight.
        StageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        StageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        StageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
        ColourAndAlpha(1, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_CURRENT);
    }
    return true;
}

bool MultiplyTwice(RwTexture* base, RwTexture* dual, uint32_t blendStages) {
    if (!RpMatFXD3D9GetState().modulate2x)
        return false;
    if (base) {
        RwD3D9SetTexture(dual, 1);
        Colour(1, D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_CURRENT);
        ThreeStageFrame(blendStages);
        AlphaSelect2(1, D3DTA_CURRENT);
    } else {
        RwD3D9SetTexture(dual, 0);
        StageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
        AlphaSelect2(0, D3DTA_DIFFUSE);
    }
    // Validation has to come last, when the stages are complete; a refusal here undoes them and
    // sends this same mesh through two passes.
    return ValidateMultiplyTwice(base);
}

bool Add(RwTexture* base, RwTexture* dual) {
    if (base) {
        if (!RpMatFXD3D9GetState().multiplyAdd)
            return false;
        RwD3D9SetTexture(dual, 1);
        // Multiply-add gives argument 0 plus argument 1 times argument 2, so the dual texture is
        // lit by diffuse before it is added. With 0.3 from stage 0, a dual value of 0.5 and
        // diffuse 0.4 the result is 0.3 + 0.2 = 0.5. A plain add could not light the dual in the
        // same stage.
        StageState(1, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD);
        StageState(1, D3DTSS_COLORARG0, D3DTA_CURRENT);
        StageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        StageState(1, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        AlphaSelect2(1, D3DTA_CURRENT);
    } else {
        RwD3D9SetTexture(dual, 0);
        AlphaSelect2(0, D3DTA_DIFFUSE);
        Colour(1, D3DTOP_ADD, D3DTA_DIFFUSE, D3DTA_CURRENT);
        AlphaSelect2(1, D3DTA_CURRENT);
    }
    return true;
}

bool MultiplyByDualAlpha(RwTexture* base, RwTexture* dual, uint32_t blendStages) {
    if (base) {
        RwD3D9SetTexture(dual, 1);
        ThreeStageFrame(blendStages);
        // Alpha replicate copies the texture's alpha into its colour channels, so the surface is
        // darkened by the dual alpha and the dual colour is ignored.
        Colour(1, D3DTOP_MODULATE, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTA_CURRENT);
        AlphaSelect2(1, D3DTA_CURRENT);
    } else {
        RwD3D9SetTexture(dual, 0);
        Colour(0, D3DTOP_MODULATE, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE);
        AlphaSelect2(0, D3DTA_DIFFUSE);
    }
    return true;
}

// True when the pair's single pass is set up; false leaves the two-pass route.
bool SetUpSinglePass(uint32_t source, uint32_t destination, RwTexture* base, RwTexture* dual) {
    // Pairs are matched exactly and in order; 9 with 1 and 1 with 3 share one set-up, while a pair
    // not listed, such as 5 with 2, changes nothing and falls through to two passes.
    const uint32_t stages = RpMatFXD3D9GetState().blendStages;
    if ((source == 9 && destination == 1) || (source == 1 && destination == 3))
        return Multiply(base, dual, stages);
    if (source == 5 && destination == 6)
        return BlendByDualAlpha(base, dual, stages);
    if (source == 9 && destination == 3)
        return MultiplyTwice(base, dual, stages);
    if (source == 2 && destination == 2)
        return Add(base, dual);
    if (source == 1 && destination == 5)
        return MultiplyByDualAlpha(base, dual, stages);
    return false;
}

void Draw(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh) {
    // Texture stage states take effect only when no pixel shader is bound, so one left by an
    // earlier draw must be cleared.
    RwD3D9SetPixelShaderCached(nullptr);
    RwD3D9SetVertexShaderCached(mesh->vertexShader);
    RpMatFXD3D9DrawMesh(data, mesh, mesh->baseVertex);
}

// The dual texture blended over the first pass by the pair.
void SecondPass(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh, uint32_t flags,
                const RpMatFXDualData& dual, const RwMatrix* dualTransform) {
    // Stage 0 keeps the operations of the first pass; only its texture, transform and coordinate
    // set change for this one.
    RwD3D9SetTexture(dual.texture, 0);
    if (dualTransform)
        RpMatFXD3D9SetUVTransform(0, dualTransform);
    const uint32_t s = dual.srcBlendMode;
    const uint32_t d = dual.dstBlendMode;
    // Left off afterwards, as the multiplying looks want.
    if ((s == 9 && d == 1) || (s == 1 && d == 3) || (s == 9 && d == 3))
        SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    const EngineBlend saved = GetEngineBlend();
    SetEngineBlend({s, d});
    const uint32_t zWrite = RenderState(D3DRS_ZWRITEENABLE);
    // The first pass has already written this mesh's depth, so the second layer only needs to test
    // against it.
    SetRenderState(D3DRS_ZWRITEENABLE, 0);
    const bool fog = RenderState(D3DRS_FOGENABLE) != 0;
    const uint32_t fogColour = RenderState(D3DRS_FOGCOLOR);
    // The first pass has already been fogged, so fog must not tint the surface again. Black fog
    // adds nothing when the destination factor is 2, and white leaves a plain product unchanged.
    // Other pairs keep the scene's fog colour.
    if (fog) {
        if (d == 2)
            SetRenderState(D3DRS_FOGCOLOR, 0);
        else if (s == 9 || d == 3)
            SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF);
    }
    // The dual texture is now on stage 0, which normally reads set 0, so it is pointed at the
    // second set for this draw only.
    const bool second = flags & RpMatFXD3D9FlagTextured2;
    if (second)
        StageState(0, D3DTSS_TEXCOORDINDEX, 1);
    Draw(data, mesh);
    SetRenderState(D3DRS_ZWRITEENABLE, zWrite);
    if (fog)
        SetRenderState(D3DRS_FOGCOLOR, fogColour);
    if (second)
        StageState(0, D3DTSS_TEXCOORDINDEX, 0);
    // Blending, depth writing, fog colour and the coordinate index are put back, since later
    // meshes rely on the engine's values.
    SetEngineBlend(saved);
}

}  // namespace

void RpMatFXD3D9RenderDual(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh, uint32_t flags,
                           RwTexture* baseTexture, RwTexture* dualTexture) {
    const RpMatFXMaterialData* effects = RpMatFXMaterialGetData(mesh->material);
    // Without effect data or a usable dual texture the mesh is still drawn, with its base texture
    // alone.
    if (!effects || !dualTexture || !dualTexture->raster) {
        RpMatFXD3D9RenderPlain(data, mesh, flags, baseTexture);
        return;
    }
    const bool withUV = effects->kind == rpMATFXEFFECTDUALUVTRANSFORM;
    // The combined kind keeps its two UV matrices in slot 0 and so has its dual data in slot 1;
    // the plain dual kind uses slot 0.
    const RpMatFXDualData& dual = effects->slot[withUV ? 1 : 0].data.dual;
    const RpMatFXUVTransformData* uv = withUV ? &effects->slot[0].data.uvTransform : nullptr;
    if (flags & Textured) {
        RwD3D9SetTexture(baseTexture, 0);
        ColourAndAlpha(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    } else {
        Unbind(0);
        StageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        StageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        AlphaSelect2(0, D3DTA_DIFFUSE);
    }
    if (uv)
        RpMatFXD3D9SetUVTransform(0, uv->baseTransform);
    // Direct3D 9 has one current palette for all stages, so two different palettised textures
    // cannot share a pass. The dual is converted and the base keeps its palette; the same texture
    // used twice needs no conversion.
    if (baseTexture && baseTexture != dualTexture && Palettised(baseTexture) && Palettised(dualTexture))
        RwD3D9RasterConvertToPlainFormat(dualTexture->raster);
    const bool second = flags & RpMatFXD3D9FlagTextured2;
    // The capability test comes first, so a device without multitexturing never has its stages
    // changed by a set-up.
    const bool single = RpMatFXD3D9GetState().multiTexture &&
                        SetUpSinglePass(dual.srcBlendMode, dual.dstBlendMode, baseTexture, dualTexture);
    if (single) {
        // Named either way: the driver starts every stage on the first set.
        StageState(1, D3DTSS_TEXCOORDINDEX, second ? 1 : 0);
        if (uv)
            RpMatFXD3D9SetUVTransform(1, uv->dualTransform);
    }
    Draw(data, mesh);
    // Stages 1 and 2 are switched off again, or the next single-texture mesh would still be
    // combined with this dual texture. Stage 1 ends on coordinate set 1 in either case.
    if (single) {
        Unbind(1);
        ColourAndAlpha(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
        DisableStage(1);
        DisableStage(2);
        if (!second)
            StageState(1, D3DTSS_TEXCOORDINDEX, 1);
    } else {
        SecondPass(data, mesh, flags, dual, uv ? uv->dualTransform : nullptr);
    }
    // The transform flags outlast the draw, and meshes without UV animation do not reset them.
    if (uv) {
        StageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        StageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    }
}
