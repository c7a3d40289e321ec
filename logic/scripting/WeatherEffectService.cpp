/*
 * Passes the scripts' weather calls on to a replaceable service, with the behaviours' own effects
 * as the fallback while none is set.
 */
#include "logic/scripting/WeatherEffectService.h"

#include "logic/behaviours/effects/WeatherEffects.h"

#include <cstdint>

namespace GGL {

namespace {

// The behaviours' weather effects.
class CWeatherEffects final : public IWeatherEffectService {
public:
    void StartGlobalWeatherEffect(uint32_t effectType) override {
        // A type above INT32_MAX would turn negative in the cast, so it is dropped and the running
        // effect stays as it is.
        if (effectType <= INT32_MAX)
            StartWeatherEffect(static_cast<int32_t>(effectType));
    }
    void StopGlobalWeatherEffect() override { EndWeatherEffect(); }
    void StartLightning(const EGL::C2DVector& position) override { GGL::StartLightning(position); }
};

CWeatherEffects s_weatherEffects;
IWeatherEffectService* s_service = nullptr;

}  // namespace

void SetWeatherEffectService(IWeatherEffectService* service) {
    s_service = service;
}

IWeatherEffectService& GetWeatherEffectService() {
    return s_service ? *s_service : s_weatherEffects;
}

}  // namespace GGL
