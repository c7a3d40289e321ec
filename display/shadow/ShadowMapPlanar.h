#pragma once

#include "display/shadow/ShadowCoverage.h"
#include "display/shadow/ShadowMap.h"
#include "render/ext/ResourceManager.h"

#include <array>
#include <functional>

namespace QNRw {
class CEffect;
}

namespace ED {

// The planar shadow map: an orthographic camera looks down on the visible
// cells, sheared along the main light so that the casters are drawn where
// their shadows fall on the plane z = 0, into a square render-target texture
// of 256 << size texels (R3G3B2, else R5G6B5). "ShadowMapPlanarGenerate"
// draws the casters, "LandscapeShadowPlanar" projects the texture onto the
// terrain. Made only with the vertex-shader pipeline.
class CShadowMapPlanar final : public CShadowMapBase {
public:
    static constexpr float CellSize = 100.0f;
    static constexpr float Height = 8193.0f;

    // Answers the main light's direction (towards where it shines).
    using LightSource = std::function<std::array<float, 3>()>;

    // Performs the first rebuild. Without a light source the light shines straight down.
    CShadowMapPlanar(CRenderOptions* options, RpWorld* world, LightSource light = {});
    ~CShadowMapPlanar() override;

    void Destroy() override { delete this; }
    bool BeginGenerate(const CVisibleRegionGrid& visible) override;
    void EndGenerate() override;
    bool BeginProjection() override;
    void EndProjection() override;
    bool SetProjectionInputs(const QNRw::CEffect* effect) override;
    bool Create() override;
    void Release() override;
    void UnbindTexture() override;
    CShadowCoverage* GetCoverage() override { return &m_coverage; }

    // The shear along a light direction (row vectors): x - z lx / lz,
    // y - z ly / lz, taken from the camera's height.
    static D3DX9::D3DXMATRIX Shear(float lx, float ly, float lz);

    // The area of the last BeginGenerate in world units: x0, y0, width, depth.
    const std::array<float, 4>& GetArea() const { return m_area; }
    uint32_t GetTextureSide() const { return m_side; }

private:
    void UpdateValid();
    void PlaceCamera();

    LightSource m_light;
    QN::TResourcePtr<QNRw::CEffect*> m_generateEffect;
    QN::TResourcePtr<QNRw::CEffect*> m_projectionEffect;
    std::array<float, 4> m_area{};
    uint32_t m_side = 0;
    CShadowCoverage m_coverage;
};

}  // namespace ED
