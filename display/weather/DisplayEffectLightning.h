#pragma once

#include "display/effects/Effect.h"
#include "display/weather/LightningBolt.h"
#include "display/weather/WeatherTextures.h"
#include "display/weather/WeatherView.h"
#include "render/core/RwImmediate3D.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace GD {

class ILightningLight;

// A lightning strike where the logic's effect stands: a bolt of textured
// quads (LightningBolt.h) standing on the ground, facing the camera, that
// flickers with the scene's directional light for as long as the logic
// effect lives. The brightness b = sin((T - S x 0.1) x 7.5 pi + pi / 3) x
// 0.5 + 0.5, kept within 0.1..1 (T the game time, S the start turn), is
// the directional light's colour and every vertex's. The light's colours
// are saved at the start; when the strike ends the light takes its own
// current colours again, so strikes that overlap leave the gfx set's light.
class CDisplayEffectLightning final : public ED::IEffect {
public:
    static constexpr uint32_t ClassId = 0x72C52353;

    CDisplayEffectLightning();
    ~CDisplayEffectLightning() override;
    CDisplayEffectLightning(const CDisplayEffectLightning&) = delete;
    CDisplayEffectLightning& operator=(const CDisplayEffectLightning&) = delete;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void Init(EGL::IEffectDisplay* logic, const ED::CEffectProps& props) override;
    void Update(int32_t turn, float time) override;
    void Render(float time) override;

    // Set before Init; the display camera and the display's light until then (the light not owned).
    void SetViewSource(WeatherViewSource source) { m_view = std::move(source); }
    void SetLight(ILightningLight* light) { m_light = light; }
    // The pieces' sizes, for a strike made without textures (tests); replaces the textures' sizes.
    void SetPieces(std::vector<CLightningBolt::SPiece> pieces) { m_pieces = std::move(pieces); m_ownPieces = true; }

    uint32_t GetQuadCount() const { return static_cast<uint32_t>(m_bolt.GetQuads().size()); }
    const std::vector<RwIm3DVertex>& GetVertices() const { return m_vertices; }
    const float* GetSavedAmbient() const { return m_savedAmbient; }
    const float* GetSavedDirectional() const { return m_savedDirectional; }
    static float Brightness(float time, uint32_t startTurn);

private:
    void BuildVertices(const RwV3d& origin, const RwV3d& across);

    EGL::IEffectDisplay* m_source = nullptr;
    const ED::CEffectProps* m_props = nullptr;
    WeatherViewSource m_view;
    std::unique_ptr<ILightningLight> m_heldLight;
    ILightningLight* m_light = nullptr;
    CWeatherTextures m_textures;
    std::vector<CLightningBolt::SPiece> m_pieces;
    bool m_ownPieces = false;
    CLightningBolt m_bolt;
    std::vector<RwIm3DVertex> m_vertices;
    std::vector<uint16_t> m_indices;
    uint32_t m_startTurn = 0;
    float m_savedAmbient[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_savedDirectional[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_saved = false;
};

}  // namespace GD
