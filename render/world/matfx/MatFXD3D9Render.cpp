/*
 * Walks the meshes of an instanced object and sends each to the drawing routine for its material
 * effect, and supplies the draw call and texture transforms those routines share.
 * RpMatFXD3D9RenderCallBack binds the buffers once, then DrawByKind chooses by effect kind, with
 * the plain draw as the fallback. The effect routines set stages and shaders through the state
 * caches and end in RpMatFXD3D9DrawMesh, which flushes the caches before drawing. The transform
 * helpers leave their stage switched to transformed coordinates, so whoever calls them has to
 * switch it back.
 */
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9DefaultRender.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/world/matfx/MatFXD3D9.h"
#include "render/world/matfx/MatFXD3D9Stages.h"
#include "render/world/matfx/RpMatFX.h"
#include "render/world/objects/RpMaterial.h"

using namespace D3D9;
using namespace MatFXD3D9;

namespace {

constexpr uint32_t Textured = RpMatFXD3D9FlagTextured | RpMatFXD3D9FlagTextured2;

// With Direct3D's row vectors the product applies a first and then b, so the order of the
// arguments matters.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
    return out;
}

// Maps the x and y of a unit normal from -1..1 to 0..1, v reversed.
D3DMATRIX SphereScale() {
    D3DMATRIX s;
    s.m[0][0] = 0.5f;
    s.m[1][1] = -0.5f;
    s.m[2][2] = 1.0f;
    // The offsets sit in row 3, which a generated normal picks up through its fourth component of
    // 1. An x of 1 goes to 0.5 + 0.5 = 1, and a y of 1 to -0.5 + 0.5 = 0, the top of the texture.
    s.m[3][0] = 0.5f;
    s.m[3][1] = 0.5f;
    return s;
}

void SetRow(D3DMATRIX& m, int row, const RwV3d& v, float w) {
    m.m[row][0] = v.x;
    m.m[row][1] = v.y;
    m.m[row][2] = v.z;
    m.m[row][3] = w;
}

// Returns a copy, so callers may use it freely. With no current camera, or one without a frame, it
// gives unit axes and no translation, and the maps then follow camera space directly.
RwMatrix CameraMatrix() {
    RwMatrix matrix{};
    const RwCamera* camera = RwEngineGetCurrentCamera();
    RwFrame* frame = camera ? RwCameraGetFrame(camera) : nullptr;
    if (frame)
        matrix = *RwFrameGetWorldMatrix(frame);
    else
        matrix.right.x = matrix.up.y = matrix.at.z = 1.0f;
    return matrix;
}

// Used on the right axis in both branches of RpMatFXD3D9SetEnvMapTransform, since x in the
// device's camera space runs opposite to the camera frame's right vector.
RwV3d Negated(const RwV3d& v) {
    return {-v.x, -v.y, -v.z};
}

void DrawByKind(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh, uint32_t flags) {
    RpMaterial* material = mesh->material;
    const RpMatFXMaterialData* effects = RpMatFXMaterialGetData(material);
    // A material without effect data gets kind 0 and should end in the default branch, like a kind
    // with no case of its own.
    const uint32_t kind = effects ? effects->kind : 0;
    switch (kind) {
    case rpMATFXEFFECTBUMPMAP:
        RpMatFXD3D9RenderBumpMap(data, mesh, flags, material->texture, effects->slot[0].data.bumpMap.bumpedTexture,
                                 nullptr);
        break;
    case rpMATFXEFFECTENVMAP:
        RpMatFXD3D9RenderEnvMap(data, mesh, flags, 0, material->texture, effects->slot[0].data.envMap.texture);
        break;
    case rpMATFXEFFECTBUMPENVMAP:
        // Bump data sits in slot 0 and the environment map in slot 1; the bump routine receives
        // both textures, where the plain bump case passes null for the map.
        RpMatFXD3D9RenderBumpMap(data, mesh, flags, material->texture, effects->slot[0].data.bumpMap.bumpedTexture,
                                 effects->slot[1].data.envMap.texture);
        break;
    case rpMATFXEFFECTDUAL:
        RpMatFXD3D9RenderDual(data, mesh, flags, material->texture, effects->slot[0].data.dual.texture);
        break;
    case rpMATFXEFFECTDUALUVTRANSFORM:
        // Slot 0 holds the UV matrices for this kind, so the dual texture is read from slot 1.
        RpMatFXD3D9RenderDual(data, mesh, flags, material->texture, effects->slot[1].data.dual.texture);
        break;
    // The kind with only a UV transform also lands here; RpMatFXD3D9RenderPlain looks for it and
    // applies the matrix.
    default:
        RpMatFXD3D9RenderPlain(data, mesh, flags, material->texture);
        break;
    }
}

}  // namespace

