/*
 * Lets a thief set and arm a keg at a building, or walk to a keg and take it away. An order stores
 * the positions, attaches the building or keg through a link and starts a task list; its tasks
 * walk, place the keg or begin a countdown, and two state handlers run that countdown down. The
 * links are the shared state: tasks, states and interruptions find the building or keg through
 * them and keep no pointers in between. Each order enters the ability command before it attaches
 * its link, because an interruption drops the links.
 */
#include "logic/behaviours/heroes/KegPlacerBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Event.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/heroes/AbilityLinks.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/behaviours/heroes/KegBehavior.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/buildings/BridgeEntity.h"
#include "logic/game/LogicUtilities.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/EngineFeedbackIds.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/ResourceEventIds.h"
#include "logic/interfaces/events/UnitEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

namespace GGL {

namespace {

// Length of one countdown step. TurnsOf and Progress share it, so 5 seconds become 50 turns and 50
// turns read as 5 seconds again.
constexpr float TurnSeconds = 0.1f;

const QN::CPropsRegistration s_kegPlacerBehaviorProps(CKegPlacerBehavior::ClassId,
                                                      CKegPlacerBehaviorProperties::ClassId);

template <uint32_t Id>
using TKegPlacerHandler = EGL::TEventHandler<Id, QN::CEvent, CKegPlacerBehavior>;
template <int Id>
using TKegPlacerTask = EGL::TTaskHandler<Id, EGL::CGLETaskArgs, CKegPlacerBehavior>;

// Joins the thief to the keg it is arming, from OnPlaceKeg until the countdown ends or an
// interruption kills the keg.
uint32_t ArmingLink() {
    return ATTACHMENT_ARMING_THIEF_KEG.GetFixedID();
}

// Joins the thief to the keg it was ordered to disarm, from the order on, so it already stands
// during the walk.
uint32_t DisarmingLink() {
    return ATTACHMENT_DISARMING_THIEF_KEG.GetFixedID();
}

// Joins the thief to the building from the order until the keg stands and has been told about it.
uint32_t TargetLink() {
    return ATTACHMENT_THIEF_KEG_TARGET.GetFixedID();
}

// Peers name the target: a building of a player at war with the thief's, or a bridge.
bool IsKegTarget(const EGL::CGLEEntity& thief, EGL::CGLEEntity* entity) {
    // The cast refuses an entity that is no building. A bridge passes whoever owns it, so
    // hostility is tested for other buildings only.
    const CBuilding* building = CBuilding::FromEntity(entity);
    return building && (dynamic_cast<const CBridgeEntity*>(building) ||
                        ArePlayersHostile(thief.GetPlayer(), building->GetPlayer()));
}

}  // namespace

const QN::CFieldInfo* CKegPlacerBehaviorProperties::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CKegPlacerBehaviorProperties;
    // Offsets follow the members by themselves, but the quoted names and the four-byte sizes must
    // be kept in step with the class by hand.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbilityProps), CHeroAbilityProps::GetFieldTable()),
        CFieldInfo::Member("SecondsNeededToArm", QN_FIELD_OFFSET(P, secondsNeededToArm), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("SecondsNeededToDisarm", QN_FIELD_OFFSET(P, secondsNeededToDisarm), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("PlaceKegTaskList", QN_FIELD_OFFSET(P, placeKegTaskList), 4, &EGL::TaskListFieldHandler),
        CFieldInfo::Member("DisarmKegTaskList", QN_FIELD_OFFSET(P, disarmKegTaskList), 4, &EGL::TaskListFieldHandler),
        CFieldInfo::Member("KegEntityType", QN_FIELD_OFFSET(P, kegEntityType), 4, &EGL::EntityTypeFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CKegPlacerBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = CKegPlacerBehavior;
    // Both countdowns have rows here, while m_kegProps has none and is set again by
    // SetPropsAfterLoad.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbility), CHeroAbility::GetFieldTable()),
        StartRow(),
        TargetRow(),
        PlacedRow("PlacedKeg"),
        CFieldInfo::Member("TurnsUntilArmed", QN_FIELD_OFFSET(Self, turnsUntilArmed), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("TurnsUntilDisarmed", QN_FIELD_OFFSET(Self, turnsUntilDisarmed), 4, &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CKegPlacerBehavior::AddHandlers(uint32_t id) {
    CHeroAbility::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CKegPlacerBehavior;
    entity->AddTaskHandler(PlaceKegTask, new TKegPlacerTask<PlaceKegTask>(this, &Self::OnPlaceKeg));
    AddGoTask<GoToKegTargetTask>(*entity);
    entity->AddTaskHandler(CheckGoToKegTargetTask,
                           new TKegPlacerTask<CheckGoToKegTargetTask>(this, &Self::OnCheckGoToTarget));
    AddRetreatTask<RetreatTask>(*entity);
    entity->AddTaskHandler(DisarmKegTask, new TKegPlacerTask<DisarmKegTask>(this, &Self::OnDisarmKeg));
    AddGoTask<GoToKegTask>(*entity);
    entity->AddEventHandler(SabotageEvents::PlaceKegOrder,
                            new TKegPlacerHandler<SabotageEvents::PlaceKegOrder>(this, &Self::OnPlaceOrder));
    // Registered here instead of through AddInterruptedHandler, because a broken-off keg order
    // must also drop its links and remove a half-armed keg, not just give back the charge.
    entity->AddEventHandler(Interrupted, new TKegPlacerHandler<Interrupted>(this, &Self::OnInterrupted));
    entity->AddEventHandler(SabotageEvents::KegTargetLinkGone,
                            new TKegPlacerHandler<SabotageEvents::KegTargetLinkGone>(this, &Self::OnLinkGone));
    entity->AddEventHandler(SabotageEvents::DisarmOrder,
                            new TKegPlacerHandler<SabotageEvents::DisarmOrder>(this, &Self::OnDisarmOrder));
    entity->AddEventHandler(SabotageEvents::ArmingProgress,
                            new TKegPlacerHandler<SabotageEvents::ArmingProgress>(this, &Self::OnArmingProgress));
    entity->AddEventHandler(SabotageEvents::DisarmingProgress,
                            new TKegPlacerHandler<SabotageEvents::DisarmingProgress>(this, &Self::OnDisarmingProgress));
    entity->AddEventHandler(SabotageEvents::DisarmLinkGone,
                            new TKegPlacerHandler<SabotageEvents::DisarmLinkGone>(this, &Self::OnLinkGone));
    entity->AddStateHandler(ArmingState, new EGL::TStateHandler<CKegPlacerBehavior>(this, &Self::OnArming));
    entity->AddStateHandler(DisarmingState, new EGL::TStateHandler<CKegPlacerBehavior>(this, &Self::OnDisarming));
}

void CKegPlacerBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    CHeroAbility::SetPropsAfterLoad(props);
    // Null when the properties are of another class; the orders and the placing and disarming
    // tasks then do nothing.
    m_kegProps = dynamic_cast<const CKegPlacerBehaviorProperties*>(props);
}

// Converts a time to whole turns, dropping the fraction: 5.0 seconds give 50 turns, 0.25 seconds
// give 2, and 0.05 seconds give 0.
uint32_t CKegPlacerBehavior::TurnsOf(float seconds) {
    const float turns = seconds / TurnSeconds;
    // Written as a negation so that NaN gives 0 as well, along with negative times and times below
    // one turn.
    if (!(turns >= 1.0f))
        return 0;
    // 4294967040 is the largest float below 2^32, so anything smaller fits the cast. Larger values
    // become NoCountdown - 1, because NoCountdown itself would read as no countdown at all.
    return turns >= 4294967040.0f ? NoCountdown - 1 : static_cast<uint32_t>(turns);
}

// Turns the remaining count into a share done: with 20 turns left of 5 seconds, left is 2.0 and
// the result 0.6. A fresh count of 50 gives 0.0.
float CKegPlacerBehavior::Progress(uint32_t countdown, float neededSeconds) {
    if (countdown == NoCountdown)
        return 1.0f;
    const float left = static_cast<float>(countdown) * TurnSeconds;
    // Keeps the result within 0 to 1 and avoids dividing by zero; a count longer than the needed
    // time reads as finished.
    if (neededSeconds >= left && neededSeconds > 0.0f)
        return 1.0f - left / neededSeconds;
    return 1.0f;
}

void CKegPlacerBehavior::OnPlaceOrder(QN::CEvent* event) {
    const auto* order = EGL::EventCast<const EGL::CEvent1Entity>(event);
    EGL::CGLEEntity* thief = GetEntity();
    if (!order || !thief || !m_kegProps)
        return;
    // A refused target spends no charge.
    CBuilding* building = CBuilding::FromEntity(EGL::GetEntityByID(order->GetEntityID()));
    // The order of the tests matters: TryUseCharge spends the charge, so it runs only after the
    // target has been accepted.
    if (!IsKegTarget(*thief, building) || !TryUseCharge())
        return;
    startPosition = thief->GetPosition();
    targetPosition = building->GetAttackPosition(false);
    // Must come before the new link is attached, since an interruption reported by the switch runs
    // OnInterrupted, which drops the target link.
    EnterAbilityCommand(*thief);
    placed = false;
    // Leaves a single target link, so that FirstHeld in OnPlaceKeg finds the building of this
    // order and not an earlier one.
    AbilityLinks::DropAll(*thief, TargetLink());
    EGL::AttachEntity(&thief->GetAttachable(), TargetLink(), building->GetID(), 0, SabotageEvents::KegTargetLinkGone);
    thief->SetTaskListByID(m_kegProps->placeKegTaskList, true);
}

void CKegPlacerBehavior::OnDisarmOrder(QN::CEvent* event) {
    const auto* order = EGL::EventCast<const EGL::CEvent1Entity>(event);
    EGL::CGLEEntity* thief = GetEntity();
    if (!order || !thief || !m_kegProps)
        return;
    EGL::CGLEEntity* keg = EGL::GetEntityByID(order->GetEntityID());
    if (!keg)
        return;
    startPosition = thief->GetPosition();
    // The keg's position is taken once, when the order arrives; the walk goes to this point.
    targetPosition = keg->GetPosition();
    // The switch first: the interruption it may report drops the disarm link.
    EnterAbilityCommand(*thief);
    AbilityLinks::DropAll(*thief, DisarmingLink());
    EGL::AttachEntity(&thief->GetAttachable(), DisarmingLink(), keg->GetID(), 0, SabotageEvents::DisarmLinkGone);
    thief->SetTaskListByID(m_kegProps->disarmKegTaskList, true);
}

void CKegPlacerBehavior::OnInterrupted(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* thief = GetEntity();
    if (!thief)
        return;
    // Once the keg stands the charge stays spent, even if arming is broken off.
    if (!placed)
        ResetRecharge();
    AbilityLinks::DropAll(*thief, TargetLink());
    AbilityLinks::DropAll(*thief, DisarmingLink());
    // Finds a keg only while it is still being armed. OnArming undoes this link when it finishes,
    // so an armed keg outlives the interruption of its thief.
    for (uint32_t id : AbilityLinks::Held(*thief, ArmingLink())) {
        thief->GetAttachable().DetachEntity(ArmingLink(), id, false);
        if (EGL::CGLEEntity* keg = EGL::GetEntityByID(id))
            keg->Kill(false);
    }
}

// Serves both the target link and the disarm link: with the building or keg gone the order has no
// purpose, and the thief goes idle.
void CKegPlacerBehavior::OnLinkGone(QN::CEvent* /*event*/) {
    if (EGL::CGLEEntity* thief = GetEntity())
        AbilityLinks::Tell(*thief, UnitEvents::GoIdle);
}

void CKegPlacerBehavior::OnArmingProgress(QN::CEvent* event) {
    // Without properties the needed time is 0, which Progress reports as 1.0.
    if (auto* query = EGL::EventCast<EGL::CEventGetValueFloat>(event))
        query->SetValue(Progress(turnsUntilArmed, m_kegProps ? m_kegProps->secondsNeededToArm : 0.0f));
}

void CKegPlacerBehavior::OnDisarmingProgress(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueFloat>(event))
        query->SetValue(Progress(turnsUntilDisarmed, m_kegProps ? m_kegProps->secondsNeededToDisarm : 0.0f));
}

int CKegPlacerBehavior::OnCheckGoToTarget(EGL::CGLETaskArgs* /*task*/) {
    // Arrival is not judged here but in OnPlaceKeg, through LastMoveArrived.
    return 0;
}

int CKegPlacerBehavior::OnPlaceKeg(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* thief = GetEntity();
    if (!thief || !thief->GetWorld() || !m_kegProps)
        return 0;
    // Read before PlaceAtTarget, which gives the charge back and creates nothing when the thief
    // did not arrive. The link to the building is then dropped as well.
    const bool arrived = LastMoveArrived();
    const std::optional<uint32_t> kegId = PlaceAtTarget(m_kegProps->kegEntityType);
    if (!arrived)
        AbilityLinks::DropAll(*thief, TargetLink());
    // Null covers both no id and an id without an entity; no arming starts in either case.
    EGL::CGLEEntity* keg = kegId ? EGL::GetEntityByID(*kegId) : nullptr;
    if (!keg)
        return 0;
    EGL::AttachEntity(&thief->GetAttachable(), ArmingLink(), *kegId, SabotageEvents::ArmerGone, 0);
    placed = true;
    // Set before the state changes, so that OnArming starts from this keg's count and not from
    // what the last one left.
    turnsUntilArmed = TurnsOf(m_kegProps->secondsNeededToArm);
    thief->SetTaskState(ArmingState);
    if (EGL::CGLEEntity* building = AbilityLinks::FirstHeld(*thief, TargetLink())) {
        // A building of player 0 raises no feedback, but the keg is still told which building it
        // stands against.
        if (building->GetPlayer() != 0) {
            EGL::CGlobalEventPoster& poster = EGL::CGlobalEventPoster::GetInstance();
            poster.Post(CFeedbackEventBattling(FeedbackEvents::Battling, building->GetPlayer(), building->GetID(),
                                               thief->GetPosition(), thief->GetPlayer()));
            EGL::CNetEventEntityIDAndInteger hurt(EGL::FeedbackEvents::EntityHurt);
            hurt.entityId = building->GetID();
            hurt.value = 1;
            poster.Post(hurt);
        }
        CEventKegInfo info(SabotageEvents::KegTargetInfo, building->GetID());
        keg->DispatchEvent(info);
        // The building's id now lives in the keg, so the thief no longer needs the link.
        thief->GetAttachable().DetachEntity(TargetLink(), building->GetID(), false);
    }
    QN::Log("Thief %u of player %d sets keg %u.\n", static_cast<unsigned>(thief->GetID()), thief->GetPlayer(),
            static_cast<unsigned>(*kegId));
    return 0;
}

// Counts one turn down per call, returning -1 while turns remain and -2 once finished. From 50,
// the first 49 calls return -1 and the 50th arms the keg.
int CKegPlacerBehavior::OnArming(int /*thousandths*/) {
    EGL::CGLEEntity* thief = GetEntity();
    if (!thief)
        return -1;
    AbilityLinks::Tell(*thief, HeroEvents::Revealed);
    // A count of 0 (an arming time below a turn) finishes at once, as 1 does.
    const uint32_t was = turnsUntilArmed;
    if (was != NoCountdown && was > 1) {
        turnsUntilArmed = was - 1;
        return -1;
    }
    turnsUntilArmed = 0;
    if (EGL::CGLEEntity* keg = AbilityLinks::FirstHeld(*thief, ArmingLink())) {
        // Sent while the arming link still stands, because an unarmed keg vanishes as soon as no
        // thief is arming it.
        AbilityLinks::Tell(*keg, SabotageEvents::Armed);
        thief->GetAttachable().DetachEntity(ArmingLink(), keg->GetID(), false);
    }
    return -2;
}

int CKegPlacerBehavior::OnDisarmKeg(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* thief = GetEntity();
    // A thief that did not reach the keg starts no countdown.
    if (!thief || !m_kegProps || !LastMoveArrived())
        return 0;
    turnsUntilDisarmed = TurnsOf(m_kegProps->secondsNeededToDisarm);
    thief->SetTaskState(DisarmingState);
    return 0;
}

// Counts down as OnArming does, but does not reveal the thief.
int CKegPlacerBehavior::OnDisarming(int /*thousandths*/) {
    EGL::CGLEEntity* thief = GetEntity();
    if (!thief)
        return -1;
    const uint32_t was = turnsUntilDisarmed;
    if (was != NoCountdown && was > 1) {
        turnsUntilDisarmed = was - 1;
        return -1;
    }
    turnsUntilDisarmed = 0;
    if (EGL::CGLEEntity* keg = AbilityLinks::FirstHeld(*thief, DisarmingLink())) {
        // The link is undone and the log written before the keg is told, because a disarmed keg
        // vanishes.
        thief->GetAttachable().DetachEntity(DisarmingLink(), keg->GetID(), false);
        QN::Log("Thief %u of player %d disarms keg %u.\n", static_cast<unsigned>(thief->GetID()),
                thief->GetPlayer(), static_cast<unsigned>(keg->GetID()));
        AbilityLinks::Tell(*keg, SabotageEvents::Disarmed);
    }
    return -2;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CKegPlacerBehaviorProperties);
QN_REGISTER_CLASS(GGL::CKegPlacerBehavior);
