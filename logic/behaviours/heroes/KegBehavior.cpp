/*
 * Runs a powder keg from its placing to its blast. The countdown state is entered as soon as the
 * handlers are added and acts once per call: an unarmed keg lasts only while a thief is arming it,
 * an armed one counts its turns down and then blows up. The target building is kept as a link from
 * the keg, set by an event and read at the blast, while thieves are found through links that point
 * to the keg. Disarming, or the loss of the armer, removes the keg with no blast.
 */
#include "logic/behaviours/heroes/KegBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/behaviours/heroes/AbilityLinks.h"
#include "logic/behaviours/units/AbilitySupport.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/buildings/BridgeEntity.h"
#include "logic/game/DamageRule.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/ResourceEventIds.h"

#include <cmath>

namespace GGL {

namespace {

// The length of a turn. OnArmed divides by it and SecondsLeft multiplies by it, so both must use
// the same value.
constexpr float TurnSeconds = 0.1f;

const QN::CPropsRegistration s_kegBehaviorProps(CKegBehavior::ClassId, CKegBehaviorProperties::ClassId);

template <uint32_t Id>
using TKegHandler = EGL::TEventHandler<Id, QN::CEvent, CKegBehavior>;

uint32_t Link(const CStaticAttachmentTypeID& type) {
    return type.GetFixedID();
}

}  // namespace

const QN::CFieldInfo* CKegBehaviorProperties::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CKegBehaviorProperties;
    // AffectedEntityType has a list handler beside its element handler, so it can hold several
    // types where the other members hold one value.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("Radius", QN_FIELD_OFFSET(P, radius), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("Damage", QN_FIELD_OFFSET(P, damage), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Delay", QN_FIELD_OFFSET(P, delay), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("DamagePercentage", QN_FIELD_OFFSET(P, damagePercentage), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("ExplodeEffectID", QN_FIELD_OFFSET(P, explodeEffectID), 4, &EGL::EffectTypeFieldHandler),
        CFieldInfo::Member("AffectedEntityType", QN_FIELD_OFFSET(P, affectedEntityType), 4,
                           &EGL::EntityTypeFieldHandler, QN::GetVectorListHandler<uint32_t>()),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CKegBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    // Both members are needed to go on with a count: the turns alone don't tell whether the keg is
    // armed.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("IsArmed", QN_FIELD_OFFSET(CKegBehavior, isArmed), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("TurnsUntilBlast", QN_FIELD_OFFSET(CKegBehavior, turnsUntilBlast), 4,
                           &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CKegBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CKegBehavior;
    entity->AddEventHandler(SabotageEvents::KegTargetInfo,
                            new TKegHandler<SabotageEvents::KegTargetInfo>(this, &Self::OnTargetInfo));
    entity->AddEventHandler(SabotageEvents::Armed, new TKegHandler<SabotageEvents::Armed>(this, &Self::OnArmed));
    // Disarmed and ArmerGone share one handler, since both simply take the keg away.
    entity->AddEventHandler(SabotageEvents::Disarmed, new TKegHandler<SabotageEvents::Disarmed>(this, &Self::OnRemove));
    entity->AddEventHandler(SabotageEvents::ArmerGone,
                            new TKegHandler<SabotageEvents::ArmerGone>(this, &Self::OnRemove));
    entity->AddEventHandler(SabotageEvents::CanBeDisarmed,
                            new TKegHandler<SabotageEvents::CanBeDisarmed>(this, &Self::OnCanBeDisarmed));
    entity->AddEventHandler(SabotageEvents::SecondsToBlast,
                            new TKegHandler<SabotageEvents::SecondsToBlast>(this, &Self::OnSecondsToBlast));
    entity->AddStateHandler(CountdownState, new EGL::TStateHandler<CKegBehavior>(this, &Self::OnCountdown));
    // The state is set here and not on arming, because the unarmed keg too has to be watched, for
    // the case that its thief leaves.
    entity->SetTaskState(CountdownState);
}

void CKegBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CKegBehaviorProperties*>(props);
}

// Rounds up, so a running count shows 0 only when no turns are left: 25 turns are 2.5 seconds and
// give 3. An unarmed keg gives -1, which no count can.
int32_t CKegBehavior::SecondsLeft() const {
    if (!isArmed)
        return -1;
    return static_cast<int32_t>(std::ceil(static_cast<float>(turnsUntilBlast) * TurnSeconds));
}

// Must come before the blast to have an effect on a building: Blast knows its target only through
// this link.
void CKegBehavior::OnTargetInfo(QN::CEvent* event) {
    const auto* info = EGL::EventCast<const CEventKegInfo>(event);
    EGL::CGLEEntity* keg = GetEntity();
    if (info && keg)
        EGL::AttachEntity(&keg->GetAttachable(), Link(ATTACHMENT_KEG_TARGET_BUILDING), info->buildingId, 0, 0);
}

