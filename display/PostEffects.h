#pragma once

#include "display/fog/LandscapeFogOfWar.h"
#include "render/ext/Effect.h"
#include "render/ext/ResourceManager.h"

#include <cstdint>

struct RwCamera;
struct RwRaster;

namespace D3D9 {
class IDirect3DBaseTexture9;
}

namespace ED {

// Screen-space effects from one raster through a second into a third.
class IPostEffects {
public:
    virtual ~IPostEffects() = default;
    virtual void Release() = 0;
    virtual void Apply(RwRaster* source, RwRaster* intermediate, RwRaster* destination) = 0;
};

// The two-pass effect "TwoPassBlur": pass 0 draws the source (the effect's
// first texture) into the intermediate raster, pass 1 the intermediate (its
// second texture) into the destination, each as one screen quad through a
// parallel camera of its own. "g_TexelSize" gets the source's texel size.
// Nothing is drawn without the effect or when it cannot begin. Made only
// with the vertex-shader pipeline; the fog of war runs its texture through it.
class CPostEffects final : public IPostEffects, public IFogOfWarPostEffect {
public:
    static constexpr float NearClip = 0.00012207031f;
    static constexpr float FarClip = 1.0001221f;
    static constexpr float QuadDepth = 0.5f;

    // Loads the effect through the engine's effect system (none without one).
    CPostEffects();
    ~CPostEffects() override;
    CPostEffects(const CPostEffects&) = delete;
    CPostEffects& operator=(const CPostEffects&) = delete;

    void Release() override { delete this; }
    void Apply(RwRaster* source, RwRaster* intermediate, RwRaster* destination) override;
    // Runs the upload texture through the effect. `camera`, the camera being
    // drawn (may be null), ends its update meanwhile and begins it again.
    void ProcessFogOfWar(D3D9::IDirect3DTexture9* upload, RwRaster* target0, RwRaster* target1,
                         RwCamera* camera) override;

    RwCamera* GetCamera() const { return m_camera; }

private:
    // The source as a device texture of the given size.
    void ApplyTexture(D3D9::IDirect3DBaseTexture9* source, uint32_t width, uint32_t height,
                      RwRaster* intermediate, RwRaster* destination);
    // One pass's quad into `target`; false when the camera's update did not begin.
    bool DrawInto(RwRaster* target);

    RwCamera* m_camera = nullptr;
    QN::TResourcePtr<QNRw::CEffect*> m_effect;
    QNRw::CEffectParamHandle m_texelSize;
};

}  // namespace ED
