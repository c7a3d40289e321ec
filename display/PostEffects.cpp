/*
 * Runs a texture through a two-pass screen effect: the first pass draws into an intermediate
 * raster, the second into the destination. Apply takes the source from a raster and
 * ProcessFogOfWar from a device texture; both end in ApplyTexture, which sets the parameters,
 * begins the effect and calls DrawInto once per pass. The private camera serves both passes, with
 * its frame buffer swapped between them.
 */
#include "display/PostEffects.h"

#include "platform/devices/d3d9/D3D9.h"
#include "render/core/RwCamera.h"
#include "render/core/RwRaster.h"
#include "render/ext/DisplaySupport.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"
#include "render/ext/RwTextures.h"

namespace ED {

namespace {

constexpr const char* EffectName = "TwoPassBlur";
constexpr const char* TexelSizeParameter = "g_TexelSize";

D3D9::IDirect3DBaseTexture9* RasterTexture(RwRaster* raster) {
    return raster ? static_cast<D3D9::IDirect3DBaseTexture9*>(QNRw::GetRasterD3DTexture(raster)) : nullptr;
}

void SetTexture(D3DX9::ID3DXEffect* effect, D3DX9::D3DXHANDLE parameter, D3D9::IDirect3DBaseTexture9* texture) {
    if (effect && parameter)
        effect->SetTexture(parameter, texture);
}

}  // namespace

CPostEffects::CPostEffects() {
    m_camera = QNRw::CreateCameraWithFrame();
    if (m_camera) {
        RwCameraSetProjection(m_camera, RwCameraParallel);
        RwCameraSetNearClipPlane(m_camera, NearClip);
        RwCameraSetFarClipPlane(m_camera, FarClip);
    }
    QNRw::IEngine* engine = QNRw::GetEngine();
    if (engine && engine->effects)
        m_effect = engine->effects->GetHandle(EffectName);
}

CPostEffects::~CPostEffects() {
    m_effect.Release();
    QNRw::DestroyCameraWithFrame(m_camera);
}

void CPostEffects::Apply(RwRaster* source, RwRaster* intermediate, RwRaster* destination) {
    if (source)
        ApplyTexture(RasterTexture(source), static_cast<uint32_t>(source->width),
                     static_cast<uint32_t>(source->height), intermediate, destination);
}

void CPostEffects::ProcessFogOfWar(D3D9::IDirect3DTexture9* upload, RwRaster* target0, RwRaster* target1,
                                   RwCamera* camera) {
    // The size is read before the camera is touched, so an early return leaves its update running.
    D3D9::D3DSURFACE_DESC desc{};
    if (!upload || D3D9::FAILED(upload->GetLevelDesc(0, &desc)))
        return;
    // RenderWare camera updates do not nest, and DrawInto begins one on the private camera. The
    // caller's camera is begun again below even if nothing was drawn.
    if (camera)
        RwCameraEndUpdate(camera);
    ApplyTexture(upload, desc.Width, desc.Height, target0, target1);
    if (camera)
        RwCameraBeginUpdate(camera);
}

void CPostEffects::ApplyTexture(D3D9::IDirect3DBaseTexture9* source, uint32_t width, uint32_t height,
                                RwRaster* intermediate, RwRaster* destination) {
    QNRw::CEffect* effect = m_effect.Get();
    if (!effect || !m_camera)
        return;
    D3DX9::ID3DXEffect* d3dx = effect->GetD3DXEffect();
    // A 256 by 128 source gives 0.00390625 and 0.0078125. A zero size would divide by zero, so the
    // parameter is then left alone.
    if (d3dx && m_texelSize.Resolve(effect, TexelSizeParameter) && width && height) {
        const float texel[2] = {1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height)};
        d3dx->SetFloatArray(m_texelSize.handle, texel, 2);
    }
    SetTexture(d3dx, effect->GetHandle(QNRw::CEffect::HandleDiffuse0), source);
    SetTexture(d3dx, effect->GetHandle(QNRw::CEffect::HandleDiffuse1), RasterTexture(intermediate));
    if (effect->Begin()) {
        // Without a drawn intermediate the second pass has nothing new to read, so it is skipped;
        // End still runs.
        if (DrawInto(intermediate)) {
            if (effect->GetCurrentPass() != 1)
                effect->BeginPass(1);
            DrawInto(destination);
        }
        effect->End();
        // The rasters belong to the caller, so the camera keeps no pointer to one after the call.
        m_camera->frameBuffer = nullptr;
    }
    // The effect keeps no hold on the textures between frames: a device reset needs them gone.
    SetTexture(d3dx, effect->GetHandle(QNRw::CEffect::HandleDiffuse0), nullptr);
    SetTexture(d3dx, effect->GetHandle(QNRw::CEffect::HandleDiffuse1), nullptr);
}

// Needs a camera, which ApplyTexture has checked, and must run between the effect's Begin and End.
// The update is ended only if it began.
bool CPostEffects::DrawInto(RwRaster* target) {
    m_camera->frameBuffer = target;
    if (!RwCameraBeginUpdate(m_camera))
        return false;
    QNRw::DrawScreenQuad(-1.0f, -1.0f, 1.0f, 1.0f, QuadDepth);
    RwCameraEndUpdate(m_camera);
    return true;
}

}  // namespace ED
