/*
 * Runs a theft from the order to the delivery. An order event checks the building, links it to the
 * thief and starts a task list; the tasks then find the building again through that link, walk
 * there and steal or hand over. The wait before a theft is a turn count run by a state handler,
 * which ends in Steal. stolenAmount, stolenType and robbedPlayerID hold the loot between the two
 * halves and are saved, and Deliver empties them. Both orders drop the old links first, so a thief
 * has one goal at a time.
 */
#include "logic/behaviours/units/ThiefBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Event.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/heroes/AbilityLinks.h"
#include "logic/behaviours/heroes/HeroBattleLink.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/MovingEntity.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicUtilities.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/EngineFeedbackIds.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/ResourceEventIds.h"
#include "logic/interfaces/events/UnitEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

namespace GGL {

namespace {

// Length of one turn as GetProgress reads it. OnStealGoods counts 10 turns to a second, so the two
// must be changed together.
constexpr float TurnSeconds = 0.1f;

const QN::CPropsRegistration s_thiefBehaviorProps(CThiefBehavior::ClassId, CThiefBehaviorProperties::ClassId);

template <uint32_t Id>
using TThiefHandler = EGL::TEventHandler<Id, QN::CEvent, CThiefBehavior>;
template <int Id>
using TThiefTask = EGL::TTaskHandler<Id, EGL::CGLETaskArgs, CThiefBehavior>;

uint32_t TargetLink() {
    return ATTACHMENT_THIEF_TARGET_BUILDING.GetFixedID();
}

uint32_t SecureLink() {
    return ATTACHMENT_THIEF_SECURE_BUILDING.GetFixedID();
}

// Gives null for an id outside 1 to MaxPlayer or while there is no game logic, so id 0, which
// Deliver leaves in robbedPlayerID, finds nobody. Callers must test the result.
CPlayerStatus* PresentPlayer(int32_t player) {
    CGLGameLogic* logic = GetGameLogic();
    return logic && player >= 1 && player <= CPlayerManager::MaxPlayer ? logic->GetPlayerManager().GetPlayer(player)
                                                                        : nullptr;
}

// A building of another player that its thief's player is at war with.
bool CanBeRobbedBy(const EGL::CGLEEntity& thief, EGL::CGLEEntity* entity) {
    const CBuilding* building = CBuilding::FromEntity(entity);
    return building && building->CanGoodsBeStolen() && ArePlayersHostile(thief.GetPlayer(), building->GetPlayer());
}

bool CanTakeGoods(EGL::CGLEEntity* entity) {
    const CBuilding* building = CBuilding::FromEntity(entity);
    return building && building->CanSecureStolenGoods();
}

}  // namespace

const QN::CFieldInfo* CThiefBehaviorProperties::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CThiefBehaviorProperties;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("SecondsNeededToSteal", QN_FIELD_OFFSET(P, secondsNeededToSteal), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("MinimumAmountToSteal", QN_FIELD_OFFSET(P, minimumAmountToSteal), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("MaximumAmountToSteal", QN_FIELD_OFFSET(P, maximumAmountToSteal), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("CarryingModelID", QN_FIELD_OFFSET(P, carryingModelID), 4, &EGL::ModelFieldHandler),
        CFieldInfo::Member("StealGoodsTaskList", QN_FIELD_OFFSET(P, stealGoodsTaskList), 4, &EGL::TaskListFieldHandler),
        CFieldInfo::Member("SecureGoodsTaskList", QN_FIELD_OFFSET(P, secureGoodsTaskList), 4,
                           &EGL::TaskListFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CThiefBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = CThiefBehavior;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("StolenAmount", QN_FIELD_OFFSET(Self, stolenAmount), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("StolenType", QN_FIELD_OFFSET(Self, stolenType), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("RobbedPlayerID", QN_FIELD_OFFSET(Self, robbedPlayerID), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Hooks up tasks, events and one state after the base has added its own. Each registration names
// its id for the entity and, for tasks and events, again as the handler's template argument; the
// two must stay the same.
void CThiefBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CThiefBehavior;
    entity->AddTaskHandler(GoToTargetTask, new TThiefTask<GoToTargetTask>(this, &Self::OnGoToTarget));
    entity->AddTaskHandler(CheckGoToTargetTask, new TThiefTask<CheckGoToTargetTask>(this, &Self::OnCheckGoToTarget));
    entity->AddTaskHandler(GoToSecureTask, new TThiefTask<GoToSecureTask>(this, &Self::OnGoToSecure));
    entity->AddTaskHandler(CheckGoToSecureTask, new TThiefTask<CheckGoToSecureTask>(this, &Self::OnCheckGoToSecure));
    entity->AddTaskHandler(StealGoodsTask, new TThiefTask<StealGoodsTask>(this, &Self::OnStealGoods));
    entity->AddTaskHandler(SecureGoodsTask, new TThiefTask<SecureGoodsTask>(this, &Self::OnSecureGoods));
    entity->AddTaskHandler(SetModelTask, new TThiefTask<SetModelTask>(this, &Self::OnSetModel));
    entity->AddTaskHandler(IdleTask, new TThiefTask<IdleTask>(this, &Self::OnIdle));
    entity->AddEventHandler(KindQueries::IsThief, new TThiefHandler<KindQueries::IsThief>(this, &Self::OnIsThief));
    entity->AddEventHandler(SabotageEvents::StealOrder,
                            new TThiefHandler<SabotageEvents::StealOrder>(this, &Self::OnStealOrder));
    entity->AddEventHandler(SabotageEvents::SecureOrder,
                            new TThiefHandler<SabotageEvents::SecureOrder>(this, &Self::OnSecureOrder));
    entity->AddEventHandler(SabotageEvents::StealTargetLinkGone,
                            new TThiefHandler<SabotageEvents::StealTargetLinkGone>(this, &Self::OnTargetLinkGone));
    entity->AddEventHandler(SabotageEvents::SecureLinkGone,
                            new TThiefHandler<SabotageEvents::SecureLinkGone>(this, &Self::OnSecureLinkGone));
    entity->AddEventHandler(SabotageEvents::CarriesGoods,
                            new TThiefHandler<SabotageEvents::CarriesGoods>(this, &Self::OnCarriesGoods));
    entity->AddEventHandler(SabotageEvents::StealProgress,
                            new TThiefHandler<SabotageEvents::StealProgress>(this, &Self::OnProgress));
    entity->AddEventHandler(HeroEvents::AbilityInterrupted,
                            new TThiefHandler<HeroEvents::AbilityInterrupted>(this, &Self::OnInterrupted));
    entity->AddEventHandler(SabotageEvents::StolenAmount,
                            new TThiefHandler<SabotageEvents::StolenAmount>(this, &Self::OnStolenAmount));
    entity->AddEventHandler(SabotageEvents::StolenType,
                            new TThiefHandler<SabotageEvents::StolenType>(this, &Self::OnStolenType));
    entity->AddStateHandler(StealState, new EGL::TStateHandler<CThiefBehavior>(this, &Self::OnStealState));
}

void CThiefBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    // Props of another class, or none, give null here, and the methods that read m_props test for
    // it. The object is pointed to and not copied, so it has to outlive the behaviour.
    m_props = dynamic_cast<const CThiefBehaviorProperties*>(props);
}

EGL::CGLEEntity* CThiefBehavior::TargetBuilding() const {
    EGL::CGLEEntity* thief = GetEntity();
    return thief ? AbilityLinks::FirstHeld(*thief, TargetLink()) : nullptr;
}

EGL::CGLEEntity* CThiefBehavior::SecureBuilding() const {
    EGL::CGLEEntity* thief = GetEntity();
    return thief ? AbilityLinks::FirstHeld(*thief, SecureLink()) : nullptr;
}

void CThiefBehavior::PrepareBattle(EGL::CGLEEntity& thief) {
    if (HeroBattle::ReleaseTargets(thief))
        HeroBattle::SetCommand(thief, HeroEvent::CommandAbility);
}

void CThiefBehavior::WalkTo(EGL::CGLEEntity& building) {
    EGL::CGLEEntity* thief = GetEntity();
    CBuilding* target = CBuilding::FromEntity(&building);
    if (!thief || !target)
        return;
    EGL::CEventPosition walk(EGL::EventId::MoveToPosition, target->GetApproachPosition());
    thief->DispatchEvent(walk);
}

void CThiefBehavior::GoIdle() {
    if (EGL::CGLEEntity* thief = GetEntity())
        AbilityLinks::Tell(*thief, UnitEvents::GoIdle);
}

void CThiefBehavior::DropLinks() {
    if (EGL::CGLEEntity* thief = GetEntity()) {
        AbilityLinks::DropAll(*thief, TargetLink());
        AbilityLinks::DropAll(*thief, SecureLink());
    }
}

// Peers name the building: only one of a player at war with the thief's is robbed.
void CThiefBehavior::OnStealOrder(QN::CEvent* event) {
    const auto* order = EGL::EventCast<const EGL::CEvent1Entity>(event);
    EGL::CGLEEntity* thief = GetEntity();
    if (!order || !thief || !m_props)
        return;
    EGL::CGLEEntity* building = EGL::GetEntityByID(order->GetEntityID());
    // An order that fails here has changed nothing yet: links, battle targets and the running task
    // list stay as they were.
    if (!CanBeRobbedBy(*thief, building))
        return;
    PrepareBattle(*thief);
    // Old links go before the new one is made; the other way round, DropLinks would cut the new
    // link as well. The task list starts last because its tasks look up the building through that
    // link.
    DropLinks();
    EGL::AttachEntity(&thief->GetAttachable(), TargetLink(), building->GetID(), 0, SabotageEvents::StealTargetLinkGone);
    thief->SetTaskListByID(m_props->stealGoodsTaskList, true);
}

// Same steps as OnStealOrder, but with the secure link and without a test for war. A thief with
// empty hands is not turned away: it is sent all the same, and Deliver then adds nothing.
void CThiefBehavior::OnSecureOrder(QN::CEvent* event) {
    const auto* order = EGL::EventCast<const EGL::CEvent1Entity>(event);
    EGL::CGLEEntity* thief = GetEntity();
    if (!order || !thief || !m_props)
        return;
    EGL::CGLEEntity* building = EGL::GetEntityByID(order->GetEntityID());
    if (!CanTakeGoods(building))
        return;
    PrepareBattle(*thief);
    DropLinks();
    EGL::AttachEntity(&thief->GetAttachable(), SecureLink(), building->GetID(), 0, SabotageEvents::SecureLinkGone);
    thief->SetTaskListByID(m_props->secureGoodsTaskList, true);
}

// Also called directly by OnCheckGoToTarget with a null event, so the argument must stay unused. A
// thief missing from the regions is filed there again before it goes idle.
void CThiefBehavior::OnTargetLinkGone(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* thief = GetEntity();
    if (!thief)
        return;
    if (!thief->IsFiledInRegions())
        thief->RegisterInRegions();
    GoIdle();
}

void CThiefBehavior::OnSecureLinkGone(QN::CEvent* /*event*/) {
    GoIdle();
}

// Cuts the links only; goods already carried stay with the thief, so a later secure order can
// still bring them home.
void CThiefBehavior::OnInterrupted(QN::CEvent* /*event*/) {
    DropLinks();
}

void CThiefBehavior::OnIsThief(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueBool>(event))
        query->SetValue(true);
}

// CThiefCamouflageBehavior asks this each second and keeps the thief visible while the answer is
// true. An event of another type fails the cast and is left alone.
void CThiefBehavior::OnCarriesGoods(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueBool>(event))
        query->SetValue(stolenAmount > 0);
}

// Share of the wait that is over. With 5 seconds needed and 20 turns left, 2 seconds remain and
// the result is 1 - 2/5 = 0.6. The count is 0 both before a theft and after it, so 1.0 does not
// prove that one has just ended.
float CThiefBehavior::GetProgress() const {
    const uint32_t needed = m_props ? m_props->secondsNeededToSteal : 0;
    // Without a needed time there is nothing to wait for.
    if (needed == 0)
        return 1.0f;
    const float left = static_cast<float>(turnsToSteal) * TurnSeconds;
    const float progress = 1.0f - left / static_cast<float>(needed);
    return progress < 0.0f ? 0.0f : progress > 1.0f ? 1.0f : progress;
}

void CThiefBehavior::OnProgress(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueFloat>(event))
        query->SetValue(GetProgress());
}

void CThiefBehavior::OnStolenAmount(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event))
        query->SetValue(static_cast<int>(stolenAmount));
}

void CThiefBehavior::OnStolenType(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event))
        query->SetValue(stolenType);
}

