// One frame of falling snow with 10,000 flakes and a wind step every frame
// (target: at most 2 ms): the flakes fall and drift through the wind field,
// the field is solved once. The particle tank is not filled without an engine.
#include "display/effects/DisplayOnlyEffect.h"
#include "display/props/WeatherEffectProps.h"
#include "display/weather/EffectSnow.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t Flakes = 10000;
constexpr float Frame = 0.02f;

void BM_SnowFrameWithWindStep(benchmark::State& state) {
    GD::CEffectSnowProps props;
    props.maxParticles = Flakes;
    props.newParticlesPerSecond = 1000000;
    props.flowDeltaTime = Frame / 2.0f;  // every frame solves the wind
    ED::CEffectDisplay source(1);
    source.SetTime(1, -1);
    GD::CEffectSnow snow;
    snow.SetViewSource([](GD::SWeatherView& view) {
        view.position = {5000.0f, 5000.0f, 1500.0f};
        view.at = {0.0f, 0.7f, -0.7f};
        return true;
    });
    snow.Init(&source, props);
    float time = 1.0f;
    int32_t turn = 10;
    // Up to the full count before timing.
    while (snow.GetFlakes().size() < static_cast<size_t>(Flakes)) {
        time += Frame;
        snow.Update(turn++, time);
    }
    for (auto _ : state) {
        time += Frame;
        snow.Update(turn++, time);
        benchmark::DoNotOptimize(snow.GetFlakes().data());
    }
    state.SetItemsProcessed(state.iterations() * Flakes);
}
BENCHMARK(BM_SnowFrameWithWindStep)->Unit(benchmark::kMillisecond);

}  // namespace
