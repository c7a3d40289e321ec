/*
 * Keeps the charge that gates a hero ability and answers events about it. The EverySecond event
 * raises the charge until it reaches the props' recharge time, and TryUseCharge spends it. Queries
 * and orders carry an ability number, and a handler leaves the event untouched unless IsAbility
 * accepts that number, so several abilities can listen on one hero. The recharge time is read from
 * the props on each use, so the props must be set before the charge is filled.
 */
#include "logic/behaviours/heroes/HeroAbility.h"

#include "core/TypeHandler.h"
#include "logic/behaviours/heroes/HeroAbilityProps.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EventCast.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/engine/Handlers.h"
#include "logic/game/HeroAbilityEvents.h"
#include "logic/interfaces/events/HeroEventIds.h"

#include <algorithm>

namespace GGL {

namespace {

template <uint32_t Id>
using THeroAbilityHandler = EGL::TEventHandler<Id, QN::CEvent, CHeroAbility>;

}  // namespace

const QN::CFieldInfo* CHeroAbility::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("SecondsCharged", QN_FIELD_OFFSET(CHeroAbility, secondsCharged), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CHeroAbility::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using namespace HeroEvent;
    using EGL::EventId::EverySecond;
    using EGL::EventId::HealthReachedZero;
    entity->AddEventHandler(EverySecond, new THeroAbilityHandler<EverySecond>(this, &CHeroAbility::OnSecond));
    entity->AddEventHandler(HeroEvents::RechargeTime,
                            new THeroAbilityHandler<HeroEvents::RechargeTime>(this, &CHeroAbility::OnGetRechargeTime));
    entity->AddEventHandler(HeroEvents::ChargeSeconds,
                            new THeroAbilityHandler<HeroEvents::ChargeSeconds>(this, &CHeroAbility::OnGetCharge));
    entity->AddEventHandler(HeroEvents::SetChargeSeconds,
                            new THeroAbilityHandler<HeroEvents::SetChargeSeconds>(this, &CHeroAbility::OnSetCharge));
    entity->AddEventHandler(HeroEvents::AbilitySupported,
                            new THeroAbilityHandler<HeroEvents::AbilitySupported>(this, &CHeroAbility::OnSupported));
    entity->AddEventHandler(HealthReachedZero,
                            new THeroAbilityHandler<HealthReachedZero>(this, &CHeroAbility::OnHealthZero));
}

void CHeroAbility::SetProps(const EGL::CGLEBehaviorProps* props) {
    // The props come first: GetRechargeTime reads them, and would answer 0 or the old props' time
    // if the charge were filled earlier.
    SetPropsAfterLoad(props);
    secondsCharged = GetRechargeTime();
}

void CHeroAbility::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    m_abilityProps = dynamic_cast<const CHeroAbilityProps*>(props);
}

int32_t CHeroAbility::GetRechargeTime() const {
    return m_abilityProps ? m_abilityProps->rechargeTimeSeconds : 0;
}

bool CHeroAbility::IsRechargeDone() const {
    // With a recharge time of 0, as without props, this is true even at charge 0, so the ability
    // can be used again at once.
    return secondsCharged >= GetRechargeTime();
}

bool CHeroAbility::TryUseCharge() {
    // The check goes through the virtual IsRechargeDone, so a derived class that overrides it also
    // changes when a charge may be spent.
    if (!IsRechargeDone())
        return false;
    secondsCharged = 0;
    return true;
}

void CHeroAbility::ResetRecharge() {
    secondsCharged = GetRechargeTime();
}

void CHeroAbility::OnSecond(QN::CEvent* /*event*/) {
    const EGL::CGLEEntity* entity = GetEntity();
    // A hero at zero health gains nothing, so the charge emptied by OnHealthZero stays empty until
    // the hero has health again.
    if (entity && entity->GetHealth() >= 1 && secondsCharged < GetRechargeTime())
        ++secondsCharged;
}

void CHeroAbility::OnGetRechargeTime(QN::CEvent* event) {
    auto* query = EGL::EventCast<CEventHeroAbilityGetInteger>(event);
    if (query && IsAbility(query->ability))
        query->value = GetRechargeTime();
}

void CHeroAbility::OnGetCharge(QN::CEvent* event) {
    auto* query = EGL::EventCast<CEventHeroAbilityGetInteger>(event);
    if (query && IsAbility(query->ability))
        query->value = secondsCharged;
}

void CHeroAbility::OnSetCharge(QN::CEvent* event) {
    const auto* order = EGL::EventCast<const CEventHeroAbilityInteger>(event);
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    // With a recharge time of 60, an order of 90 stores 60 and one of -5 stores 0.
    if (order && IsAbility(order->ability))
        secondsCharged = std::clamp(order->value, 0, std::max(0, GetRechargeTime()));
}

void CHeroAbility::OnSupported(QN::CEvent* event) {
    auto* query = EGL::EventCast<CEventHeroAbilityGetInteger>(event);
    if (query && IsAbility(query->ability))
        query->value = 1;
}

void CHeroAbility::OnHealthZero(QN::CEvent* /*event*/) {
    secondsCharged = 0;
}

}  // namespace GGL