// Tests the building again, because the war may have ended since the order; in that case no walk
// is started.
int CThiefBehavior::OnGoToTarget(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* thief = GetEntity();
    EGL::CGLEEntity* building = TargetBuilding();
    if (thief && CanBeRobbedBy(*thief, building))
        WalkTo(*building);
    return 0;
}

int CThiefBehavior::OnCheckGoToTarget(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* thief = GetEntity();
    const auto* moving = dynamic_cast<const EGL::CMovingEntity*>(thief);
    // Movement state 2: the walk stopped short of the building.
    if (moving && moving->GetMovementState() == EGL::CMovingEntity::MovementArrived) {
        // Gives the theft up: the link is cut and the handler for its loss is called directly,
        // which sends the thief idle.
        AbilityLinks::DropAll(*thief, TargetLink());
        OnTargetLinkGone(nullptr);
    }
    return 0;
}

int CThiefBehavior::OnGoToSecure(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* building = SecureBuilding();
    if (CanTakeGoods(building))
        WalkTo(*building);
    return 0;
}

int CThiefBehavior::OnCheckGoToSecure(EGL::CGLETaskArgs* /*task*/) {
    return 0;
}

int CThiefBehavior::OnStealGoods(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* thief = GetEntity();
    if (!thief)
        return 0;
    // Seconds beyond what the counter holds wait as long as it can count.
    const uint64_t turns = static_cast<uint64_t>(m_props ? m_props->secondsNeededToSteal : 0) * 10u;
    // 5 seconds make 50 turns. The product is taken in 64 bits because in 32 it would wrap from
    // 429496730 seconds on.
    turnsToSteal = turns > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(turns);
    thief->SetTaskState(StealState);
    return 0;
}

