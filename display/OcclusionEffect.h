#pragma once

#include "render/ext/ResourceManager.h"

namespace QNRw {
class CEffect;
class IEngine;
}

namespace ED {

// Draws, once a frame over the whole screen, the viewing player's units
// where buildings hide them, from the stencil marks the render queues leave.
class IOcclusionEffect {
public:
    virtual ~IOcclusionEffect() = default;
    virtual void Release() { delete this; }
    virtual void Render() = 0;
};

// The effect "OcclusionEffect" with "g_OcclusionColor" set to the viewing
// player's colour (render settings and player colours of the display
// globals), drawn as one screen quad from (-1, -1) to (1, 1) at depth 0.5.
// Without the effect, or when it cannot begin, nothing is drawn.
class COcclusionEffect final : public IOcclusionEffect {
public:
    explicit COcclusionEffect(QNRw::IEngine* engine);
    ~COcclusionEffect() override;
    COcclusionEffect(const COcclusionEffect&) = delete;
    COcclusionEffect& operator=(const COcclusionEffect&) = delete;

    void Render() override;

private:
    QN::TResourcePtr<QNRw::CEffect*> m_effect;
};

// What the fixed-function pipeline has in its place: nothing is drawn.
class COcclusionEffectNop final : public IOcclusionEffect {
public:
    void Render() override {}
};

// The do-nothing effect without an engine or with the fixed-function pipeline, else the real one.
IOcclusionEffect* CreateOcclusionEffect(QNRw::IEngine* engine);

}  // namespace ED
