/*
 * Runs a timed aura around a hero: using the charge links the units in range to the hero,
 * optionally heals them once, and starts a countdown in seconds. While it runs, the links are
 * rebuilt every second, so they follow units that come and go; they are dropped when the time runs
 * out or the hero's health reaches zero. The links themselves are the record of who is affected,
 * and secondsLeft is the only other running state. Damage factor, armour factor and times are not
 * pushed to the units but answered as queries sent to the hero.
 */
#include "logic/behaviours/units/RangedEffectAbility.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/heroes/AbilityLinks.h"
#include "logic/behaviours/units/AbilitySupport.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/game/DiplomacyData.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"

#include <algorithm>
#include <vector>

namespace GGL {

namespace {

const QN::CPropsRegistration s_rangedEffectAbilityProps(CRangedEffectAbility::ClassId,
                                                        CRangedEffectAbilityProps::ClassId);

template <uint32_t Id>
using TRangedEffectAbilityHandler = EGL::TEventHandler<Id, QN::CEvent, CRangedEffectAbility>;

// Reads the id at each call instead of keeping it in a static here, so it does not depend on the
// order in which statics of different files are set up.
uint32_t AffectedType() {
    return ATTACHMENT_HERO_AFFECTED.GetFixedID();
}

}  // namespace

const QN::CFieldInfo* CRangedEffectAbilityProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CRangedEffectAbilityProps;
    // The flags are one byte each and the other members four; size and handler must agree with the
    // member's type.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbilityProps), CHeroAbilityProps::GetFieldTable()),
        CFieldInfo::Member("AffectsOwn", QN_FIELD_OFFSET(P, affectsOwn), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("AffectsFriends", QN_FIELD_OFFSET(P, affectsFriends), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("AffectsNeutrals", QN_FIELD_OFFSET(P, affectsNeutrals), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("AffectsHostiles", QN_FIELD_OFFSET(P, affectsHostiles), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("AffectsMilitaryOnly", QN_FIELD_OFFSET(P, affectsMilitaryOnly), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("AffectsLongRangeOnly", QN_FIELD_OFFSET(P, affectsLongRangeOnly), 1,
                           &QN::BoolFieldHandler),
        CFieldInfo::Member("Range", QN_FIELD_OFFSET(P, range), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("DurationInSeconds", QN_FIELD_OFFSET(P, durationInSeconds), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("DamageFactor", QN_FIELD_OFFSET(P, damageFactor), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("ArmorFactor", QN_FIELD_OFFSET(P, armorFactor), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("HealthRecoveryFactor", QN_FIELD_OFFSET(P, healthRecoveryFactor), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("Effect", QN_FIELD_OFFSET(P, effect), 4, &EGL::EffectTypeFieldHandler),
        CFieldInfo::Member("HealEffect", QN_FIELD_OFFSET(P, healEffect), 4, &EGL::EffectTypeFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CRangedEffectAbility::GetFieldTable() {
    using QN::CFieldInfo;
    // Only the remaining time is listed as a field of this class; the affected units are held as
    // attachments of the hero.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbility), CHeroAbility::GetFieldTable()),
        CFieldInfo::Member("SecondsLeft", QN_FIELD_OFFSET(CRangedEffectAbility, secondsLeft), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CRangedEffectAbility::AddHandlers(uint32_t id) {
    CHeroAbility::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using EGL::EventId::EverySecond;
    using EGL::EventId::HealthReachedZero;
    using Self = CRangedEffectAbility;
    entity->AddEventHandler(HealthReachedZero,
                            new TRangedEffectAbilityHandler<HealthReachedZero>(this, &Self::OnHealthZero));
    entity->AddEventHandler(EverySecond, new TRangedEffectAbilityHandler<EverySecond>(this, &Self::OnSecond));
    entity->AddEventHandler(HeroEvents::UseRangedEffect,
                            new TRangedEffectAbilityHandler<HeroEvents::UseRangedEffect>(this, &Self::OnUse));
    entity->AddEventHandler(HeroEvents::HeroDamageFactor,
                            new TRangedEffectAbilityHandler<HeroEvents::HeroDamageFactor>(this, &Self::OnDamageFactor));
    entity->AddEventHandler(HeroEvents::AuraArmorFactor,
                            new TRangedEffectAbilityHandler<HeroEvents::AuraArmorFactor>(this, &Self::OnArmorFactor));
    entity->AddEventHandler(HeroEvents::RangedEffectDuration,
                            new TRangedEffectAbilityHandler<HeroEvents::RangedEffectDuration>(this, &Self::OnDuration));
    entity->AddEventHandler(
        HeroEvents::RangedEffectTimeLeft,
        new TRangedEffectAbilityHandler<HeroEvents::RangedEffectTimeLeft>(this, &Self::OnSecondsLeft));
}

void CRangedEffectAbility::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    CHeroAbility::SetPropsAfterLoad(props);
    m_rangedProps = dynamic_cast<const CRangedEffectAbilityProps*>(props);
}

// Needs the entity and the props to be present, which Collect makes sure of before calling. An
// owner who is 0 or not in the game fails for every setting.
bool CRangedEffectAbility::PassesDiplomacy(int32_t other) const {
    const int32_t owner = GetEntity()->GetPlayer();
    const int32_t state = AbilitySupport::DiplomacyTowards(owner, other);
    if (state < 0)
        return false;
    // Own units are decided by affectsOwn alone, before the state is looked at; otherwise they
    // would fall under whichever state the player holds towards itself.
    if (other == owner)
        return m_rangedProps->affectsOwn;
    switch (state) {
    case DiplomacyFriendly: return m_rangedProps->affectsFriends;
    case DiplomacyNeutral: return m_rangedProps->affectsNeutrals;
    case DiplomacyHostile: return m_rangedProps->affectsHostiles;
    default: return false;
    }
}

// Needs no props, so the links can be dropped even when those are missing. Only links of the
// affected type go; the hero's other attachments stay.
void CRangedEffectAbility::ReleaseAll() {
    if (EGL::CGLEEntity* hero = GetEntity())
        AbilityLinks::DropAll(*hero, AffectedType());
}

void CRangedEffectAbility::Collect() {
    // Starting from nothing is what removes units that have died, left the range or changed sides
    // since the last call. It also keeps units that stayed from being linked a second time.
    ReleaseAll();
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero || !m_rangedProps)
        return;
    // When both flags are set, the military one wins and long range is not tested.
    uint32_t category = 0;
    if (m_rangedProps->affectsMilitaryOnly)
        category = CategoryMilitary.GetID();
    else if (m_rangedProps->affectsLongRangeOnly)
        category = CategoryLongRange.GetID();
    // Kept apart from the category id so that a set flag whose category id is 0 matches nobody.
    // Testing only for 0 would let every unit in.
    const bool anyCategory = !m_rangedProps->affectsMilitaryOnly && !m_rangedProps->affectsLongRangeOnly;
    for (EGL::CGLEEntity* unit : AbilitySupport::PersonUnitsAround(*hero, m_rangedProps->range, true)) {
        if (!anyCategory && (category == 0 || !unit->IsInCategory(category)))
            continue;
        if (unit->GetHealth() > 0 && PassesDiplomacy(unit->GetPlayer()))
            EGL::AttachEntity(&hero->GetAttachable(), AffectedType(), unit->GetID(), 0, 0);
    }
}

// Works on the links that exist at the moment, so Collect must have run before. The props are used
// untested; OnUse checks them.
void CRangedEffectAbility::Heal() {
    for (uint32_t id : AbilityLinks::Held(*GetEntity(), AffectedType())) {
        EGL::CGLEEntity* unit = EGL::GetEntityByID(id);
        if (!unit)
            continue;
        const int32_t most = unit->GetMaxHealth();
        // The factor is a share of the maximum health, added to the current health. With a maximum
        // of 200 and a factor of 0.25, a unit at 100 rises to 150, and one at 180 reaches 230 and
        // is cut to 200 below.
        const float raised = static_cast<float>(most) * m_rangedProps->healthRecoveryFactor +
                             static_cast<float>(unit->GetHealth());
        // 2147483520 is the largest float below 2 to the power of 31, so the conversion to int32_t
        // cannot overflow. std::clamp needs an upper bound not below the lower one, hence the max
        // with 1 for units whose maximum is 0.
        const int32_t health = std::clamp(static_cast<int32_t>(std::min(raised, 2147483520.0f)), 1, std::max(1, most));
        if (health != unit->GetHealth())
            unit->SetHealth(health);
        // The effect also appears on units that were already at full health and were not changed.
        AbilitySupport::CreateEffectAt(m_rangedProps->healEffect, unit->GetPosition());
    }
}

void CRangedEffectAbility::OnUse(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* hero = GetEntity();
    // The charge is tried last, so it is not spent when the entity or the props are missing.
    if (!hero || !m_rangedProps || !TryUseCharge())
        return;
    // Collecting comes before healing because Heal goes by the links made here. Using the ability
    // again while it runs rebuilds the links and restarts the full time.
    Collect();
    secondsLeft = m_rangedProps->durationInSeconds;
    QN::Log("Hero %u of player %d spreads its aura over %u units.\n", static_cast<unsigned>(hero->GetID()),
            hero->GetPlayer(), static_cast<unsigned>(EGL::Count(hero->GetAttachable().LinksToEntities(), AffectedType())));
    // Healing happens once per use; the collecting done each second does not repeat it.
    if (m_rangedProps->healthRecoveryFactor > 0.0f)
        Heal();
    // A duration below 1 makes the ability instant: the links serve the healing and the count in
    // the log and then go. They have to be dropped here, as OnSecond returns early when no time is
    // left.
    if (secondsLeft < 1)
        ReleaseAll();
    AbilitySupport::CreateEffectAt(m_rangedProps->effect, hero->GetPosition());
}

void CRangedEffectAbility::OnSecond(QN::CEvent* /*event*/) {
    if (secondsLeft <= 0)
        return;
    const int32_t before = secondsLeft--;
    // With a duration of 3, the first two ticks see 3 and 2 and collect again, and the third sees
    // 1 and releases the units. Later ticks stop at the test above.
    if (before > 1)
        Collect();
    else
        ReleaseAll();
}

void CRangedEffectAbility::OnHealthZero(QN::CEvent* /*event*/) {
    // Clearing the time keeps the next tick from collecting units again around the fallen hero.
    secondsLeft = 0;
    ReleaseAll();
}

void CRangedEffectAbility::OnDamageFactor(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueFloat>(event))
        query->SetValue(m_rangedProps ? m_rangedProps->damageFactor : 1.0f);
}

void CRangedEffectAbility::OnArmorFactor(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueFloat>(event))
        query->SetValue(m_rangedProps ? m_rangedProps->armorFactor : 1.0f);
}

void CRangedEffectAbility::OnDuration(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event))
        query->SetValue(m_rangedProps ? m_rangedProps->durationInSeconds : 0);
}

void CRangedEffectAbility::OnSecondsLeft(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event))
        query->SetValue(secondsLeft);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CRangedEffectAbilityProps);
QN_REGISTER_CLASS(GGL::CRangedEffectAbility);