// The theft comes on the turn the count runs out: 50 turns after a count of
// 50, at once for a count of 0 (a thief loaded in the middle of a theft).
int CThiefBehavior::OnStealState(int /*thousandths*/) {
    // A count of 50 falls to 1 in 49 calls and the 50th steals. Testing for more than 1 also keeps
    // a count of 0 from wrapping round.
    if (turnsToSteal > 1) {
        --turnsToSteal;
        return -1;
    }
    turnsToSteal = 0;
    Steal();
    return -2;
}

// Draws from minimum up to but not including maximum. For 10 and 20 with a shifted seed of 37, 37
// % 10 = 7 gives 17, and 20 itself cannot come up. The shift leaves 16 bits, so the amount is at
// most minimum + 65535.
uint32_t CThiefBehavior::DrawAmount(uint32_t minimum, uint32_t maximum) {
    // This test and the next keep the unsigned difference from wrapping and the modulo from
    // dividing by zero.
    if (maximum < minimum)
        return 0;
    // Equal bounds leave nothing to draw from: the amount is the bound itself.
    if (maximum == minimum)
        return minimum;
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    const uint32_t seed = world ? world->RandomDraw() : 0;
    return minimum + (seed >> 16) % (maximum - minimum);
}

// Takes the goods from the owner's stock: the building decides which good, the stock limits the
// amount. A draw of 17 against a stock of 12.9 takes 12. A stock below 1 yields nothing, and then
// there is no reveal, no carrying model and no event.
void CThiefBehavior::Steal() {
    EGL::CGLEEntity* thief = GetEntity();
    EGL::CGLEEntity* target = TargetBuilding();
    if (!thief || !target || !m_props)
        return;
    // Asked again because the wait may have outlasted the war.
    if (CanBeRobbedBy(*thief, target)) {
        const int32_t victim = target->GetPlayer();
        // The fields have room for one kind of good. Deliver clears all three of them, so it has
        // to run before they are filled again below.
        if (stolenAmount != 0)
            Deliver(victim);
        stolenType = static_cast<int32_t>(CBuilding::FromEntity(target)->GetGoodToSteal());
        uint32_t amount = DrawAmount(m_props->minimumAmountToSteal, m_props->maximumAmountToSteal);
        robbedPlayerID = victim;
        CPlayerStatus* status = PresentPlayer(victim);
        const float held = status ? status->resources.GetAmount(stolenType, false) : 0.0f;
        // The cap is the largest float below 2^32; converting a larger one to uint32_t would be
        // undefined.
        const uint32_t available = held >= 1.0f ? static_cast<uint32_t>(held < 4294967040.0f ? held : 4294967040.0f)
                                                : 0u;
        if (amount > available)
            amount = available;
        stolenAmount = amount;
        // A missing player made available 0, so an amount other than 0 also proves that status is
        // not null.
        if (amount != 0) {
            // CThiefCamouflageBehavior answers this event by setting its hidden seconds to 0.
            AbilityLinks::Tell(*thief, HeroEvents::Revealed);
            status->resources.Subtract(stolenType, static_cast<float>(amount), 0.0f);
            thief->SetModel(m_props->carryingModelID);
            EGL::CGlobalEventPoster& poster = EGL::CGlobalEventPoster::GetInstance();
            poster.Post(CFeedbackEventBattling(FeedbackEvents::Battling, thief->GetPlayer(), thief->GetID(),
                                               thief->GetPosition(), victim));
            EGL::CNetEventEntityIDAndInteger hurt(EGL::FeedbackEvents::EntityHurt);
            hurt.entityId = target->GetID();
            hurt.value = 1;
            poster.Post(hurt);
            QN::Log("Thief %u of player %d steals %u of good %d from building %u of player %d.\n",
                    static_cast<unsigned>(thief->GetID()), thief->GetPlayer(), static_cast<unsigned>(amount),
                    stolenType, static_cast<unsigned>(target->GetID()), victim);
        }
    }
    // Reached whether or not anything was taken, so a theft that yields nothing also lets the
    // building go.
    thief->GetAttachable().DetachEntity(TargetLink(), target->GetID(), false);
}

