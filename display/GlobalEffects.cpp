#include "display/GlobalEffects.h"

#include "core/Log.h"

namespace GD {

void CGlobalEffect::Update(int32_t, float, double) {}

void CGlobalEffect::Render(float) {}

bool CGlobalEffect::Accepts(int32_t gfxSet) const {
    if (gfxSet < 0)
        return false;
    if (gfxSet > MaxGfxSet) {
        QN::Log("%s: gfx set %d is above %d; its status is not kept\n", m_name.c_str(), gfxSet, MaxGfxSet);
        return false;
    }
    return true;
}

void CGlobalEffect::SetStatus(int32_t gfxSet, const SGfxSetEffectStatus& status) {
    if (!Accepts(gfxSet))
        return;
    if (m_status.size() <= static_cast<size_t>(gfxSet))
        m_status.resize(gfxSet + 1);
    m_status[gfxSet] = status;
}

void CGlobalEffect::CloneStatus(int32_t to, int32_t from) {
    if (from < 0)
        return;
    SetStatus(to, GetStatus(from));
}

SGfxSetEffectStatus CGlobalEffect::GetStatus(int32_t gfxSet) const {
    if (m_status.empty())
        return {};
    if (gfxSet < 0 || static_cast<size_t>(gfxSet) >= m_status.size())
        return m_status[0];
    return m_status[gfxSet];
}

CGlobalEffects::CGlobalEffects(QN::TSignal<bool>* resetSignal) : m_resetSignal(resetSignal) {
    m_rain = std::make_unique<CGlobalEffect>("FXRain");
    m_snow = std::make_unique<CGlobalEffect>("FXSnow");
    if (m_resetSignal)
        m_resetSignal->Connect(this, &CGlobalEffects::Recreate);
}

CGlobalEffects::~CGlobalEffects() {
    if (m_resetSignal)
        m_resetSignal->DisconnectTarget(this);
}

void CGlobalEffects::Update(int32_t turn, float gameTime, double realTime) {
    if (m_rain)
        m_rain->Update(turn, gameTime, realTime);
    if (m_snow)
        m_snow->Update(turn, gameTime, realTime);
}

void CGlobalEffects::Render(float time) {
    if (m_rain)
        m_rain->Render(time);
    if (m_snow)
        m_snow->Render(time);
}

void CGlobalEffects::Recreate(bool) {
    m_rain.reset();
    m_snow.reset();
    m_rain = std::make_unique<CGlobalEffect>("FXRain");
    m_snow = std::make_unique<CGlobalEffect>("FXSnow");
}

}  // namespace GD
