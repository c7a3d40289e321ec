/*
 * Draws the instanced meshes of an atomic or world sector with the fixed-function texture stages.
 * The callback binds the buffers and vertex declaration shared by the meshes, then for each mesh
 * chooses lighting properties or a constant colour, its texture and a blend mode, and draws.
 * Objects with neither lighting nor vertex colours go to a simpler pass that paints them black.
 * State goes through the driver's caches and is flushed just before each draw, so the order of the
 * setters within a mesh matters little, but all must precede its draw. Texture stage 1 is expected
 * to be off on entry and is turned off again afterwards.
 */
#include "render/core/d3d9/RwD3D9DefaultRender.h"

#include "render/core/RpWorldObjectServices.h"
#include "render/core/RwBBox.h"
#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwImage.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Transforms.h"

#include <initializer_list>
#include <utility>

namespace {

using namespace D3D9;

// Either bit marks the geometry as textured.
constexpr uint32_t FormatTextured = 0x04 | 0x80;
constexpr uint32_t FormatPrelit = 0x08;
constexpr uint32_t FormatModulate = 0x40;
// The mode is a set of bits: 0 is vertex colour alone, 3 is texture and factor together.
constexpr uint32_t ModeTextured = 1;
constexpr uint32_t ModeFactor = 2;
// Differs from every real mode, so the first mesh of a call sets up its stages.
constexpr uint32_t NoMode = 0xFFFFFFFF;

void Stage(uint32_t stage, std::initializer_list<std::pair<uint32_t, uint32_t>> states) {
    for (const auto& [type, value] : states)
        RwD3D9SetTextureStageStateCached(stage, type, value);
}

void DisableStage1() {
    Stage(1, {{D3DTSS_COLOROP, D3DTOP_DISABLE}, {D3DTSS_ALPHAOP, D3DTOP_DISABLE}});
}

// Changes the stages from one mode to another, setting only what differs. `previous` must be the
// mode last set by this function in the same call, or NoMode.
void SetMode(uint32_t mode, uint32_t previous) {
    // NoMode has all bits set, so without the first test it would pass for a textured mode and
    // stage 0 would be left unset.
    const bool previousTextured = previous != NoMode && (previous & ModeTextured);
    if (mode == 0) {
        Stage(0, {{D3DTSS_COLOROP, D3DTOP_SELECTARG2},
                  {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
                  {D3DTSS_ALPHAOP, D3DTOP_SELECTARG2},
                  {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}});
    } else if (mode == ModeFactor) {
        Stage(0, {{D3DTSS_COLOROP, D3DTOP_MODULATE},
                  {D3DTSS_COLORARG1, D3DTA_DIFFUSE},
                  {D3DTSS_COLORARG2, D3DTA_TFACTOR},
                  {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
                  {D3DTSS_ALPHAARG1, D3DTA_DIFFUSE},
                  {D3DTSS_ALPHAARG2, D3DTA_TFACTOR}});
    } else if (!previousTextured) {
        // Both textured modes share this stage 0 setup, so it is skipped when moving between them.
        Stage(0, {{D3DTSS_COLOROP, D3DTOP_MODULATE},
                  {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                  {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
                  {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
                  {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
                  {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}});
    }
    // With a texture, stage 0 is already taken by texture times diffuse, so the factor is
    // multiplied in by stage 1. Leaving this mode must turn stage 1 off, or the next mesh would
    // still be tinted.
    if (mode == (ModeTextured | ModeFactor))
        Stage(1, {{D3DTSS_COLOROP, D3DTOP_MODULATE},
                  {D3DTSS_COLORARG1, D3DTA_CURRENT},
                  {D3DTSS_COLORARG2, D3DTA_TFACTOR},
                  {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
                  {D3DTSS_ALPHAARG1, D3DTA_CURRENT},
                  {D3DTSS_ALPHAARG2, D3DTA_TFACTOR}});
    else if (previous == (ModeTextured | ModeFactor))
        DisableStage1();
}

void Draw(const RwD3D9InstanceData* data, const RwD3D9MeshInstance& mesh) {
    RwD3D9SetVertexShaderCached(mesh.vertexShader);
    RwD3D9FlushStates();
    IDirect3DDevice9* device = RwD3D9GetDevice();
    if (!device)
        return;
    const auto type = D3DPRIMITIVETYPE(data->primitiveType);
    // Without indices baseVertex is the first vertex drawn; with them it is added to each index,
    // and vertexCount bounds the range of vertices used.
    if (!data->indexBuffer)
        device->DrawPrimitive(type, mesh.baseVertex, mesh.primitiveCount);
    else
        device->DrawIndexedPrimitive(type, int32_t(mesh.baseVertex), 0, mesh.vertexCount, mesh.firstIndex,
                                     mesh.primitiveCount);
}

// A null colour counts as white, so a caller that gets false may dereference the pointer.
bool IsOpaqueWhite(const RwRGBA* colour) {
    return !colour || (colour->red == 255 && colour->green == 255 && colour->blue == 255 && colour->alpha == 255);
}

uint32_t AsD3DColour(const RwRGBA& colour) {
    return uint32_t(colour.alpha) << 24 | uint32_t(colour.red) << 16 | uint32_t(colour.green) << 8 | colour.blue;
}

bool SphereInside(const RwCamera* camera, const RwSphere& sphere) {
    for (const RwFrustumPlane& frustum : camera->frustumPlanes) {
        const RwPlane& plane = frustum.plane;
        const float distance = plane.normal.x * sphere.center.x + plane.normal.y * sphere.center.y +
                               plane.normal.z * sphere.center.z - plane.distance;
        // Plane normals point outwards, so the centre must lie deeper than the radius behind each
        // plane. With radius 2, a distance of -3 is inside, while -2 touches the plane and is not.
        if (distance >= -sphere.radius)
            return false;
    }
    return true;
}

// The box corner farthest along each outward normal must lie inside.
bool BoxInside(const RwCamera* camera, const RwBBox& box) {
    for (const RwFrustumPlane& frustum : camera->frustumPlanes) {
        const RwV3d corner = {frustum.closestX ? box.sup.x : box.inf.x, frustum.closestY ? box.sup.y : box.inf.y,
                              frustum.closestZ ? box.sup.z : box.inf.z};
        const RwPlane& plane = frustum.plane;
        if (plane.normal.x * corner.x + plane.normal.y * corner.y + plane.normal.z * corner.z - plane.distance >= 0)
            return false;
    }
    return true;
}

}  // namespace

void RwD3D9UpdateClipping(void* object, uint8_t objectKind) {
    const RwCamera* camera = g_rwEngineInstance ? g_rwEngineInstance->currentCamera : nullptr;
    // Clipping is turned off only when the object is shown to be wholly inside. No camera, or no
    // bounds, leaves it on.
    bool inside = false;
    if (camera) {
        if (objectKind == RpObjectKindAtomic) {
            const RwSphere* sphere = RpWorldObjects().atomicWorldBoundingSphere(object);
            inside = sphere && SphereInside(camera, *sphere);
        } else {
            const RwBBox* box = RpWorldObjects().worldSectorBoundingBox(object);
            inside = box && BoxInside(camera, *box);
        }
    }
    RwD3D9SetRenderStateCached(D3DRS_CLIPPING, inside ? 0 : 1);
}

void RwD3D9RenderBlack(RwD3D9InstanceData* data, RwBool textured) {
    // Dithering and shade mode are put back after the loop. The texture factor, stage 0 and its
    // texture are left as this pass set them, so later drawing must set its own.
    uint32_t dither = 0;
    uint32_t shade = 0;
    RwD3D9GetRenderStateCached(D3DRS_DITHERENABLE, &dither);
    RwD3D9GetRenderStateCached(D3DRS_SHADEMODE, &shade);
    RwD3D9SetRenderStateCached(D3DRS_TEXTUREFACTOR, 0xFF000000);
    RwD3D9SetRenderStateCached(D3DRS_DITHERENABLE, 0);
    RwD3D9SetRenderStateCached(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    Stage(0, {{D3DTSS_COLOROP, D3DTOP_SELECTARG2},
              {D3DTSS_COLORARG1, D3DTA_TEXTURE},
              {D3DTSS_COLORARG2, D3DTA_TFACTOR},
              {D3DTSS_ALPHAOP, D3DTOP_SELECTARG2},
              {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
              {D3DTSS_ALPHAARG2, D3DTA_TFACTOR}});
    RwD3D9SetTexture(nullptr, 0);
    const RwD3D9MeshInstance* meshes = RwD3D9InstanceDataMeshes(data);
    for (uint32_t i = 0; i < data->numMeshes; ++i) {
        RwTexture* texture = textured ? RpWorldObjects().materialTexture(meshes[i].material) : nullptr;
        // The alpha operation doubles as the record of whether a texture is bound: MODULATE after
        // a mesh with alpha, SELECTARG2 otherwise. Thus a run of opaque meshes changes no state.
        uint32_t alphaOp = 0;
        RwD3D9GetTextureStageStateCached(0, D3DTSS_ALPHAOP, &alphaOp);
        // Only the texture's alpha matters, since colour is always the black factor. Modulated
        // with the factor's alpha of 255 it passes unchanged, so cut-out shapes keep their
        // outline.
        if (texture && RwD3D9TextureHasAlpha(texture)) {
            RwD3D9SetTexture(texture, 0);
            if (alphaOp != D3DTOP_MODULATE)
                RwD3D9SetTextureStageStateCached(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        } else if (alphaOp == D3DTOP_MODULATE) {
            RwD3D9SetTextureStageStateCached(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
            RwD3D9SetTexture(nullptr, 0);
        }
        Draw(data, meshes[i]);
    }
    RwD3D9SetRenderStateCached(D3DRS_DITHERENABLE, dither);
    RwD3D9SetRenderStateCached(D3DRS_SHADEMODE, shade);
}

void RwD3D9DefaultRenderCallBack(RwResEntry* entry, void* object, uint8_t objectKind, uint32_t flags) {
    // The texture stage states take effect only while no pixel shader is set.
    RwD3D9SetPixelShaderCached(nullptr);
    RwD3D9UpdateClipping(object, objectKind);
    RwD3D9InstanceData* data = RwD3D9EntryInstanceData(entry);
    if (data->indexBuffer)
        RwD3D9SetIndicesCached(data->indexBuffer);
    RwD3D9SetStreamsCached(data->streams, data->useStreamOffsets);
    RwD3D9SetVertexDeclarationCached(data->vertexDeclaration);
    uint32_t lighting = 0;
    RwD3D9GetRenderStateCached(D3DRS_LIGHTING, &lighting);
    const bool textured = flags & FormatTextured;
    // Unlit geometry without vertex colours has no source of light at all, so it is drawn black.
    if (!lighting && !(flags & FormatPrelit)) {
        RwD3D9RenderBlack(data, textured);
        return;
    }
    uint32_t previous = NoMode;
    const RwD3D9MeshInstance* meshes = RwD3D9InstanceDataMeshes(data);
    for (uint32_t i = 0; i < data->numMeshes; ++i) {
        const RpMaterial* material = meshes[i].material;
        const RwRGBA* colour = RpWorldObjects().materialColour(material);
        uint32_t mode = 0;
        if (!lighting) {
            // Unlit vertex colours know nothing of the material colour, so it is multiplied in as
            // the texture factor. White would change nothing, and skipping it saves a blend
            // operation.
            if ((flags & FormatModulate) && !IsOpaqueWhite(colour)) {
                RwD3D9SetRenderStateCached(D3DRS_TEXTUREFACTOR, AsD3DColour(*colour));
                mode |= ModeFactor;
            }
        } else {
            // With lighting on, the material colour is handed over here, so the factor mode is
            // never used.
            RwD3D9SetSurfaceProperties(RpWorldObjects().materialSurfaceProperties(material), colour, flags);
        }
        RwTexture* texture = textured ? RpWorldObjects().materialTexture(material) : nullptr;
        if (texture) {
            mode |= ModeTextured;
            RwD3D9SetTexture(texture, 0);
        } else {
            RwD3D9SetTexture(nullptr, 0);
        }
        // Meshes in the same mode can still differ in factor and texture; both were set above,
        // outside this test.
        if (mode != previous) {
            SetMode(mode, previous);
            previous = mode;
        }
        Draw(data, meshes[i]);
    }
    // The next call starts from NoMode and would not turn stage 1 off by itself.
    if (previous == (ModeTextured | ModeFactor))
        DisableStage1();
}
