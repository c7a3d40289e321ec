/*
 * The part shared by shadow maps: a parallel camera in the display world, copies of the shadow
 * options and the switches in the effect system. A change of the shadow options leads to Rebuild,
 * which releases everything and creates it again through the virtual Create and Release, so a
 * derived map's resources follow along. The constructor only reads options and connects signals; a
 * derived class calls Rebuild once its own members are ready.
 */
#include "display/shadow/ShadowMap.h"

#include "display/GlobalsBase.h"
#include "display/RenderOptions.h"
#include "render/core/RwCamera.h"
#include "render/ext/DisplaySupport.h"
#include "render/ext/EffectOptions.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"
#include "render/world/sectors/RpWorld.h"

namespace ED {

CShadowMapBase::CShadowMapBase(CRenderOptions* options, RpWorld* world, const char* generateSwitch,
                               const char* useSwitch)
    : m_generateSwitch(generateSwitch), m_useSwitch(useSwitch), m_options(options), m_world(world) {
    // Rebuild is not called from this constructor: virtual calls made here would reach the base
    // Create and Release, not the derived ones.
    for (D3DX9::D3DXMATRIX& matrix : m_matrices)
        matrix = IdentityMatrix();
    ReadOptions();
    if (m_options)
        m_options->GetChangeSignal().Connect(this, &CShadowMapBase::OnOptionsChanged);
    m_engine = QNRw::GetEngine();
    if (m_engine) {
        // The slots are virtual, so a derived map's override runs when the device goes. The cast
        // fixes the pointer under which the connection is made, and the destructor must disconnect
        // with the same one.
        m_engine->deviceReleased.Connect(static_cast<IShadowMap*>(this), &IShadowMap::UnbindTexture);
        m_engine->deviceRestored.Connect(static_cast<IShadowMap*>(this), &IShadowMap::OnDeviceRestored);
    }
}

CShadowMapBase::~CShadowMapBase() {
    if (m_options)
        m_options->GetChangeSignal().DisconnectTarget(this);
    // The stored engine is touched only if it is still the current one; an engine that has been
    // replaced or shut down may leave this pointer dangling.
    if (m_engine && QNRw::GetEngine() == m_engine) {
        m_engine->deviceReleased.DisconnectTarget(static_cast<IShadowMap*>(this));
        m_engine->deviceRestored.DisconnectTarget(static_cast<IShadowMap*>(this));
    }
    // The derived part is already gone, so this names the base version. After a derived Release it
    // finds no camera and returns.
    CShadowMapBase::Release();
}

void CShadowMapBase::ReadOptions() {
    m_shadowMapSize = m_options ? m_options->Get(CRenderOptions::ShadowMapSize) : 0;
    m_shadows = m_options ? m_options->Get(CRenderOptions::Shadows) : 0;
}

void CShadowMapBase::OnOptionsChanged() {
    // The old values are kept for comparison because the signal also fires for other options,
    // which must not cost a rebuild.
    const int32_t size = m_shadowMapSize, shadows = m_shadows;
    ReadOptions();
    if (size != m_shadowMapSize || shadows != m_shadows)
        Rebuild();
}

// Releasing first matters because Create overwrites the camera pointer and would leak an existing
// one. If Create fails halfway, the second Release drops what it had made.
void CShadowMapBase::Rebuild() {
    Release();
    if (m_shadows == 0 || m_shadowMapSize == 0)
        return;
    if (Create())
        SetSwitch(m_generateSwitch, 1);
    else
        Release();
}

void CShadowMapBase::SetSwitch(const char* name, int32_t mode) {
    QNRw::IEngine* engine = QNRw::GetEngine();
    // Without an engine, effects or options the switch is silently left alone, so this can also
    // run during shutdown.
    if (engine && engine->effects && engine->effects->GetOptions())
        engine->effects->GetOptions()->ModifyOption(name, mode);
}

void CShadowMapBase::SetUseShadow(bool use) {
    SetSwitch(m_useSwitch, use ? 1 : 0);
}

bool CShadowMapBase::Create() {
    m_camera = QNRw::CreateCameraWithFrame();
    if (!m_camera)
        return false;
    RwCameraSetProjection(m_camera, RwCameraParallel);
    if (m_world)
        RpWorldAddCamera(m_world, m_camera);
    return true;
}

void CShadowMapBase::Release() {
    if (!m_camera)
        return;
    // The rasters are not owned by the camera here, and a derived Release may have destroyed them
    // already, so the pointers are cleared before the camera is used further.
    m_camera->frameBuffer = nullptr;
    m_camera->zBuffer = nullptr;
    if (m_world && RwCameraGetWorld(m_camera) == m_world)
        RpWorldRemoveCamera(m_world, m_camera);
    QNRw::DestroyCameraWithFrame(m_camera);
    m_camera = nullptr;
}

D3DX9::D3DXMATRIX IdentityMatrix() {
    D3DX9::D3DXMATRIX identity{};
    for (int32_t i = 0; i < 4; ++i)
        identity.m[i][i] = 1.0f;
    return identity;
}

bool DbgShadowMapGetLightBBox(std::array<float, 6>& corners) {
    const CGlobalsBaseEx* globals = GetDisplayGlobals();
    if (!globals || !globals->shadowMap)
        return false;
    // Copied out lower corner first, then upper, so the caller keeps no reference into the map.
    const RwBBox& box = globals->shadowMap->GetLightBoundingBox();
    corners = {box.inf.x, box.inf.y, box.inf.z, box.sup.x, box.sup.y, box.sup.z};
    return true;
}

}  // namespace ED
