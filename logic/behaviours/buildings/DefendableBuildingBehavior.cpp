/*
 * Lets a building shoot while its owner's alarm is on. Alarm events, or the end of construction
 * during an alarm, move an idle building into DefendState; the state handler then calls Defend
 * once per run, which turns gathered time into shots, and each shot goes through Fire, FindTarget
 * and Damage to a projectile effect. The numbers come from the shared rules and the weather. The
 * remainder and the earlier task state are saved fields, so a loaded game goes on where it
 * stopped.
 */
#include "logic/behaviours/buildings/DefendableBuildingBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/battle/BattleSupport.h"
#include "logic/behaviours/effects/ProjectileEffectCreator.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/RegionLists.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/DorvainQueries.h"
#include "logic/game/DamageRule.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/LogicUtilities.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"

namespace GGL {

namespace {

using namespace BattleSupport;

constexpr uint32_t PersonUnitsAndBuildings = 10;
constexpr int32_t MillisecondsPerTurn = 100;
constexpr int32_t WeatherRain = 2;
constexpr int32_t WeatherSnow = 3;

const QN::CPropsRegistration s_defendableBuildingBehaviorProps(CDefendableBuildingBehavior::ClassId,
                                                               CDefendableBuildingBehaviorProps::ClassId);

// Player 0 counts as having no alarm, and so does a player without a status or a moment without a
// running game.
bool IsAlarmOn(int32_t player) {
    CGLGameLogic* game = GetGameLogic();
    const CPlayerStatus* status = game && player != 0 ? game->GetPlayerManager().GetPlayer(player) : nullptr;
    return status && status->workerAlarmMode;
}

// Weather scales the range by a factor, while MissChance below adds its weather change; the two
// kinds of rule value must not be mixed up.
float DefenderRange() {
    const CLogicProperties& rules = Rules();
    switch (WeatherState()) {
    case WeatherRain: return rules.defenderMaxRange * rules.weatherExplorationBuildingRainFactor;
    case WeatherSnow: return rules.defenderMaxRange * rules.weatherExplorationBuildingSnowFactor;
    default: return rules.defenderMaxRange;
    }
}

// The result is in percent and is not clamped here. A base of 10 with a rain change of 15 gives
// 25, which Fire turns into a chance of 0.25.
int32_t MissChance() {
    const CLogicProperties& rules = Rules();
    switch (WeatherState()) {
    case WeatherRain: return rules.defenderMissChance + rules.weatherMissChanceChangeRain;
    case WeatherSnow: return rules.defenderMissChance + rules.weatherMissChanceChangeSnow;
    default: return rules.defenderMissChance;
    }
}

}  // namespace

const QN::CFieldInfo* CDefendableBuildingBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = CDefendableBuildingBehavior;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("RemainderMS", QN_FIELD_OFFSET(Self, remainderMS), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("OldState", QN_FIELD_OFFSET(Self, oldState), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// The base class runs first, and GetEntity is asked only after it. Without an entity nothing is
// registered, so the building neither reacts to the alarm nor defends.
void CDefendableBuildingBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    using Self = CDefendableBuildingBehavior;
    e->AddEventHandler(BuildingEvents::ConstructionComplete,
                       new EGL::TEventHandler<BuildingEvents::ConstructionComplete, QN::CEvent, Self>(
                           this, &Self::OnConstructionComplete));
    e->AddEventHandler(BattleEvents::AlarmOn,
                       new EGL::TEventHandler<BattleEvents::AlarmOn, QN::CEvent, Self>(this, &Self::OnAlarmOn));
    e->AddEventHandler(BattleEvents::AlarmOff,
                       new EGL::TEventHandler<BattleEvents::AlarmOff, QN::CEvent, Self>(this, &Self::OnAlarmOff));
    e->AddEventHandler(KindQueries::IsDefendable, new EGL::TEventHandler<KindQueries::IsDefendable, QN::CEvent, Self>(
                                                      this, &Self::OnQueryDefendable));
    e->AddStateHandler(DefendState, new EGL::TStateHandler<Self>(this, &Self::OnDefendState));
}

void CDefendableBuildingBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CDefendableBuildingBehaviorProps*>(props);
}

// An entity that is not a CBuilding counts as not idle, so it never enters DefendState through the
// handlers below and answers the defendable query with false.
bool CDefendableBuildingBehavior::IsIdle() const {
    const CBuilding* building = CBuilding::FromEntity(GetEntity());
    return building && building->IsIdle();
}

// Covers a building finished while the alarm is already on, since the AlarmOn event came before it
// was ready to defend.
void CDefendableBuildingBehavior::OnConstructionComplete(QN::CEvent*) {
    EGL::CGLEEntity* e = GetEntity();
    // "OldState" stays as it was: the building goes back to it (0 when new) after the alarm.
    if (e && IsAlarmOn(e->GetPlayer()) && IsIdle() && e->GetTaskState() != CBuilding::DestroyedTaskState)
        e->SetTaskState(DefendState);
}

void CDefendableBuildingBehavior::OnAlarmOn(QN::CEvent*) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    // The state is stored before the idle test, so a building that is busy now still has its own
    // state on record. It must also come before SetTaskState, which would otherwise make
    // DefendState the state to return to.
    oldState = e->GetTaskState();
    if (IsIdle() && e->GetTaskState() != CBuilding::DestroyedTaskState)
        e->SetTaskState(DefendState);
}