void RpMatFXD3D9RenderCallBack(RwResEntry* entry, void* object, uint8_t objectKind, uint32_t flags) {
    RwD3D9UpdateClipping(object, objectKind);
    const bool lighting = RenderState(D3DRS_LIGHTING) != 0;
    // With lighting off and no prelit colours the vertices have no colour source, so the whole
    // object is drawn solid black.
    const bool black = !lighting && !(flags & RpMatFXD3D9FlagPrelit);
    if (black) {
        Unbind(0);
        // Opaque black in the texture factor is passed through by stage 0. This is done once
        // before the loop, as RpMatFXD3D9RenderBlack sets only the shaders.
        SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF000000);
        StageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        StageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        AlphaSelect2(0, D3DTA_TFACTOR);
    }
    const RwD3D9InstanceData* data = RwD3D9EntryInstanceData(entry);
    // Objects without an index buffer are drawn unindexed; RpMatFXD3D9DrawMesh makes the same
    // test, so the two must agree.
    if (data->indexBuffer)
        RwD3D9SetIndicesCached(data->indexBuffer);
    // The meshes share these streams and the declaration, and select their part by base vertex and
    // first index.
    RwD3D9SetStreamsCached(data->streams, data->useStreamOffsets);
    RwD3D9SetVertexDeclarationCached(data->vertexDeclaration);
    const RwD3D9MeshInstance* meshes = RwD3D9InstanceDataMeshes(data);
    for (uint32_t i = 0; i < data->numMeshes; ++i) {
        const RwD3D9MeshInstance* mesh = &meshes[i];
        if (black) {
            RpMatFXD3D9RenderBlack(data, mesh);
            continue;
        }
        // Material colour and surface properties feed the lighting equation, so they are sent per
        // mesh and only when lighting is on.
        if (lighting)
            RwD3D9SetSurfaceProperties(&mesh->material->surfaceProps, &mesh->material->color, flags);
        DrawByKind(data, mesh, flags);
    }
}

void RpMatFXD3D9DrawMesh(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh, uint32_t baseVertex) {
    // Must come directly before the draw: states set through the caches have not necessarily
    // reached the device until they are flushed.
    RwD3D9FlushStates();
    IDirect3DDevice9* device = RwD3D9GetDevice();
    if (!device)
        return;
    const auto type = D3DPRIMITIVETYPE(data->primitiveType);
    // The base vertex is added to the indices, and the 0 is the lowest index used relative to it.
    // The unindexed draw takes the base vertex as its start instead and needs neither vertex count
    // nor first index.
    if (data->indexBuffer)
        device->DrawIndexedPrimitive(type, int32_t(baseVertex), 0, mesh->vertexCount, mesh->firstIndex,
                                     mesh->primitiveCount);
    else
        device->DrawPrimitive(type, baseVertex, mesh->primitiveCount);
}

