#pragma once

#include "display/effects/Effect.h"
#include "display/weather/WeatherView.h"
#include "render/core/RwImmediate3D.h"

#include <cstdint>
#include <vector>

namespace GD {

class CDisplayEffectRainProps;

// Falling rain in a cylinder that follows the camera, drawn as one line per
// drop (tail colour at the top, head colour at the bottom); made by the
// global rain effect. Every update: the centre follows the camera and the
// drops move against its shift (less whole radii); the first update only
// keeps the time; until the effect's end new drops are spawned up to
// trunc(seconds since the start x rate); the drops fall with the frame's
// step (not capped), wrap round the cylinder's height, and after the end
// run out at its bottom. The arrays are made once at Init. Random numbers
// come from the weather's 15-bit generator.
class CDisplayEffectRain final : public ED::IEffect {
public:
    static constexpr uint32_t ClassId = 0x8D16CD43;
    // Two 16-bit indices per drop.
    static constexpr int32_t MaxDrops = 32767;

    struct SDrop {
        float dx = 0.0f, dy = 0.0f, dz = -1.0f;  // direction
        float speed = 0.0f;                      // world units per second
        float length = 0.0f;
    };

    CDisplayEffectRain();
    ~CDisplayEffectRain() override = default;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void Init(EGL::IEffectDisplay* logic, const ED::CEffectProps& props) override;
    void Update(int32_t turn, float time) override;
    void Render(float time) override;

    void SetViewSource(WeatherViewSource source) { m_view = std::move(source); }

    int32_t GetCount() const { return m_count; }
    const std::vector<SDrop>& GetDrops() const { return m_drops; }
    // Two per drop: the tail (top) and the head.
    const std::vector<RwIm3DVertex>& GetVertices() const { return m_vertices; }
    const std::vector<uint16_t>& GetIndices() const { return m_indices; }
    const RwV3d& GetCentre() const { return m_centre; }
    float GetLastTime() const { return m_lastTime; }

private:
    void Spawn(int32_t drop);
    void SetHead(int32_t drop);
    void Remove(int32_t drop);

    EGL::IEffectDisplay* m_source = nullptr;
    const CDisplayEffectRainProps* m_props = nullptr;
    WeatherViewSource m_view;
    RwV3d m_centre{0.0f, 0.0f, 0.0f};
    RwV3d m_camera{0.0f, 0.0f, 0.0f};
    float m_lastTime = 0.0f;
    std::vector<RwIm3DVertex> m_vertices;
    std::vector<uint16_t> m_indices;
    std::vector<SDrop> m_drops;
    int32_t m_count = 0;
    int32_t m_maxDrops = 0;
};

}  // namespace GD