void CDefendableBuildingBehavior::OnAlarmOff(QN::CEvent*) {
    EGL::CGLEEntity* e = GetEntity();
    // A building that did not defend, or has left the state since, keeps whatever it is doing.
    if (!e || e->GetTaskState() != DefendState)
        return;
    e->SetTaskState(oldState);
    // A second AlarmOn during the alarm stores DefendState itself as the old state. Going back to
    // it would keep the building shooting, so state 0 is taken instead.
    if (e->GetTaskState() == DefendState)
        e->SetTaskState(0);
}

void CDefendableBuildingBehavior::OnQueryDefendable(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueBool>(event))
        query->SetValue(IsIdle());
}

// The turn's budget is ignored: each run counts as one full turn of 100 ms in Defend. The -1 keeps
// the building in this state until an event changes it.
int CDefendableBuildingBehavior::OnDefendState(int) {
    Defend();
    return -1;
}

// Time is carried over between turns so that no part of an interval is lost. With 1000 ms per shot
// and 4 defenders the interval is 250: the remainder goes 100, 200, 300, then one shot leaves 50.
// With an interval of 30, a single turn gives 3 shots and leaves 10.
int32_t CDefendableBuildingBehavior::Defend() {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return 0;
    const auto defenders =
        static_cast<int32_t>(EGL::Count(e->GetAttachable().LinksFromEntities(), ATTACHMENT_DEFENDER_BUILDING));
    // Returning before time is added keeps the remainder unchanged while nobody defends, and also
    // avoids a division by zero below.
    if (defenders < 1)
        return 0;
    int32_t interval = Rules().defenderMSPerShot / defenders;
    // More defenders than milliseconds per shot, or a rule value of 0, would make the interval 0
    // and the division below fail. The floor of 1 ms allows at least 100 shots a turn.
    if (interval <= 0)
        interval = 1;
    remainderMS += MillisecondsPerTurn;
    const int32_t shots = remainderMS / interval;
    if (shots < 1)
        return 0;
    remainderMS -= shots * interval;
    // The time of a shot is spent even if Fire finds no target, so shots do not pile up while no
    // enemy is near. The returned number therefore counts attempts, not projectiles.
    for (int32_t i = 0; i < shots; ++i)
        Fire();
    return shots;
}

