#pragma once

#include "logic/interfaces/C2DVector.h"

#include <cstdint>

namespace GGL {

// What the script functions of rain, snow and lightning need of the
// behaviours' weather effects. The global weather effect is one effect at a
// time: starting one of another type replaces the running one, starting the
// running type keeps it alive; stopping makes its duration the time it has
// run. The behaviours' weather effects serve unless a test sets another.
// Nothing here throws.
class IWeatherEffectService {
public:
    virtual ~IWeatherEffectService() = default;
    virtual void StartGlobalWeatherEffect(uint32_t effectType) = 0;
    virtual void StopGlobalWeatherEffect() = 0;
    // Makes a lightning effect at the position and starts it.
    virtual void StartLightning(const EGL::C2DVector& position) = 0;
};

// Not owned; null puts the behaviours' weather effects back.
void SetWeatherEffectService(IWeatherEffectService* service);
IWeatherEffectService& GetWeatherEffectService();

}  // namespace GGL
