#pragma once

#include "platform/devices/d3dx9/D3DX9.h"
#include "render/core/RwBBox.h"

#include <array>
#include <cstdint>

struct RpWorld;
struct RwCamera;
struct RwRaster;

namespace QNRw {
class CEffect;
class IEngine;
}

namespace ED {

class CRenderOptions;
class CShadowCoverage;
class CVisibleRegionGrid;

// The display's shadow of the objects in view: the display logic renders the
// casters through BeginGenerate and EndGenerate, and the landscape's shadow
// pass projects the result through BeginProjection and EndProjection.
class IShadowMap {
public:
    virtual ~IShadowMap() = default;
    // Destroys the object.
    virtual void Destroy() = 0;
    // True when the caller may now render the shadow casters.
    virtual bool BeginGenerate(const CVisibleRegionGrid& visible) = 0;
    virtual void EndGenerate() = 0;
    virtual bool BeginProjection() { return false; }
    virtual void EndProjection() {}
    // Hands `effect` this frame's texture and its transform from camera
    // space ("g_TexShadowMap", "g_ShadowMapCameraTransform"), for another
    // pass that projects the map; false when there is none.
    virtual bool SetProjectionInputs(const QNRw::CEffect* /*effect*/) { return false; }
    // Tells the effects whether this frame's shadow texture may be used.
    virtual void SetUseShadow(bool use) = 0;
    // True while the map has everything it needs to generate (camera, texture, effects).
    virtual bool IsValid() const = 0;
    virtual const RwBBox& GetLightBoundingBox() const = 0;
    // Makes the camera (and the derived map's texture); false when it lacks something.
    virtual bool Create() = 0;
    // Drops everything Create made.
    virtual void Release() = 0;
    virtual void OnDeviceRestored() {}
    virtual void UnbindTexture() {}
    // Where this frame's casters fall on the map; null when the map does not say.
    virtual CShadowCoverage* GetCoverage() { return nullptr; }
};

// What every shadow map keeps: its camera in the display world, its rasters,
// the two effect-system switches it drives and copies of the render options'
// shadow values. Listens to the options' change signal and rebuilds when the
// shadow map size or the shadows value changed.
class CShadowMapBase : public IShadowMap {
public:
    // The world and the options may be null; the switch names are kept, not copied.
    CShadowMapBase(CRenderOptions* options, RpWorld* world, const char* generateSwitch, const char* useSwitch);
    ~CShadowMapBase() override;
    CShadowMapBase(const CShadowMapBase&) = delete;
    CShadowMapBase& operator=(const CShadowMapBase&) = delete;

    void SetUseShadow(bool use) override;
    const RwBBox& GetLightBoundingBox() const override { return m_lightBox; }
    // Makes the parallel camera with its own frame and adds it to the world.
    bool Create() override;
    // Detaches the rasters from the camera, takes it out of the world and destroys it.
    void Release() override;

    bool IsValid() const override { return m_valid; }
    RwCamera* GetCamera() const { return m_camera; }
    RwRaster* GetRaster() const { return m_raster; }
    int32_t GetShadowMapSize() const { return m_shadowMapSize; }
    int32_t GetShadows() const { return m_shadows; }
    const D3DX9::D3DXMATRIX& GetMatrix(uint32_t index) const { return m_matrices[index]; }

protected:
    // Release, then Create when shadows and size are both on (the generate
    // switch goes on), or Release again when that fails.
    void Rebuild();
    // Switches an effect-system switch on (mode > 0) or off (0).
    static void SetSwitch(const char* name, int32_t mode);

    RwRaster* m_raster = nullptr;
    RwRaster* m_secondRaster = nullptr;  // unused by the planar map
    bool m_valid = false;
    RwCamera* m_camera = nullptr;
    D3DX9::D3DXMATRIX m_matrices[2];
    RwBBox m_lightBox{};
    const char* m_generateSwitch;
    const char* m_useSwitch;

private:
    void OnOptionsChanged();
    void ReadOptions();

    CRenderOptions* m_options;
    RpWorld* m_world;
    QNRw::IEngine* m_engine = nullptr;
    int32_t m_shadowMapSize = 0;
    int32_t m_shadows = 0;
};

// The 4 x 4 identity.
D3DX9::D3DXMATRIX IdentityMatrix();

// "Display.DbgShadowMapGetLightBBox": the light box's lower corner (x, y, z)
// and then its upper corner; false while the display or its shadow map is missing.
bool DbgShadowMapGetLightBBox(std::array<float, 6>& corners);

}  // namespace ED