// Walks the entities in range once and keeps the nearest that passes. Distances are compared
// squared, which gives the same order without a root, and of two at equal distance the first one
// found stays.
EGL::CGLEEntity* CDefendableBuildingBehavior::FindTarget() {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return nullptr;
    const EGL::C2DVector& own = e->GetPosition();
    const int32_t player = e->GetPlayer();
    EGL::CNearbyEntityIterator it(own, DefenderRange(), PersonUnitsAndBuildings, nullptr, 0);
    EGL::CGLEEntity* best = nullptr;
    float bestDistance = 0.0f;
    while (it.Next()) {
        EGL::CGLEEntity* found = it.Current();
        if (!found || found->GetPlayer() == 0 || found->GetHealth() < 1 ||
            !ArePlayersHostile(player, found->GetPlayer()))
            continue;
        const float distance = found->GetPosition().DistanceSquared(own);
        // The distance is tested before the queries below, so they are put only to a candidate
        // that would become the new best.
        if (best && !(distance < bestDistance))
            continue;
        // Besides soldiers, both ends of a foundation link are passed over: the entity on top and
        // the foundation that carries it.
        if (AskBool(*found, KindQueries::IsSoldier) || HeldBy(*found, ATTACHMENT_TOP_ENTITY_FOUNDATION.GetID()) != 0 ||
            Holding(*found, ATTACHMENT_TOP_ENTITY_FOUNDATION.GetID()) != 0)
            continue;
        best = found;
        bestDistance = distance;
    }
    return best;
}

int32_t CDefendableBuildingBehavior::Damage(EGL::CGLEEntity& target) {
    const CLogicProperties& rules = Rules();
    // -1 stands for a target that gave no armour class. It is treated as class 0, for which no
    // factor is looked up and 1.0 applies.
    const int32_t answer = AskInt(target, BattleEvents::ArmorClass, -1);
    const int32_t armorClass = answer == -1 ? 0 : answer;
    const float factor =
        armorClass > 0 ? GetDamageClassFactor(rules.defenderProjectileDamageClass, static_cast<uint32_t>(armorClass))
                       : 1.0f;
    // The factor is applied and truncated before armour is taken off: 25 at a factor of 1.5 gives
    // 37, and armour 10 leaves 27, while armour 50 still leaves 1. The 64-bit type keeps a
    // negative armour value from overflowing the sum before it is clamped.
    const int64_t d = static_cast<int64_t>(Truncate(static_cast<float>(rules.defenderProjectileDamage) * factor)) -
                      AskInt(target, BattleEvents::Armor);
    return d < 1 ? 1 : static_cast<int32_t>(d > INT32_MAX ? INT32_MAX : d);
}

// True means that a projectile was launched, also when it is going to miss. Without a target the
// method returns before drawing a random number.
bool CDefendableBuildingBehavior::Fire() {
    EGL::CGLEEntity* e = GetEntity();
    EGL::CGLEGameLogic* world = e ? e->GetWorld() : nullptr;
    EGL::CGLEEntity* target = e && world ? FindTarget() : nullptr;
    if (!target)
        return false;
    CProjectileEffectCreator record;
    record.effectType = Rules().defenderProjectileEffectType;
    record.position = e->GetPosition();
    record.startPosition = e->GetPosition();
    record.targetPosition = target->GetPosition();
    record.firingEntityId = e->GetID();
    record.targetEntityId = target->GetID();
    record.playerId = e->GetPlayer();
    record.shooterPlayerId = e->GetPlayer();
    record.damageClass = Rules().defenderProjectileDamageClass;
    const float chance = static_cast<float>(MissChance()) * 0.01f;
    record.misses = world->RandomFloat() < chance;
    // On a miss the damage stays at the record's default, and the flag itself tells the effect to
    // spare the target, as CArrowEffect::OnArrived does.
    if (!record.misses)
        record.overrideDamage = Damage(*target);
    world->CreateEffect(record);
    return true;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CDefendableBuildingBehaviorProps);
QN_REGISTER_CLASS(GGL::CDefendableBuildingBehavior);
