/*
 * Draws the shadow casters into a texture as seen from straight above, with a shear that slides
 * them along the light onto the ground plane, and then projects that texture onto the landscape.
 * In each frame BeginGenerate fits the camera to the visible cells, stores the world-to-map
 * matrices and resets the coverage grid. Casters are drawn until EndGenerate, and BeginProjection
 * then hands the texture and a camera-space transform to the landscape effect. The matrices made
 * while generating are what the projection relies on, so the order matters.
 */
#include "display/shadow/ShadowMapPlanar.h"

#include "display/ViewMatrix.h"
#include "display/VisibleRegionGrid.h"
#include "platform/devices/d3d9/D3D9.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9Camera.h"
#include "render/core/d3d9/RwD3D9NativeRaster.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/ext/Effect.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"
#include "render/ext/RwTextures.h"

#include <algorithm>
#include <cmath>

namespace ED {

namespace {

// The base class keeps the two switch name pointers without copying them; string literals live
// long enough for that.
constexpr const char* GenerateSwitch = "GenShadowMapPlanar";
constexpr const char* UseSwitch = "UseShadowMapPlanar";
constexpr const char* TextureParameter = "g_TexShadowMap";
constexpr const char* ViewProjectionParameter = "g_ShadowMapViewProjection";
constexpr const char* TransformParameter = "g_ShadowMapTransform";
constexpr const char* TexTransParameter = "g_ShadowMapTexTrans";
// The transform behind the inverse of the current view, for texture
// co-ordinates made from the camera-space position.
constexpr const char* CameraTransformParameter = "g_ShadowMapCameraTransform";
constexpr uint32_t BaseSide = 256;
constexpr float NearPlane = 1.0f;

D3D9::IDirect3DBaseTexture9* RasterTexture(RwRaster* raster) {
    return raster ? static_cast<D3D9::IDirect3DBaseTexture9*>(QNRw::GetRasterD3DTexture(raster)) : nullptr;
}

bool Usable(const QNRw::CEffect* effect) {
    return effect && (effect->GetFlags() & QNRw::CEffect::FlagUsable);
}

// For row vectors the product applies a first and b second.
D3DX9::D3DXMATRIX Multiply(const D3D9::D3DMATRIX& a, const D3D9::D3DMATRIX& b) {
    D3DX9::D3DXMATRIX first, second, product;
    static_cast<D3D9::D3DMATRIX&>(first) = a;
    static_cast<D3D9::D3DMATRIX&>(second) = b;
    D3DX9::D3DXMatrixMultiply(&product, &first, &second);
    return product;
}

// From clip space to texture co-ordinates.
D3DX9::D3DXMATRIX TextureBias() {
    D3DX9::D3DXMATRIX bias = IdentityMatrix();
    // Gives u = 0.5x + 0.5 and v = 0.5 - 0.5y. Clip corner (-1, 1) becomes (0, 0) and (1, -1)
    // becomes (1, 1); y is negated because v grows downwards.
    bias.m[0][0] = 0.5f;
    bias.m[1][1] = -0.5f;
    bias.m[3][0] = 0.5f;
    bias.m[3][1] = 0.5f;
    return bias;
}

void SetMatrix(const QNRw::CEffect* effect, const char* name, const D3DX9::D3DXMATRIX& matrix) {
    QNRw::CEffectParamHandle parameter;
    parameter.SetMatrix(effect, name, &matrix);
}

void SetTexture(const QNRw::CEffect* effect, const char* name, D3D9::IDirect3DBaseTexture9* texture) {
    if (!effect)
        return;
    QNRw::CEffectParamHandle parameter;
    parameter.SetTexture(effect, name, texture);
}

}  // namespace

CShadowMapPlanar::CShadowMapPlanar(CRenderOptions* options, RpWorld* world, LightSource light)
    : CShadowMapBase(options, world, GenerateSwitch, UseSwitch), m_light(std::move(light)) {
    // The effect handles are fetched before Rebuild because Create binds the new texture to the
    // projection effect and checks both effects.
    QNRw::IEngine* engine = QNRw::GetEngine();
    if (engine && engine->effects) {
        m_generateEffect = engine->effects->GetHandle("ShadowMapPlanarGenerate");
        m_projectionEffect = engine->effects->GetHandle("LandscapeShadowPlanar");
    }
    Rebuild();
}

CShadowMapPlanar::~CShadowMapPlanar() {
    // Runs while the projection handle is still held, since the texture has to be unbound through
    // it. The base destructor's own Release then finds nothing left to do.
    CShadowMapPlanar::Release();
    m_generateEffect.Release();
    m_projectionEffect.Release();
}

bool CShadowMapPlanar::Create() {
    if (!CShadowMapBase::Create())
        return false;
    const int32_t size = GetShadowMapSize();
    // Each step of the option doubles the side: 1 gives 512, 2 gives 1024. Rebuild does not come
    // here with 0, and a negative size gets 256.
    m_side = size > 0 ? BaseSide << size : BaseSide;
    const int32_t side = static_cast<int32_t>(m_side);
    m_raster = RwD3D9RasterCreateWithFormat(side, side, D3D9::D3DFMT_R3G3B2, rwRASTERTYPECAMERATEXTURE);
    // Second choice when the device cannot make the 8-bit format.
    if (!m_raster)
        m_raster = RwD3D9RasterCreateWithFormat(side, side, D3D9::D3DFMT_R5G6B5, rwRASTERTYPECAMERATEXTURE);
    if (m_raster) {
        m_camera->frameBuffer = m_raster;
        m_camera->zBuffer = nullptr;
        SetTexture(m_projectionEffect.Get(), TextureParameter, RasterTexture(m_raster));
    }
    // Unusable effects make the map invalid but do not fail Create; only a missing camera or
    // raster does.
    UpdateValid();
    return m_raster != nullptr;
}

void CShadowMapPlanar::Release() {
    // The effect must let go of the texture before the raster behind it is destroyed.
    UnbindTexture();
    for (RwRaster** raster : {&m_raster, &m_secondRaster}) {
        if (*raster)
            RwRasterDestroy(*raster);
        *raster = nullptr;
    }
    m_valid = false;
    SetSwitch(m_generateSwitch, 0);
    SetSwitch(m_useSwitch, 0);
    CShadowMapBase::Release();
}

// Called from Release and also, through the base class's connection, when the engine signals that
// the device is released. The binding is restored by SetProjectionInputs, which sets the texture
// anew each time.
void CShadowMapPlanar::UnbindTexture() {
    SetTexture(m_projectionEffect.GetIfLoaded(), TextureParameter, nullptr);
}

void CShadowMapPlanar::UpdateValid() {
    m_valid = m_raster && m_camera && Usable(m_generateEffect.Get()) && Usable(m_projectionEffect.Get());
}

// Works in camera space, where z is the depth below the camera: x gains (z - Height) * lx / lz and
// y loses (z - Height) * ly / lz. Points at depth Height, the world plane z = 0, stay put. With lx
// = 1 and lz = -2, a point 10 above that plane has z - Height = -10 and moves by 5 in x. An lz of
// 0 gives infinities or NaN, which the caller must test for.
D3DX9::D3DXMATRIX CShadowMapPlanar::Shear(float lx, float ly, float lz) {
    D3DX9::D3DXMATRIX shear = IdentityMatrix();
    shear.m[2][0] = lx / lz;
    shear.m[2][1] = -ly / lz;
    shear.m[3][0] = -Height * lx / lz;
    shear.m[3][1] = Height * ly / lz;
    return shear;
}

void CShadowMapPlanar::PlaceCamera() {
    // The view window takes half sizes and the camera sits over the middle: an area of {64, 0,
    // 128, 64} gives hx = 64, hy = 32 and a position of (128, 32, Height).
    const float hx = m_area[2] / 2.0f, hy = m_area[3] / 2.0f;
    RwMatrix frame{};
    frame.right = {-1.0f, 0.0f, 0.0f};
    frame.up = {0.0f, -1.0f, 0.0f};
    frame.at = {0.0f, 0.0f, -1.0f};
    frame.pos = {m_area[0] + hx, m_area[1] + hy, Height};
    frame.flags = RwMatrixFlagRotation;
    RwFrameTransform(RwCameraGetFrame(m_camera), &frame, RwCombineReplace);
    const RwV2d window{hx, hy};
    RwCameraSetViewWindow(m_camera, &window);
    RwCameraSetNearClipPlane(m_camera, NearPlane);
    // The camera hangs at Height looking down, so the far plane coincides with world z = 0 and
    // anything lower is clipped.
    RwCameraSetFarClipPlane(m_camera, Height);
}

// Returns true with the camera update and the effect both open, and the caller must then call
// EndGenerate. Each false return leaves neither open, so EndGenerate must not follow it.
bool CShadowMapPlanar::BeginGenerate(const CVisibleRegionGrid& visible) {
    QNRw::CEffect* effect = m_generateEffect.Get();
    QNRw::CEffectParamHandle texTrans;
    if (!m_camera || !effect || !texTrans.Resolve(effect, TexTransParameter))
        return false;
    // Without a light source the light points straight down, and the shear becomes the identity.
    const std::array<float, 3> light = m_light ? m_light() : std::array<float, 3>{0.0f, 0.0f, -1.0f};
    const D3DX9::D3DXMATRIX shear = Shear(light[0], light[1], light[2]);
    // A light in the plane of the map casts no shadow onto it.
    if (!std::isfinite(shear.m[3][0]) || !std::isfinite(shear.m[3][1]))
        return false;

    // The end cell is exclusive, so cells 3 to 7 give a width of 4. At least one cell is kept
    // because the area's sizes are divisors further down.
    const int32_t w = std::max(visible.GetEndCellX() - visible.GetMinCellX(), 1);
    const int32_t h = std::max(visible.GetEndCellY() - visible.GetMinCellY(), 1);
    m_area = {static_cast<float>(visible.GetMinCellX()) * CellSize,
              static_cast<float>(visible.GetMinCellY()) * CellSize, static_cast<float>(w) * CellSize,
              static_cast<float>(h) * CellSize};
    PlaceCamera();

    // The shear has to be in force while RwCameraBeginUpdate sets up the projection. It is removed
    // straight after, before the failure test, so that no other camera inherits it.
    RwD3D9SetProjectionPreMultiplier(&shear);
    // White means no shadow, so texels that no caster covers leave the ground unchanged.
    RwRGBA white{255, 255, 255, 0};
    RwCameraClear(m_camera, &white, RwCameraClearImage | RwCameraClearZ);
    const bool begun = RwCameraBeginUpdate(m_camera) != nullptr;
    RwD3D9SetProjectionPreMultiplier(nullptr);
    if (!begun)
        return false;

    D3D9::D3DMATRIX view{}, projection{};
    // Read back after the camera update has begun, because only then do the cached transforms
    // belong to the shadow camera.
    RwD3D9GetTransformCached(D3D9::D3DTS_VIEW, &view);
    RwD3D9GetTransformCached(D3D9::D3DTS_PROJECTION, &projection);
    m_matrices[0] = Multiply(view, projection);
    m_matrices[1] = Multiply(m_matrices[0], TextureBias());
    SetMatrix(effect, ViewProjectionParameter, m_matrices[0]);
    SetMatrix(effect, TransformParameter, m_matrices[1]);
    // Clears last frame's marks, so casters may be added to the coverage only after this point.
    m_coverage.Reset(m_matrices[1], m_side);

    // Maps world x and y over the visible area to 0..1. With an area starting at x = 64 and 128
    // wide, x = 96 becomes 96 / 128 - 64 / 128 = 0.25.
    D3DX9::D3DXMATRIX toArea = IdentityMatrix();
    toArea.m[0][0] = 1.0f / m_area[2];
    toArea.m[1][1] = 1.0f / m_area[3];
    toArea.m[3][0] = -m_area[0] / m_area[2];
    toArea.m[3][1] = -m_area[1] / m_area[3];
    SetMatrix(effect, TexTransParameter, toArea);

    if (!effect->Begin()) {
        // The camera update is already open here and has to be closed, as the caller will not call
        // EndGenerate after false.
        RwCameraEndUpdate(m_camera);
        return false;
    }
    return true;
}

void CShadowMapPlanar::EndGenerate() {
    if (m_camera)
        RwCameraEndUpdate(m_camera);
    if (QNRw::CEffect* effect = m_generateEffect.Get())
        effect->End();
}

bool CShadowMapPlanar::SetProjectionInputs(const QNRw::CEffect* effect) {
    if (!effect || !m_raster)
        return false;
    SetTexture(effect, TextureParameter, RasterTexture(m_raster));
    D3D9::D3DMATRIX view{};
    // The current view must be that of the camera drawing the scene, not the shadow camera. Its
    // inverse takes camera space back to world space, and m_matrices[1] goes on to the map's
    // texture co-ordinates.
    RwD3D9GetTransformCached(D3D9::D3DTS_VIEW, &view);
    SetMatrix(effect, CameraTransformParameter, Multiply(InverseView(view), m_matrices[1]));
    return true;
}

bool CShadowMapPlanar::BeginProjection() {
    QNRw::CEffect* effect = m_projectionEffect.Get();
    // The order counts: the usable test screens out null, the inputs are set before the pass
    // begins, and Begin runs last so that false means there is nothing to end.
    return Usable(effect) && SetProjectionInputs(effect) && effect->Begin();
}

void CShadowMapPlanar::EndProjection() {
    if (QNRw::CEffect* effect = m_projectionEffect.Get())
        effect->End();
}

}  // namespace ED
