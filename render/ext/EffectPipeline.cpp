/*
 * Holds the steps that the fixed-function and the vertex-shader effect pipelines have in common.
 * An own-effect callback enters through DrawWithOwnEffect, which begins the atomic's effect,
 * publishes it in ForcedEffect and hands over to the pipeline's forced callback. That callback
 * binds the instanced buffers once and then, mesh by mesh, sets material parameters, commits them
 * and draws. The order matters, since a parameter set inside a begun pass reaches the device only
 * through CommitChanges before the draw.
 */
#include "render/ext/EffectPipeline.h"

#include "platform/devices/d3d9/D3D9.h"
#include "platform/devices/d3dx9/D3DXEffect.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwPipeline.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/ext/DisplayServices.h"
#include "render/ext/Effect.h"
#include "render/ext/EffectPipelineDraw.h"
#include "render/ext/Effects.h"
#include "render/ext/PlayerColorTables.h"
#include "render/world/matfx/RpMatFX.h"
#include "render/world/objects/RpMaterial.h"

namespace QNRw {

namespace {

using namespace D3DX9;

constexpr uint32_t ShaderVersion11 = 0x0101;
constexpr uint32_t MinVertexShaderConstants = 192;

// Both pointers start null, so until SetAtomicEffectAccess is called an atomic reads as having no
// effect and player 0.
SAtomicEffectAccess g_access;

bool UsesDualTexture(uint32_t kind) {
    return kind == rpMATFXEFFECTDUAL || kind == rpMATFXEFFECTDUALUVTRANSFORM;
}

bool UsesUVTransform(uint32_t kind) {
    return kind == rpMATFXEFFECTUVTRANSFORM || kind == rpMATFXEFFECTDUALUVTRANSFORM;
}

// The base UV matrix as the effect reads it: right, up and position in the
// first two columns.
D3DXMATRIX TextureTransform(const RpMaterial* material) {
    D3DXMATRIX out;
    RwMatrix* base = nullptr;
    // Materials without a UV transform, or without a base matrix, take the identity below. The
    // parameter is then still written, so a mesh does not inherit the transform of the one drawn
    // before it.
    if (UsesUVTransform(RpMatFXMaterialGetEffectKind(material)) &&
        RpMatFXMaterialGetUVTransformMatrices(material, &base, nullptr) && base) {
        out.m[0][0] = base->right.x;
        out.m[0][1] = base->right.y;
        out.m[1][0] = base->up.x;
        out.m[1][1] = base->up.y;
        out.m[2][0] = base->pos.x;
        out.m[2][1] = base->pos.y;
        return out;
    }
    for (int i = 0; i < 4; ++i)
        out.m[i][i] = 1.0f;
    return out;
}

}  // namespace

SEffectNodeData* EffectNodeData(RwPipelineNode* node) {
    return static_cast<SEffectNodeData*>(node->privateData);
}

void SetAtomicEffectAccess(const SAtomicEffectAccess& access) {
    g_access = access;
}

CEffect* GetAtomicEffect(RpAtomic* atomic) {
    return atomic && g_access.effect ? g_access.effect(atomic) : nullptr;
}

uint8_t GetAtomicPlayer(RpAtomic* atomic) {
    return atomic && g_access.player ? g_access.player(atomic) : 0;
}

// The low 16 bits of a shader version are major and minor; the high half only tags the shader type
// and must be masked off. For example, 0xFFFE0300 becomes 0x0300, which passes against 0x0101.
bool CanUseVSEffectPipeline(const D3D9::D3DCAPS9* caps) {
    return caps && (caps->VertexShaderVersion & 0xFFFF) >= ShaderVersion11 &&
           (caps->PixelShaderVersion & 0xFFFF) >= ShaderVersion11 &&
           caps->MaxVertexShaderConst >= MinVertexShaderConstants;
}

// Sets `changed` but never clears it, so a change the caller made earlier survives until
// CommitIfChanged. A material without a texture still sets a null texture, which keeps the
// previous mesh's texture from showing on this one.
void SetMaterialEffectParams(CEffect* effect, RpMaterial* material, bool& changed) {
    ID3DXEffect* d3dx = effect ? effect->GetD3DXEffect() : nullptr;
    if (!d3dx)
        return;
    const uint32_t flags = effect->GetFlags();
    if (flags & CEffect::FlagUsesDiffuse0) {
        d3dx->SetTexture(effect->GetHandle(CEffect::HandleDiffuse0),
                         GetTextureD3DTexture(material ? material->texture : nullptr));
        changed = true;
    }
    if (flags & CEffect::FlagUsesDiffuse1) {
        RwTexture* dual = material && UsesDualTexture(RpMatFXMaterialGetEffectKind(material))
                              ? RpMatFXMaterialGetDualTexture(material)
                              : nullptr;
        d3dx->SetTexture(effect->GetHandle(CEffect::HandleDiffuse1), GetTextureD3DTexture(dual));
        changed = true;
    }
    if (flags & CEffect::FlagUsesTextureTransform0) {
        const D3DXMATRIX matrix = TextureTransform(material);
        d3dx->SetMatrix(effect->GetHandle(CEffect::HandleTextureTransform0), &matrix);
        changed = true;
    }
}

namespace EffectPipelineDraw {

void BindInstanceData(const RwD3D9InstanceData* data) {
    // Without an index buffer the old indices may stay bound, because DrawMesh then takes the
    // non-indexed call.
    if (data->indexBuffer)
        RwD3D9SetIndicesCached(data->indexBuffer);
    RwD3D9SetStreamsCached(data->streams, data->useStreamOffsets);
    RwD3D9SetVertexDeclarationCached(data->vertexDeclaration);
}

void DrawMesh(const RwD3D9InstanceData* data, const RwD3D9MeshInstance& mesh) {
    // State changes made through the engine's caches may still be pending, so they have to be
    // flushed before the draw call or the mesh would be drawn with older states.
    RwD3D9FlushStates();
    D3D9::IDirect3DDevice9* device = RwD3D9GetDevice();
    if (!device)
        return;
    const auto type = D3D9::D3DPRIMITIVETYPE(data->primitiveType);
    if (data->indexBuffer)
        device->DrawIndexedPrimitive(type, int32_t(mesh.baseVertex), 0, mesh.vertexCount, mesh.firstIndex,
                                     mesh.primitiveCount);
    else
        device->DrawPrimitive(type, mesh.baseVertex, mesh.primitiveCount);
}

void CommitIfChanged(ID3DXEffect* effect, bool& changed) {
    if (!changed)
        return;
    effect->CommitChanges();
    changed = false;
}

const uint32_t* PackedPlayerColor(uint8_t player) {
    const uint32_t* table = ED::CPlayerColorTables::GetPackedTable();
    return table && player < ED::CPlayerColorTables::Count ? &table[player] : nullptr;
}

const float* RealPlayerColor(uint8_t player) {
    const float(*table)[4] = ED::CPlayerColorTables::GetRealTable();
    return table && player < ED::CPlayerColorTables::Count ? table[player] : nullptr;
}

void DrawWithOwnEffect(RwResEntry* entry, void* atomic, uint8_t objectKind, uint32_t flags,
                       RwD3D9AllInOneRenderCallBack forced) {
    CEffect* effect = GetAtomicEffect(static_cast<RpAtomic*>(atomic));
    if (!effect || !(effect->GetFlags() & CEffect::FlagUsable))
        return;
    // These go in before Begin, so that whatever the effect sets for itself comes later and wins
    // over them.
    RwD3D9SetPixelShaderCached(nullptr);
    RwD3D9SetRenderStateCached(D3D9::D3DRS_CLIPPING, 1);
    RwD3D9SetVertexShaderCached(nullptr);
    if (!effect->Begin())
        return;
    // Published only after Begin has succeeded, so the forced callback never draws here with an
    // effect that failed to begin. Afterwards the pointer is null whatever it held before; it is
    // not restored.
    ForcedEffect = effect;
    forced(entry, atomic, objectKind, flags);
    effect->End();
    ForcedEffect = nullptr;
}

}  // namespace EffectPipelineDraw

}  // namespace QNRw
