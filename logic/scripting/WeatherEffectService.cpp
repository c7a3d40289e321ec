#include "logic/scripting/WeatherEffectService.h"

#include "core/Log.h"

namespace GGL {

namespace {

class CNullWeatherEffectService final : public IWeatherEffectService {
public:
    void StartGlobalWeatherEffect(uint32_t /*effectType*/) override { Missing(); }
    void StopGlobalWeatherEffect() override { Missing(); }
    void StartLightning(const EGL::C2DVector& /*position*/) override { Missing(); }

private:
    void Missing() {
        if (m_told)
            return;
        m_told = true;
        QN::Log("Weather effects: the behaviours' service is not there yet.\n");
    }

    bool m_told = false;
};

CNullWeatherEffectService s_null;
IWeatherEffectService* s_service = nullptr;

}  // namespace

void SetWeatherEffectService(IWeatherEffectService* service) {
    s_service = service;
}

IWeatherEffectService& GetWeatherEffectService() {
    return s_service ? *s_service : s_null;
}

}  // namespace GGL
