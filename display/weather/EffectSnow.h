#pragma once

#include "display/effects/Effect.h"
#include "display/weather/SnowWind.h"
#include "display/weather/WeatherTextures.h"
#include "display/weather/WeatherView.h"

#include <cstdint>
#include <memory>
#include <vector>

struct RpAtomic;

namespace GD {

class CEffectSnowProps;

// Falling snow in a cylinder that follows the camera, blown by a wind
// field; made by the global snow effect. Every update, in order: the
// centre moves to half a radius ahead of the camera (a jump of a radius or
// more carries no flake along); the first update only keeps the time; the
// flake count follows the effect's start and duration, changing by at most
// trunc(rate x dt) + 1 per update; the wind is solved every
// "FlowSimulationDeltaTime" seconds (not once the snow has ended and its
// last flake is gone); the flakes fall and drift (dt at most 1 s), a flake below the cylinder starts again at its top, one leaving the
// side comes back on the other. The flakes are drawn from one particle tank
// updated in place. Random numbers come from the effect's own generator,
// seed 0 at start, so two snows shown alike fall alike.
class CEffectSnow final : public ED::IEffect {
public:
    static constexpr uint32_t ClassId = 0xE6F4B223;
    // Flake count limit whatever the props say.
    static constexpr int32_t MaxFlakes = 65536;

    struct SFlake {
        float x = 0.0f, y = 0.0f, z = 0.0f;  // relative to the centre
        float zSpeed = 0.0f;
        bool operator==(const SFlake&) const = default;
    };

    CEffectSnow();
    ~CEffectSnow() override;
    CEffectSnow(const CEffectSnow&) = delete;
    CEffectSnow& operator=(const CEffectSnow&) = delete;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // Props of another class leave the effect without props: it does nothing.
    void Init(EGL::IEffectDisplay* logic, const ED::CEffectProps& props) override;
    void Update(int32_t turn, float time) override;
    void Render(float time) override;

    // Where the camera is read from (the display camera until set).
    void SetViewSource(WeatherViewSource source) { m_view = std::move(source); }

    const std::vector<SFlake>& GetFlakes() const { return m_flakes; }
    const RwV3d& GetCentre() const { return m_centre; }
    const CSnowWind* GetWind() const { return m_wind.get(); }
    RpAtomic* GetTank() const { return m_tank; }
    uint32_t GetSeed() const { return m_seed; }
    float GetLastTime() const { return m_lastTime; }

private:
    float Random(float a, float b);
    int32_t RandomCell();
    void Spawn(SFlake& flake);
    void CreateTank();
    struct STiming {
        uint32_t startTurn = 0;
        int32_t duration = -1;
    };
    STiming ReadTiming() const;
    // The effect's duration has passed (or it is off): no flake is born any more.
    bool HasEnded(float time) const;
    int32_t TargetCount(float time) const;
    void ResizeFlakes(int32_t target, float dt);
    void StepWind(float dt);
    void MoveFlakes(float dt, float shiftX, float shiftY, float nx, float ny);
    void WriteTank();

    EGL::IEffectDisplay* m_source = nullptr;
    const CEffectSnowProps* m_props = nullptr;
    WeatherViewSource m_view;
    RwV3d m_centre{0.0f, 0.0f, 0.0f};
    float m_lastTime = 0.0f;
    RpAtomic* m_tank = nullptr;
    std::vector<SFlake> m_flakes;
    std::unique_ptr<CSnowWind> m_wind;
    int32_t m_forceColumn = 0;
    int32_t m_forceRow = 0;
    float m_forceDuration = 0.0f;
    float m_forceTimeLeft = 0.0f;
    float m_forceX = 0.0f;
    float m_forceY = 0.0f;
    float m_flowTime = 0.0f;
    uint32_t m_seed = 0;
    int32_t m_maxFlakes = 0;
    CWeatherTextures m_textures;
};

}  // namespace GD
