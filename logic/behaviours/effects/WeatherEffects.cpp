#include "logic/behaviours/effects/WeatherEffects.h"

#include "core/IDManager.h"
#include "core/Log.h"
#include "logic/behaviours/effects/EffectLightning.h"
#include "logic/behaviours/effects/EffectRain.h"
#include "logic/engine/Effect.h"
#include "logic/engine/GameLogic.h"
#include "logic/interfaces/EngineIDManagers.h"

#include <cmath>

namespace GGL {

namespace {

// The weather effect global: the id of the one rain or snow effect; 0 = none.
uint32_t s_weatherEffectId = 0;

CEffectRain* CurrentWeatherEffect() {
    // Only a precipitation effect counts: an id kept past its effect never names another effect.
    return dynamic_cast<CEffectRain*>(EGL::GetEffectByIDChecked(s_weatherEffectId));
}

}  // namespace

uint32_t GetWeatherEffectID() {
    return s_weatherEffectId;
}

void SetWeatherEffectID(uint32_t effectId) {
    s_weatherEffectId = effectId;
}

void StartWeatherEffect(int32_t effectType) {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    if (effectType <= 0 || !world)
        return;
    const uint32_t type = static_cast<uint32_t>(effectType);
    CEffectRain* current = CurrentWeatherEffect();
    if (current && current->GetType() == type) {
        if (current->GetDuration() >= 0)
            current->Restart(world->GetCurrentTurn());
        return;
    }
    delete current;
    s_weatherEffectId = 0;
    // Made as a precipitation effect whatever class the type names, so that it stays findable.
    auto* made = new CEffectRain();
    if (made->GetID() == 0) {
        delete made;
        return;
    }
    EGL::CGLEEffectCreator creator;
    creator.effectType = type;
    made->InitFromCreator(creator);
    s_weatherEffectId = made->GetID();
    const QN::IIDManager* names = EGL::GetIDTable(EGL::EIDTable::EffectTypes);
    const char* name = names ? names->GetNameByID(type) : nullptr;
    QN::Log("Weather effect %u (%s) starts at turn %u.\n", static_cast<unsigned>(s_weatherEffectId),
            name ? name : "?", static_cast<unsigned>(world->GetCurrentTurn()));
}

void EndWeatherEffect() {
    const EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    CEffectRain* current = world ? CurrentWeatherEffect() : nullptr;
    if (!current || current->GetDuration() >= 0)
        return;
    current->Stop(world->GetCurrentTurn());
    QN::Log("Weather effect %u ends at turn %u.\n", static_cast<unsigned>(current->GetID()),
            static_cast<unsigned>(world->GetCurrentTurn()));
}

uint32_t StartLightning(const EGL::C2DVector& position) {
    // A script's NaN would put every entity of the world in reach.
    if (!std::isfinite(position.x) || !std::isfinite(position.y))
        return 0;
    auto* lightning = new CEffectLightning();
    const uint32_t id = lightning->GetID();
    if (id == 0) {
        delete lightning;
        return 0;
    }
    EGL::CGLEEffectCreator creator;
    creator.effectType = lightning->GetType();
    creator.position = position;
    lightning->InitFromCreator(creator);
    QN::Log("Lightning %u strikes at %.0f, %.0f.\n", static_cast<unsigned>(id), static_cast<double>(position.x),
            static_cast<double>(position.y));
    return id;
}

}  // namespace GGL