void RpMatFXD3D9RenderPlain(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh, uint32_t flags,
                            RwTexture* texture) {
    bool transformed = false;
    if (flags & Textured) {
        RwD3D9SetTexture(texture, 0);
        // Only the pure UV transform kind is animated here. Other kinds may arrive as a fallback,
        // and their slots do not hold UV matrices.
        if (RpMatFXMaterialGetEffectKind(mesh->material) == rpMATFXEFFECTUVTRANSFORM) {
            RwMatrix* base = nullptr;
            RpMatFXMaterialGetUVTransformMatrices(mesh->material, &base, nullptr);
            // Remembers whether the transform was really switched on, so it is switched off after
            // the draw only then.
            transformed = RpMatFXD3D9SetUVTransform(0, base);
        }
        ColourAndAlpha(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    } else {
        // Without texture coordinates the texture is ignored and the surface shows its diffuse
        // colour and alpha.
        Unbind(0);
        StageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        StageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        AlphaSelect2(0, D3DTA_DIFFUSE);
    }
    RwD3D9SetPixelShaderCached(nullptr);
    RwD3D9SetVertexShaderCached(mesh->vertexShader);
    RpMatFXD3D9DrawMesh(data, mesh, mesh->baseVertex);
    if (transformed)
        StageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
}

// Relies on the black stage 0 that RpMatFXD3D9RenderCallBack prepared; called on its own it would
// draw with whatever that stage holds.
void RpMatFXD3D9RenderBlack(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh) {
    RwD3D9SetPixelShaderCached(nullptr);
    RwD3D9SetVertexShaderCached(mesh->vertexShader);
    RpMatFXD3D9DrawMesh(data, mesh, mesh->baseVertex);
}

RwBool RpMatFXD3D9SetUVTransform(uint32_t stage, const RwMatrix* matrix) {
    // A null or identity matrix changes no state, and the 0 returned tells the caller there is
    // nothing to undo.
    if (!matrix || (matrix->flags & RwMatrixFlagIdentity))
        return 0;
    D3DMATRIX transform;
    transform.m[0][0] = matrix->right.x;
    transform.m[0][1] = matrix->right.y;
    transform.m[1][0] = matrix->up.x;
    transform.m[1][1] = matrix->up.y;
    // The translation goes in row 2, not row 3, because the device extends two-component
    // coordinates with a 1 in third place. With unit axes and pos.x = 0.25, a u of 0.5 becomes 0.5
    // + 1 * 0.25 = 0.75.
    transform.m[2][0] = matrix->pos.x;
    transform.m[2][1] = matrix->pos.y;
    transform.m[2][2] = 1.0f;
    StageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    RwD3D9SetTransformCached(D3DTS_TEXTURE0 + stage, &transform);
    return 1;
}

// Binds the map and makes the device generate its coordinates, so the mesh needs none of its own.
// The caller must afterwards reset the stage's coordinate index and transform flags.
void RpMatFXD3D9SetEnvMapTransform(uint32_t stage, RwTexture* texture, RwFrame* frame) {
    RwD3D9SetTexture(texture, stage);
    const RwMatrix camera = CameraMatrix();
    D3DMATRIX transform;
    // A cube map is looked up by the reflection vector in three components, turned from camera
    // space by the camera's axes so that reflections stay fixed in the world. The frame argument
    // plays no part here.
    if (texture && texture->raster && RwD3D9RasterIsCubeMap(texture->raster)) {
        StageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
        StageState(stage, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
        SetRow(transform, 0, Negated(camera.right), 0);
        SetRow(transform, 1, camera.up, 0);
        SetRow(transform, 2, camera.at, 0);
        transform.m[3][3] = 1.0f;
        RwD3D9SetTransformCached(D3DTS_TEXTURE0 + stage, &transform);
        return;
    }
    StageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    StageState(stage, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
    transform = SphereScale();
    // With a frame, normals are first turned by the camera's orientation relative to that frame,
    // so moving the frame swings the reflection. Without one the map stays fixed to the view.
    if (frame) {
        RwMatrix inverse{};
        RwMatrix m{};
        RwMatrixInvert(&inverse, RwFrameGetWorldMatrix(frame));
        RwMatrixMultiply(&m, &camera, &inverse);
        D3DMATRIX rotation;
        SetRow(rotation, 0, Negated(m.right), 0);
        SetRow(rotation, 1, m.up, 0);
        SetRow(rotation, 2, m.at, 0);
        // No translation of its own: S keeps its half-texel offset.
        rotation.m[3][3] = 1.0f;
        // Rotation first, scale second: the rotated normal still lies in -1..1, which is the range
        // the scale expects.
        transform = Multiply(rotation, SphereScale());
    }
    RwD3D9SetTransformCached(D3DTS_TEXTURE0 + stage, &transform);
}
