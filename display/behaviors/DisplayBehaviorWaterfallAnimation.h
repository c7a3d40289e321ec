#pragma once

#include "display/EntityBehavior.h"
#include "display/props/DisplayBehaviorProps.h"

struct RpMaterial;

namespace ED {

// Scrolls the three texture layers of a waterfall down, each by its own
// period: at a phase p of period P the layer's texture is moved by
// (0, 1 - p / P). A layer whose period is not above 0 stands still, and so
// does one without a texture matrix. The layers are the waterfall entity's,
// else the first three materials of the model that carry a UV transform (a
// UV-animated one gets its matrix from its texture animation).
class CDisplayBehaviorWaterfallAnimation final : public IDisplayBehavior {
public:
    static constexpr uint32_t ClassId = 0x29B4B323;
    static constexpr int LayerCount = CWaterfallAnimationBehaviorProps::LayerCount;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void Init(CEntity& entity, const CBehaviorProps& props) override;
    void UpdateFrame(int32_t, float time) override { Advance(time); }
    void UpdateTurn(int32_t, float time) override { Advance(time); }
    void Resync(int32_t, float time) override { Advance(time); }

    // The layer's offset f (phase / period); 0 for a layer that stands still.
    float GetOffset(int k) const { return k >= 0 && k < LayerCount ? m_offset[k] : 0.0f; }
    RpMaterial* GetLayer(int k) const { return k >= 0 && k < LayerCount ? m_layers[k] : nullptr; }

private:
    void Advance(float time);

    float m_period[LayerCount] = {};
    float m_phase[LayerCount] = {};
    float m_offset[LayerCount] = {};
    RpMaterial* m_layers[LayerCount] = {};
    float m_lastTime = 0.0f;
};

// Sets the material's base texture transform to a move by (0, 1 - f, 0); false
// when the material has no texture transform.
bool SetLayerOffset(RpMaterial* material, float f);

}  // namespace ED
