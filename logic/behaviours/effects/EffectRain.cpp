/*
 * Manages the run time of the weather effect: Stop turns an endless duration into the turns run so
 * far, and Restart makes it endless again.
 */
#include "logic/behaviours/effects/EffectRain.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "logic/engine/EffectProps.h"
#include "logic/behaviours/effects/WeatherEffects.h"
#include "logic/engine/GameLogic.h"

#include <cstdint>

namespace GGL {

namespace {
const QN::CPropsRegistration s_effectRainProps(CEffectRain::ClassId, EGL::CGLEEffectProps::ClassId);
}  // namespace

CEffectRain::CEffectRain() {
    m_slot.SetStartTurn(GetStartTurn());
}

CEffectRain::~CEffectRain() {
    // Clears the global only while it still names this effect, so that deleting an old one cannot
    // forget its successor.
    if (GetID() != 0 && GetWeatherEffectID() == GetID())
        SetWeatherEffectID(0);
}

void CEffectRain::OnLoaded() {
    m_slot.SetStartTurn(GetStartTurn());
    SetWeatherEffectID(GetID());
}

void CEffectRain::Restart(uint32_t turn) {
    SetStartTurn(turn);
    SetDuration(-1);
    m_slot.SetStartTurn(turn);
}

void CEffectRain::Stop(uint32_t turn) {
    if (GetDuration() >= 0)
        return;
    // Started at turn 100 and stopped at 250, it gets duration 150. A negative result becomes 0,
    // since below 0 means endless.
    const int64_t ran = static_cast<int64_t>(turn) - GetStartTurn();
    SetDuration(static_cast<int32_t>(ran < 0 ? 0 : (ran > INT32_MAX ? INT32_MAX : ran)));
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CEffectRain);