// OnSecureGoods passes the thief's own player, Steal the player being robbed. The fields are
// cleared even when the player is not found, so the goods are then gone and not kept for a later
// try.
void CThiefBehavior::Deliver(int32_t player) {
    CPlayerStatus* status = PresentPlayer(player);
    if (status && stolenAmount != 0 && stolenType != 0)
        status->resources.Add(stolenType, static_cast<float>(stolenAmount));
    stolenAmount = 0;
    stolenType = 0;
    robbedPlayerID = 0;
}

int CThiefBehavior::OnSecureGoods(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* thief = GetEntity();
    if (!thief)
        return 0;
    // Logged first, since Deliver clears the amount and the type.
    if (stolenAmount != 0)
        QN::Log("Thief %u of player %d brings %u of good %d home.\n", static_cast<unsigned>(thief->GetID()),
                thief->GetPlayer(), static_cast<unsigned>(stolenAmount), stolenType);
    Deliver(thief->GetPlayer());
    AbilityLinks::DropAll(*thief, SecureLink());
    return 0;
}

// Chooses the model from the load alone: the carrying model with goods, 0 without goods or props.
// Run after OnSecureGoods it sets 0, as Deliver has emptied the load.
int CThiefBehavior::OnSetModel(EGL::CGLETaskArgs* /*task*/) {
    if (EGL::CGLEEntity* thief = GetEntity())
        thief->SetModel(stolenAmount != 0 && m_props ? m_props->carryingModelID : 0);
    return 0;
}

int CThiefBehavior::OnIdle(EGL::CGLETaskArgs* /*task*/) {
    GoIdle();
    return 0;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CThiefBehaviorProperties);
QN_REGISTER_CLASS(GGL::CThiefBehavior);