void CKegBehavior::OnArmed(QN::CEvent* /*event*/) {
    isArmed = true;
    const float delay = m_props ? m_props->delay : 0.0f;
    const float turns = delay / TurnSeconds;
    // Part turns are cut off: a delay of 2.5 seconds gives 25 turns, 0.25 gives 2 and 0.05 gives
    // 0. The negated test also sends a NaN to 0. The upper bound is the largest float below 2^32;
    // from there on the count is capped, as the cast could overflow, and it stays clear of
    // NotArmed.
    turnsUntilBlast = !(turns >= 1.0f) ? 0u : turns >= 4294967040.0f ? NotArmed - 1 : static_cast<uint32_t>(turns);
}

void CKegBehavior::OnRemove(QN::CEvent* /*event*/) {
    if (EGL::CGLEEntity* keg = GetEntity())
        keg->Kill(false);
}

// Yes only while no other thief is already disarming this keg, which keeps it to one at a time. An
// unarmed keg leaves the query's value untouched.
void CKegBehavior::OnCanBeDisarmed(QN::CEvent* event) {
    auto* query = EGL::EventCast<EGL::CEventGetValueBool>(event);
    EGL::CGLEEntity* keg = GetEntity();
    if (query && keg && isArmed)
        query->SetValue(AbilityLinks::FirstHolder(*keg, Link(ATTACHMENT_DISARMING_THIEF_KEG)) == nullptr);
}

void CKegBehavior::OnSecondsToBlast(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event))
        query->SetValue(SecondsLeft());
}

// With 3 turns set, the first two calls leave 2 and 1 and the third sets off the blast, so the
// number of turns is also the number of calls.
int CKegBehavior::OnCountdown(int /*thousandths*/) {
    EGL::CGLEEntity* keg = GetEntity();
    if (!keg || keg->IsDestroyed())
        return -1;
    if (!isArmed) {
        // Before arming, the thief's link is all that keeps the keg; once no one holds it, it goes
        // without a blast.
        if (!AbilityLinks::FirstHolder(*keg, Link(ATTACHMENT_ARMING_THIEF_KEG)))
            keg->Kill(false);
        return -1;
    }
    // A count of 0 (a delay below a turn) blows at once, as 1 does.
    const uint32_t was = turnsUntilBlast;
    if (was > 1) {
        turnsUntilBlast = was - 1;
        return -1;
    }
    turnsUntilBlast = 0;
    Blast();
    return -1;
}

// Hurts in turn the target building, a thief caught disarming and everything the area damage
// reaches. The keg's position and links are read while it still exists.
void CKegBehavior::Blast() {
    EGL::CGLEEntity* keg = GetEntity();
    if (!keg || !m_props)
        return;
    const EGL::C2DVector at = keg->GetPosition();
    const uint32_t buildingId = EGL::GetFirst(keg->GetAttachable().LinksToEntities(),
                                              Link(ATTACHMENT_KEG_TARGET_BUILDING));
    QN::Log("Keg %u of player %d blows up.\n", static_cast<unsigned>(keg->GetID()), keg->GetPlayer());
    if (CBuilding* building = CBuilding::FromEntity(EGL::GetEntityByID(buildingId))) {
        // A bridge loses all the health it has left, whatever the percentage says. Another
        // building loses a share of its maximum health, not of its current health: with a maximum
        // of 2000, 50 percent and a factor of 0.5 that is 500.
        int32_t damage = building->GetHealth();
        if (!dynamic_cast<CBridgeEntity*>(building))
            damage = static_cast<int32_t>(static_cast<float>(building->GetMaxHealth()) *
                                          static_cast<float>(m_props->damagePercentage) *
                                          building->GetKegEffectFactor() * 0.01f);
        QN::Log("Keg %u hurts building %u of player %d by %d.\n", static_cast<unsigned>(keg->GetID()),
                static_cast<unsigned>(building->GetID()), building->GetPlayer(), damage);
        building->Hurt(damage);
    }
    // The thief at the keg is dealt with apart from the area damage: if nearer than
    // DisarmerDeathDistance, he loses exactly the health he has, whatever the keg's damage value.
    if (EGL::CGLEEntity* disarmer = AbilityLinks::FirstHolder(*keg, Link(ATTACHMENT_DISARMING_THIEF_KEG))) {
        if (disarmer->GetPosition().Distance(at) < DisarmerDeathDistance)
            disarmer->Hurt(disarmer->GetHealth());
    }
    // No attacking entity is passed, but the keg's player is, so the damage still has an owner.
    HurtEntitiesInArea(nullptr, at, m_props->radius, m_props->damage, keg->GetPlayer(), 0);
    AbilitySupport::CreateEffectAt(m_props->explodeEffectID, at);
    // Comes last, since the steps above still use the keg's links and player.
    keg->Kill(false);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CKegBehaviorProperties);
QN_REGISTER_CLASS(GGL::CKegBehavior);
