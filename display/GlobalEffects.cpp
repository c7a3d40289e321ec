/*
 * Schedules and runs the rain and the snow from their per-gfx-set entries. A transition signal
 * turns the old and new sets' entries into a start turn and duration on the effect's source.
 * Update builds the display effect from that source once the start turn is 1 or more, then
 * advances it, and Render passes the time on to it. A reset signal replaces both effects, so their
 * entries have to be written again afterwards.
 */
#include "display/GlobalEffects.h"

#include "core/ClassFactory.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "display/GlobalsBase.h"
#include "display/RenderSettings.h"
#include "display/effects/DisplayOnlyEffect.h"
#include "display/effects/VisibleEffectManager.h"
#include "logic/interfaces/DisplayTables.h"

#include <algorithm>
#include <cmath>

namespace GD {

namespace {

constexpr int32_t NoEnd = -1;

// trunc(x) as a turn, kept within the turns an int holds.
int32_t Turn(double x) {
    // Converting a double outside the int range is undefined, so the clamp has to come before the
    // cast: 5.0e9 becomes 2000000000.
    return static_cast<int32_t>(std::clamp(std::trunc(x), -2.0e9, 2.0e9));
}

}  // namespace

// A snapshot of bare pointers: an effect keeps what it found when it was made, so the display
// globals have to exist before it and their render settings have to outlive it.
SGlobalEffectSources GlobalEffectSourcesFromGlobals() {
    SGlobalEffectSources sources;
    if (const ED::CGlobalsBaseEx* globals = ED::GetDisplayGlobals()) {
        sources.types = static_cast<const GGlue::CEffectsDisplayTable*>(globals->effectTypesView);
        sources.settings = globals->renderSettings;
        sources.context = ED::EffectContextFromGlobals();
    }
    return sources;
}

CGlobalEffect::CGlobalEffect(const char* name) : CGlobalEffect(name, GlobalEffectSourcesFromGlobals()) {}

CGlobalEffect::CGlobalEffect(const char* name, const SGlobalEffectSources& sources)
    : m_name(name), m_sources(sources) {
    // Without a table or its id manager the type is 0, which MakeEffect takes as nothing to make.
    const uint32_t type = m_sources.types && m_sources.types->ids ? m_sources.types->ids->GetIDByName(name) : 0;
    m_source = std::make_unique<ED::CEffectDisplay>(type);
    if (m_sources.settings)
        m_sources.settings->GetTransitionSignal().Connect(this, &CGlobalEffect::OnTransition);
}

CGlobalEffect::~CGlobalEffect() {
    // Disconnects first, so no transition reaches an object that is being destroyed.
    if (m_sources.settings)
        m_sources.settings->GetTransitionSignal().DisconnectTarget(this);
    // The display effect was initialised with a pointer to m_source, so it goes while the source
    // is still there.
    m_effect.reset();
}

uint32_t CGlobalEffect::GetTypeId() const {
    return m_source->GetDisplayEffectType();
}

void CGlobalEffect::OnTransition(const ED::CGfxSetTransitionStatus& transition) {
    // A set without an entry of its own reads entry 0, so entry 0 decides for sets no script has
    // written.
    const SGfxSetEffectStatus next = GetStatus(transition.newSet);
    const SGfxSetEffectStatus old = GetStatus(transition.oldSet);
    const bool on = next.values[2] > 0.0f, wasOn = old.values[2] > 0.0f;
    const double duration = transition.duration;
    const double start = transition.startTurn;
    // With D = 100 and S = 50, a blend begin of 0.25 starts the effect at turn 75. On the way out
    // a blend end of 0.5 gives turn 100, hence start 1 and duration 99. The lower bound of 1
    // matters because MakeEffect takes a start turn of 0 as off.
    if (on && !wasOn)
        m_source->SetTime(static_cast<uint32_t>(std::max(1, Turn(duration * next.values[0] + start))), NoEnd);
    else if (on)
        m_source->SetTime(1, NoEnd);
    else if (!wasOn)
        m_source->SetTime(0, 0);
    else
        m_source->SetTime(1, std::max(1, Turn(duration * next.values[1] + start)) - 1);
}

void CGlobalEffect::MakeEffect() {
    uint32_t startTurn = 0;
    int32_t duration = 0;
    EGL::C2DVector position;
    // Only the start turn is used below; the other two are there because the call fills them.
    m_source->GetDisplayTimeAndPosition(startTurn, duration, position);
    const uint32_t type = GetTypeId();
    if (type == 0 || startTurn < 1 || !m_sources.types || type >= m_sources.types->props.size())
        return;
    const ED::CEffectProps* props = m_sources.types->props[type].get();
    if (!props || props->effectClass == 0)
        return;
    QN::IObject* object = QN::GetClassFactory()->CreateObject(props->effectClass);
    // An object of another class casts to null and leaves the pointer empty, so it is still owned
    // here and deleted by hand.
    std::unique_ptr<ED::IEffect> effect(dynamic_cast<ED::IEffect*>(object));
    if (!effect) {
        delete object;
        return;
    }
    effect->SetContext(m_sources.context);
    effect->Init(m_source.get(), *props);
    m_effect = std::move(effect);
}

void CGlobalEffect::Update(int32_t turn, float gameTime, double) {
    if (!m_effect)
        MakeEffect();
    if (m_effect)
        m_effect->Update(turn, gameTime);
}

void CGlobalEffect::Render(float time) {
    if (m_effect)
        m_effect->Render(time);
}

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
    // Entries skipped over are filled with zeros: a first write to set 3 makes four entries, with
    // sets 0 to 2 off.
    if (m_status.size() <= static_cast<size_t>(gfxSet))
        m_status.resize(gfxSet + 1);
    m_status[gfxSet] = status;
}

void CGlobalEffect::CloneStatus(int32_t to, int32_t from) {
    if (from < 0)
        return;
    // GetStatus answers by value, so the copy survives the table growing in SetStatus, which also
    // checks `to`.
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
    m_rain = std::make_unique<CGlobalEffect>(ED::GlobalEffectTypeNames[0]);
    m_snow = std::make_unique<CGlobalEffect>(ED::GlobalEffectTypeNames[1]);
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

// The old pair is released first and so leaves the transition signal before the new pair connects.
// The new effects read the display globals afresh.
void CGlobalEffects::Recreate(bool) {
    m_rain.reset();
    m_snow.reset();
    m_rain = std::make_unique<CGlobalEffect>(ED::GlobalEffectTypeNames[0]);
    m_snow = std::make_unique<CGlobalEffect>(ED::GlobalEffectTypeNames[1]);
}

}  // namespace GD
