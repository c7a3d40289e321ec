/*
 * Makes an entity fight: it holds a target, decides from its command how far to engage, and
 * answers battle events, tasks and questions. AddHandlers wires the methods to the entity, then
 * SetProps supplies the type's values. A hit or a call for help passes a chain of checks,
 * SetAttackTarget links the enemy and EnterBattleTaskList switches to the battle list, whose tasks
 * come back through the handlers. The target is kept as an attachment link, not as a field. The
 * field command steers ranges and freedom of choice, and helping marks a target taken for someone
 * else.
 */
#include "logic/behaviours/battle/BattleBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/battle/BattleBehaviorProps.h"
#include "logic/behaviours/battle/BattleSupport.h"
#include "logic/behaviours/battle/DamageOfHit.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Grid.h"
#include "logic/engine/HandlerMap.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/EntityProfile.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/LogicUtilities.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace GGL {

namespace {

using namespace BattleSupport;

// The task type that RunAnimationTask writes into its arguments.
constexpr int SetAnimTask = 3;
// Bounds the detach loops should a link refuse to go.
constexpr int MaxDetaches = 1024;

// Pairs the behaviour's class id with that of the props class SetProps expects.
const QN::CPropsRegistration s_battleBehaviorProps(CBattleBehavior::ClassId, CBattleBehaviorProps::ClassId);

// The link type under which a fighter holds its target. Setting, reading and dropping a target
// must all use this same id.
uint32_t TargetType() {
    return ATTACHMENT_ATTACKER_TARGET.GetID();
}

// The id is part of the handler's type, so it appears twice at each registration, once as argument
// and once in the template; the two must agree.
template <uint32_t Id, class Payload = QN::CEvent>
using TBattleHandler = EGL::TEventHandler<Id, Payload, CBattleBehavior>;
template <int Id>
using TBattleTask = EGL::TTaskHandler<Id, EGL::CGLETaskArgs, CBattleBehavior>;

// Saves the square root, so the result must be compared with a squared range: offsets 3 and 4 give
// 25, to be held against 5 * 5.
float DistanceSquared(const EGL::C2DVector& a, const EGL::C2DVector& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The exploration of the unit truncated, in world units.
float ExplorationRange(const EGL::CGLEEntity& entity) {
    // The fraction is lost before scaling: a value of 27.9 gives 2700, not 2790.
    return static_cast<float>(Truncate(entity.GetExplorationValue())) * 100.0f;
}

void ReportWrongProps(const EGL::CGLEEntity* entity, const EGL::CGLEBehaviorProps* props) {
    // Once per entity type: a type without battle props would fill the log otherwise.
    static std::set<uint32_t> reported;
    // A missing entity is counted as type 0 and so is also logged once.
    const uint32_t type = entity ? entity->GetType() : 0;
    if (reported.insert(type).second)
        QN::Log("Entity type %u: the battle behaviour needs GGL::CBattleBehaviorProps (got class 0x%08X); the "
                "units of the type do not fight.\n",
                static_cast<unsigned>(type), props ? static_cast<unsigned>(props->GetClassIdentifier()) : 0u);
}

// Answers 0x15049 (in the battle task list?) from the entity alone: path
// searches ask it of every hostile soldier they meet, and reading the
// behaviour object as well would cost one more cache miss each time. The
// type's battle task list stands in the call itself.
class CInBattleListAnswer final : public EGL::IEventHandler {
public:
    using CCall = EGL::TDirectCall<void, QN::CEvent*>;

    // Keeps a reference to the entity but a copy of the list id, so the entity must outlive the
    // handler, and a change of the props' list does not reach it.
    CInBattleListAnswer(const EGL::CGLEEntity& entity, uint32_t battleTaskList)
        : m_entity(entity), m_battleTaskList(battleTaskList) {}

    void Handle(QN::CEvent* event) override { Answer(m_entity, m_battleTaskList, event); }
    // Describes the answer as a plain function call that needs no handler object: the entity goes
    // in as the object, and the bytes reserved for a method carry the task list id.
    void GetDirectCall(CCall& call) override {
        call = {};
        // The const is cast away only to fit the record; CallDirect puts it back before use.
        call.object = const_cast<EGL::CGLEEntity*>(&m_entity);
        call.thunk = &CallDirect;
        // CallDirect copies these bytes out again, so both sides must keep the same type and size.
        std::memcpy(call.method, &m_battleTaskList, sizeof m_battleTaskList);
    }

private:
    // Shared by Handle and CallDirect, so both ways of asking give the same answer.
    static void Answer(const EGL::CGLEEntity& entity, uint32_t battleTaskList, QN::CEvent* event) {
        // A list id of 0 means the type has no battle list. It answers false even for an entity
        // whose own list id is 0.
        if (auto* query = EGL::EventCast<EGL::CEventGetValueBool>(event))
            query->SetValue(battleTaskList != 0 && entity.GetTaskListID() == battleTaskList);
    }
    static void CallDirect(const CCall& call, QN::CEvent* event) {
        uint32_t battleTaskList = 0;
        std::memcpy(&battleTaskList, call.method, sizeof battleTaskList);
        Answer(*static_cast<const EGL::CGLEEntity*>(call.object), battleTaskList, event);
    }

    const EGL::CGLEEntity& m_entity;
    uint32_t m_battleTaskList;
};

}  // namespace

// Describes the fields by name, offset, size and handler, so that general code can reach them
// without knowing the class. A new field that must be covered needs an entry whose size matches
// its type. The props pointer and the cached melee answer are not listed: SetProps and
// IsOwnerMelee fill them.
const QN::CFieldInfo* CBattleBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = CBattleBehavior;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CBehaviorFollow), CBehaviorFollow::GetFieldTable()),
        CFieldInfo::Member("LatestHitTurn", QN_FIELD_OFFSET(Self, latestHitTurn), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("LatestAttackerID", QN_FIELD_OFFSET(Self, latestAttackerId), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("BattleStatus", QN_FIELD_OFFSET(Self, battleStatus), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("NoMoveNecessary", QN_FIELD_OFFSET(Self, noMoveNecessary), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("NormalRangeCheckNecessary", QN_FIELD_OFFSET(Self, normalRangeCheckNecessary), 1,
                           &QN::BoolFieldHandler),
        CFieldInfo::Member("Command", QN_FIELD_OFFSET(Self, command), 4, &QN::IntFieldHandler),
        CFieldInfo::Embedded("AttackMoveTarget", QN_FIELD_OFFSET(Self, attackMoveTarget), sizeof(EGL::C2DVector),
                             EGL::GetPositionFieldTable()),
        CFieldInfo::Member("Helping", QN_FIELD_OFFSET(Self, helping), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("MilliSecondsToWait", QN_FIELD_OFFSET(Self, milliSecondsToWait), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("MSToPlayHitAnimation", QN_FIELD_OFFSET(Self, msToPlayHitAnimation), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Member("HitPlayed", QN_FIELD_OFFSET(Self, hitPlayed), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("LatestAttackTurn", QN_FIELD_OFFSET(Self, latestAttackTurn), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Runs the base class's registration first and then adds its own. Without an entity only the base
// part runs. The handlers are passed to the entity, and this class keeps no pointer to them.
void CBattleBehavior::AddHandlers(uint32_t id) {
    CBehaviorFollow::AddHandlers(id);
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    using Self = CBattleBehavior;
    using E1 = EGL::CEvent1Entity;
    // Task ids as they stand in the task lists: when the entity reaches such a task, the bound
    // method runs.
    e->AddTaskHandler(95, new TBattleTask<95>(this, &Self::OnMoveToTarget));
    e->AddTaskHandler(104, new TBattleTask<104>(this, &Self::OnCheckRange));
    e->AddTaskHandler(96, new TBattleTask<96>(this, &Self::OnSetOrientationToTarget));
    e->AddTaskHandler(97, new TBattleTask<97>(this, &Self::OnSetAttackAnim));
    e->AddTaskHandler(94, new TBattleTask<94>(this, &Self::OnHurt));
    e->AddTaskHandler(110, new TBattleTask<110>(this, &Self::OnFireProjectile));
    e->AddTaskHandler(98, new TBattleTask<98>(this, &Self::OnSetBattleIdleAnim));
    e->AddTaskHandler(129, new TBattleTask<129>(this, &Self::OnBattleWaitUntil));
    e->AddTaskHandler(174, new TBattleTask<174>(this, &Self::OnSetLatestAttackTurn));
    e->AddTaskHandler(175, new TBattleTask<175>(this, &Self::OnWaitForLatestAttack));
    e->AddTaskHandler(176, new TBattleTask<176>(this, &Self::OnResolveBattleCollision));
    e->AddEventHandler(BattleEvents::CallForHelp,
                       new TBattleHandler<BattleEvents::CallForHelp, E1>(this, &Self::OnCallForHelp));
    e->AddEventHandler(BattleEvents::AttackedBy,
                       new TBattleHandler<BattleEvents::AttackedBy, E1>(this, &Self::OnAttacked));
    e->AddEventHandler(BattleEvents::SetTarget,
                       new TBattleHandler<BattleEvents::SetTarget, E1>(this, &Self::OnSetTarget));
    e->AddEventHandler(BattleEvents::DamageClass,
                       new TBattleHandler<BattleEvents::DamageClass>(this, &Self::OnGetDamageClass));
    e->AddEventHandler(BattleEvents::GetBattleStatus,
                       new TBattleHandler<BattleEvents::GetBattleStatus>(this, &Self::OnGetBattleStatus));
    e->AddEventHandler(BattleEvents::SetBattleStatus,
                       new TBattleHandler<BattleEvents::SetBattleStatus>(this, &Self::OnSetBattleStatus));
    e->AddEventHandler(BattleEvents::EnterBattle,
                       new TBattleHandler<BattleEvents::EnterBattle>(this, &Self::OnEnterBattle));
    e->AddEventHandler(BattleEvents::GetLatestAttacker,
                       new TBattleHandler<BattleEvents::GetLatestAttacker>(this, &Self::OnGetLatestAttacker));
    e->AddEventHandler(BattleEvents::GetLatestHitTurn,
                       new TBattleHandler<BattleEvents::GetLatestHitTurn>(this, &Self::OnGetLatestHitTurn));
    e->AddEventHandler(EGL::EventId::Resumed, new TBattleHandler<EGL::EventId::Resumed>(this, &Self::OnResumed));
    e->AddEventHandler(BattleEvents::Damage, new TBattleHandler<BattleEvents::Damage>(this, &Self::OnGetDamage));
    e->AddEventHandler(BattleEvents::GetBattleBehavior,
                       new TBattleHandler<BattleEvents::GetBattleBehavior>(this, &Self::OnGetBehavior));
    e->AddEventHandler(MovementEvents::StopBattle,
                       new TBattleHandler<MovementEvents::StopBattle>(this, &Self::OnPlayWalkAnimation));
    e->AddEventHandler(KindQueries::HasBattleBehavior,
                       new TBattleHandler<KindQueries::HasBattleBehavior>(this, &Self::OnHasBattleBehavior));
    // State handlers are keyed by state, not by task or event.
    e->AddStateHandler(BattleFollowState, new EGL::TStateHandler<Self>(this, &Self::OnBattleFollowState));
    e->AddStateHandler(WaitState, new EGL::TStateHandler<Self>(this, &Self::OnWaitState));
}

// The cast leaves null for missing props and for props of another class. The entity then stays
// usable but cannot enter battle, as the methods here test the pointer before they read from it.
void CBattleBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    CBehaviorFollow::SetProps(props);
    m_battleProps = dynamic_cast<const CBattleBehaviorProps*>(props);
    EGL::CGLEEntity* e = GetEntity();
    if (!m_battleProps)
        ReportWrongProps(e, props);
    // Added with the props, which come after the handlers and name the list.
    else if (e)
        e->AddEventHandler(BattleEvents::InBattleList, new CInBattleListAnswer(*e, m_battleProps->battleTaskList));
}

// The qualified name calls exactly this version, so an override of SetProps in a derived class is
// not run from here.
void CBattleBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    CBattleBehavior::SetProps(props);
}

// Commands and ranges.

void CBattleBehavior::SetCommand(int32_t value) {
    // Tells the entity that its ability is broken off while the old command is still in place, so
    // handlers of the event still see CommandAbility. Setting CommandAbility once more sends the
    // event too.
    if (command == CommandAbility)
        if (EGL::CGLEEntity* e = GetEntity())
            Send(*e, HeroEvents::AbilityInterrupted);
    command = value;
}

// Leaves the argument untouched when there is no entity.
void CBattleBehavior::GetBattlePosition(EGL::C2DVector& position) {
    if (const EGL::CGLEEntity* e = GetEntity())
        position = e->GetPosition();
}

// Has no territory of its own to test: the question goes to the battle behaviour of the leader
// that holds this entity as a soldier. Without a leader the answer is false.
bool CBattleBehavior::IsInTerritory(const EGL::C2DVector& position, float radius) {
    EGL::CGLEEntity* e = GetEntity();
    EGL::CGLEEntity* leader = e ? EGL::GetEntityByID(HeldBy(*e, ATTACHMENT_LEADER_SOLDIER.GetID())) : nullptr;
    if (!leader)
        return false;
    CEventGetValueBattle query(BattleEvents::GetBattleBehavior);
    leader->DispatchEvent(query);
    CBattleBehavior* battle = query.GetValue();
    // The comparison with this stops an endless recursion should the leader's query lead back
    // here.
    return battle && battle != this && battle->IsInTerritory(position, radius);
}

// Starts from the props' maximum range and passes it through the handler map, which answers for
// this very entity. Without an entity or props the range is 0.
float CBattleBehavior::GetAttackRange() {
    const EGL::CGLEEntity* e = GetEntity();
    if (!e || !m_battleProps)
        return 0.0f;
    float r = EGL::CHandlerMap::Call(e->GetID(), CEntityProfile::MaxRange, m_battleProps->maxRange);
    // The weather first: in clear weather no type lookup is needed.
    const int32_t weather = WeatherState();
    if ((weather == 2 || weather == 3) && e->IsInCategory(CategoryMelee.GetID()))
        r = r * (weather == 2 ? Rules().weatherExplorationBuildingRainFactor
                              : Rules().weatherExplorationBuildingSnowFactor);
    return r;
}

// Answers the squared distance up to which an enemy is taken on, ready for DistanceSquared: a
// range of 2000 gives 4000000. A negative result means no limit, so callers must test the sign
// before they compare.
float CBattleBehavior::GetEngageRangeSquared() {
    const EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return 0.0f;
    float range = 0.0f;
    switch (command) {
    case CommandAttack:
    case CommandPatrol:
    case CommandGuard: range = ExplorationRange(*e); break;
    // Returned at once and unsquared, as the marker for no limit.
    case CommandAggressive: return -1.0f;
    case CommandDefend: range = Rules().militaryDefendRange; break;
    case CommandAttackMove: range = Rules().attackMoveRange; break;
    case CommandStand: range = GetAttackRange(); break;
    case CommandCivilianDefense: range = Rules().civilianDefenseRadius; break;
    default: range = 0.0f; break;
    }
    // Squaring would turn a negative range of -1 into a limit of 1, so negative values pass
    // through unchanged.
    return range < 0.0f ? range : range * range;
}

// Tells whether the command allows fighting this target. A soldier leaves the decision to its
// leader's behaviour, so a whole troop follows the leader's command and measures from the leader.
bool CBattleBehavior::IsTargetInCommandZone(EGL::CGLEEntity* target) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e || !target)
        return false;
    const uint32_t leaderId = HeldBy(*e, ATTACHMENT_LEADER_SOLDIER.GetID());
    if (EGL::CGLEEntity* leader = EGL::GetEntityByID(leaderId)) {
        CEventGetValueBattle query(BattleEvents::GetBattleBehavior);
        leader->DispatchEvent(query);
        CBattleBehavior* battle = query.GetValue();
        // Without the second test an entity that found itself here would call itself forever.
        if (battle && battle != this)
            return battle->IsTargetInCommandZone(target);
    }
    const float distance = e->GetPosition().Distance(target->GetPosition());
    // Being terrorized comes before the command: only targets already within attack range count.
    if (HeldBy(*e, ATTACHMENT_INFLICTOR_TERRORIZED.GetID()) != 0)
        return distance <= GetAttackRange();
    switch (command) {
    case CommandDefend: return distance <= Rules().militaryDefendRange;
    // Exploration and attack range are added, so with 2000 and 300 the radius is 2300.
    case CommandPatrol: return IsInTerritory(target->GetPosition(), ExplorationRange(*e) + GetAttackRange());
    case CommandGuard: {
        EGL::CGLEEntity* leader = EGL::GetEntityByID(leaderId);
        // A leader can still be found here if it has no battle behaviour of its own; then its
        // guard link is the one that counts.
        EGL::CGLEEntity& guard = leader ? *leader : *e;
        const EGL::CGLEEntity* guarded = EGL::GetEntityByID(Holding(guard, ATTACHMENT_GUARD_GUARDED.GetID()));
        if (!guarded)
            return false;
        // Measured from the guarded entity, not from the guard, so the zone moves along with what
        // is protected. Once nothing is guarded, no target is in the zone.
        return guarded->GetPosition().Distance(target->GetPosition()) <= ExplorationRange(*e) + GetAttackRange();
    }
    case CommandStand: return distance <= GetAttackRange();
    default: return true;
    }
}

// Tells whether the target can be hit from the present position. Buildings and persons are
// measured differently, and other kinds of entity are never in range.
bool CBattleBehavior::IsTargetInRange(EGL::CGLEEntity* target) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e || !target)
        return false;
    const float r = GetAttackRange();
    if (CBuilding* building = CBuilding::FromEntity(target)) {
        // Measures to the edge of the inner circle: at distance 700 with an inner radius of 450
        // there are 250 left, which a range of 300 covers.
        if (e->GetPosition().Distance(building->GetPosition()) - building->GetInnerRadius() <= r)
            return true;
        // The circle need not match the building's real outline, so a position inside its area
        // counts as well.
        return building->IsPositionInArea(e->GetPosition());
    }
    if (IsPersonUnit(*target))
        return DistanceSquared(e->GetPosition(), target->GetPosition()) <= r * r;
    return false;
}

// Targets.

uint32_t CBattleBehavior::HeldUnder(uint32_t attachmentType) const {
    // Answers the id held under the link type, or 0 for both no entity and no link.
    EGL::CGLEEntity* e = GetEntity();
    return e ? Holding(*e, attachmentType) : 0;
}

void CBattleBehavior::DetachAllUnder(uint32_t attachmentType) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    for (int i = 0; i < MaxDetaches; ++i) {
        // Asked afresh on each pass because the detach before it has changed the links; 0 means
        // that none is left.
        const uint32_t held = Holding(*e, attachmentType);
        if (held == 0)
            break;
        e->GetAttachable().DetachEntity(attachmentType, held);
    }
}

// Null has two meanings: no target is linked, or the linked id no longer finds an entity.
// HeldUnder tells them apart.
EGL::CGLEEntity* CBattleBehavior::GetCurrentTarget() const {
    const uint32_t id = HeldUnder(TargetType());
    return id ? EGL::GetEntityByID(id) : nullptr;
}

// Replaces the target link. An id of 0 or one that finds no entity leaves the present target as it
// is, so this method cannot be used to clear it.
void CBattleBehavior::SetAttackTarget(uint32_t entityId) {
    EGL::CGLEEntity* e = GetEntity();
    EGL::CGLEEntity* named = entityId ? EGL::GetEntityByID(entityId) : nullptr;
    if (!e || !named)
        return;
    // A building that stands on a foundation is attacked through the foundation: if entity 57
    // holds foundation 40, the link goes to 40. GetCurrentTarget then answers 40, not the id that
    // was passed in.
    const uint32_t foundation = Holding(*named, ATTACHMENT_TOP_ENTITY_FOUNDATION.GetID());
    const uint32_t effective = foundation ? foundation : entityId;
    EGL::CGLEAttachableBase& links = e->GetAttachable();
    // Compared after the switch to the foundation, so naming either of the two again keeps the
    // link and does not detach and attach it anew.
    if (links.HasLinkToEntity(TargetType(), effective))
        return;
    // The old link goes first, since HeldUnder reads a single target.
    if (const uint32_t current = HeldUnder(TargetType()))
        links.DetachEntity(TargetType(), current);
    // The link carries TargetGone, the same event that PostTargetLost and DropTarget send
    // themselves.
    EGL::AttachEntity(&links, TargetType(), effective, 0, BattleEvents::TargetGone);
}

// Clears the commanded target and the followed entity as well as the target, so no older order
// pulls the unit back.
void CBattleBehavior::ReleaseAttachedTargets() {
    DetachAllUnder(TargetType());
    DetachAllUnder(ATTACHMENT_ATTACKER_COMMAND_TARGET.GetID());
    DetachAllUnder(ATTACHMENT_FOLLOWER_FOLLOWED.GetID());
}

// Switches to the battle task list unless the unit is in the middle of a blow or inside a
// barracks.
void CBattleBehavior::EnterBattleTaskList() {
    EGL::CGLEEntity* e = GetEntity();
    if (!e || !m_battleProps)
        return;
    const bool inBattleList = e->GetTaskListID() == m_battleProps->battleTaskList;
    // Both conditions must hold for the list to be left running: status hitting and the battle
    // list current. Setting the list then would cut the blow short.
    if (!(battleStatus == StatusHitting && inBattleList) && Holding(*e, ATTACHMENT_FIGHTER_BARRACKS.GetID()) == 0)
        e->SetTaskListByID(m_battleProps->battleTaskList, true);
    // Cleared even when the list was not switched. OnCallForHelp therefore sets it after this
    // call, not before.
    helping = false;
}

// Announces the loss to the entity itself, with the id of the linked target or 0 for none. The
// link stays; DropTarget is the one that removes it.
void CBattleBehavior::PostTargetLost() {
    if (EGL::CGLEEntity* e = GetEntity())
        SendEntity(*e, BattleEvents::TargetGone, HeldUnder(TargetType()));
}

void CBattleBehavior::DropTarget(EGL::CGLEEntity& target) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    // The link is removed before the event goes out, so handlers of TargetGone no longer find this
    // target attached.
    const uint32_t id = target.GetID();
    e->GetAttachable().DetachEntity(TargetType(), id);
    SendEntity(*e, BattleEvents::TargetGone, id);
}

// Questions.

bool CBattleBehavior::IsMelee(const EGL::CGLEEntity* entity) {
    // One pass over the type's categories: soldiers count the melee attackers
    // of every candidate target this way.
    const EGL::CGLEEntityProps* props = entity ? entity->GetTypeProps() : nullptr;
    if (!props)
        return false;
    const uint32_t melee = CategoryMelee.GetID();
    const uint32_t sword = CategorySword.GetID();
    const uint32_t spear = CategorySpear.GetID();
    // One match is enough: a type that lists just the sword or the spear category counts as melee
    // too.
    return std::ranges::any_of(props->categories,
                               [&](uint32_t c) { return c == melee || c == sword || c == spear; });
}

bool CBattleBehavior::IsOwnerMelee() const {
    // An entity keeps its type: asked once, soldiers ask it whenever they choose a target.
    if (m_ownerMelee == MeleeUnknown) {
        // Without an entity the answer is false but is not stored, so a later call can still find
        // the real one.
        const EGL::CGLEEntity* e = GetEntity();
        if (!e)
            return false;
        m_ownerMelee = IsMelee(e) ? MeleeYes : MeleeNo;
    }
    return m_ownerMelee == MeleeYes;
}

float CBattleBehavior::GetMinRange() const {
    return m_battleProps ? m_battleProps->minRange : 0.0f;
}

// Looks at the command alone. Unlike IsFreeToFight and MayAutoAttack it lets CommandAttack pass.
bool CBattleBehavior::HasFreeTargetChoice() const {
    return command == CommandAttack || command == CommandAggressive || command == CommandDefend;
}

// The gate for reacting to hits and calls for help. An order to attack, to move or to use an
// ability must not be interrupted, and a soldier held by a leader does not choose for itself.
bool CBattleBehavior::IsFreeToFight() {
    EGL::CGLEEntity* e = GetEntity();
    if (!e || command == CommandAttack || command == CommandMove || command == CommandAbility)
        return false;
    return e->GetHealth() >= 1 && HeldBy(*e, ATTACHMENT_LEADER_SOLDIER.GetID()) == 0;
}

// Stricter than IsFreeToFight in that it also bars CommandGuard, terrorized and camouflaged units,
// but it does not ask whether a leader holds the unit.
bool CBattleBehavior::MayAutoAttack() {
    EGL::CGLEEntity* e = GetEntity();
    if (!e || HeldBy(*e, ATTACHMENT_INFLICTOR_TERRORIZED.GetID()) != 0)
        return false;
    if (command == CommandAttack || command == CommandGuard || command == CommandMove || command == CommandAbility)
        return false;
    // Camouflage is asked last because it costs a query to the entity, which the cheaper tests
    // often spare.
    return e->GetHealth() != 0 && !AskBool(*e, BattleEvents::Camouflaged);
}

// Animations and positions.

void CBattleBehavior::RunAnimationTask(uint32_t animation) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    // The animation is set by running a task at once, outside the task list, so the same handler
    // does the work in both cases.
    EGL::CGLETaskArgsAnimation task;
    task.taskType = SetAnimTask;
    task.animId = animation;
    e->ExecuteTask(task);
}

// For tasks that need nothing beyond their type.
void CBattleBehavior::RunPlainTask(int taskId) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e)
        return;
    EGL::CGLETaskArgs task;
    task.taskType = static_cast<uint32_t>(taskId);
    e->ExecuteTask(task);
}

// Plays only while the entity's model is 0; with another model set, the animation is left alone.
void CBattleBehavior::PlayBattleWalkAnimation() {
    const EGL::CGLEEntity* e = GetEntity();
    if (e && m_battleProps && e->GetModel() == 0)
        RunAnimationTask(m_battleProps->battleWalkAnim);
}

void CBattleBehavior::PlayBattleIdleAnimation() {
    // An animation id of 0 means the type has none, and the present one goes on.
    if (m_battleProps && m_battleProps->battleIdleAnim != 0)
        RunAnimationTask(m_battleProps->battleIdleAnim);
}

void CBattleBehavior::FindFreePositionNear(EGL::C2DVector& position) {
    EGL::CGLEEntity* e = GetEntity();
    EGL::CGLEGameLogic* world = e ? e->GetWorld() : nullptr;
    const EGL::CGLELandscape* landscape = world ? world->GetLandscape() : nullptr;
    if (!landscape)
        return;
    // A position that is on the map and not blocked is kept. The map test comes first, so the grid
    // is asked only about positions that lie on it.
    if (landscape->IsInWorld(position) && !landscape->IsPositionBlocked(position, EGL::CGrid::Blocked))
        return;
    // The argument is overwritten, so the caller loses the position it asked for.
    position = landscape->FindFreePosition(position, EGL::CGrid::Blocked, e);
}

void CBattleBehavior::FreeAttackMoveTarget() {
    FindFreePositionNear(attackMoveTarget);
}

void CBattleBehavior::GetProjectileStartPosition(EGL::C2DVector& position) const {
    const EGL::CGLEEntity* e = GetEntity();
    if (!e || !m_battleProps)
        return;
    // The offset is given relative to the facing, with right as negative y, and is then turned by
    // the orientation. At orientation 0, front 50 and right 10 give an offset of 50 and -10.
    const EGL::C2DVector offset =
        EGL::C2DVector{m_battleProps->projectileOffsetFront, -m_battleProps->projectileOffsetRight}.Rotated(
            e->GetOrientation());
    position = {e->GetPosition().x + offset.x, e->GetPosition().y + offset.y};
}

int32_t CBattleBehavior::ComputeDamage(EGL::CGLEEntity& target) {
    EGL::CGLEEntity* e = GetEntity();
    // The qualifier is needed: inside the class the plain name would find this method and not the
    // free function.
    return e && m_battleProps ? GGL::ComputeDamage(*m_battleProps, *e, target) : 0;
}

float CBattleBehavior::GetDamageClassFactor(EGL::CGLEEntity& target) {
    // A factor of 1 leaves damage unchanged when there are no props.
    return m_battleProps ? GGL::GetDamageClassFactor(*m_battleProps, target) : 1.0f;
}

// Decides whether a new attacker is worth leaving the present target for. An attacker that no
// longer exists never is; a target that no longer exists always gives way.
bool CBattleBehavior::ShouldSwitchTarget(uint32_t attackerId, uint32_t targetId) {
    if (attackerId == 0 || !EGL::GetEntityByID(attackerId))
        return false;
    EGL::CGLEEntity* target = targetId ? EGL::GetEntityByID(targetId) : nullptr;
    if (!target)
        return true;
    // A building is left only if nothing stands on it as a foundation; while it carries a top
    // entity the unit stays with it.
    if (CBuilding::FromEntity(target))
        return Holding(*target, ATTACHMENT_FOUNDATION_TOP_ENTITY.GetID()) == 0;
    // Any military target is kept, so a unit leaves a worker to face its attacker but does not hop
    // from soldier to soldier.
    return !target->IsInCategory(CategoryMilitary.GetID());
}

// Events.

void CBattleBehavior::OnCallForHelp(EGL::CEvent1Entity* event) {
    EGL::CGLEEntity* e = GetEntity();
    // The dead and those inside a barracks do not react.
    if (!e || !event || e->GetHealth() <= 0 || Holding(*e, ATTACHMENT_FIGHTER_BARRACKS.GetID()) != 0)
        return;
    // The raw link is tested too, because a target whose entity is gone gives null above while its
    // link still exists.
    if (GetCurrentTarget() || HeldUnder(TargetType()) != 0 || !IsFreeToFight())
        return;
    EGL::CGLEEntity* enemy = EGL::GetEntityByID(event->GetEntityID());
    if (!enemy)
        return;
    const float engage = GetEngageRangeSquared();
    // A negative limit means none, so the distance is compared only from 0 upwards.
    if (engage >= 0.0f && DistanceSquared(e->GetPosition(), enemy->GetPosition()) > engage)
        return;
    SetAttackTarget(enemy->GetID());
    EnterBattleTaskList();
    // Set last, since EnterBattleTaskList clears it. While it is set, OnAttacked may swap this
    // target for the unit's own attacker without further questions.
    helping = true;
}

void CBattleBehavior::OnAttacked(EGL::CEvent1Entity* event) {
    EGL::CGLEEntity* e = GetEntity();
    if (!e || !event || e->GetHealth() <= 0 || Holding(*e, ATTACHMENT_FIGHTER_BARRACKS.GetID()) != 0)
        return;
    const uint32_t attackerId = event->GetEntityID();
    // The hit is recorded before the unit's freedom to fight is checked, so the queries for the
    // latest hit also answer for units that may not strike back.
    latestHitTurn = CurrentTurn();
    latestAttackerId = attackerId;
    hitPlayed = false;
    if (!IsFreeToFight())
        return;
    const uint32_t current = HeldUnder(TargetType());
    // An existing target is kept unless it was taken on to help others or ShouldSwitchTarget
    // prefers the attacker.
    if (current != 0 && !helping && !ShouldSwitchTarget(attackerId, current))
        return;
    EGL::CGLEEntity* attacker = EGL::GetEntityByID(attackerId);
    if (!attacker)
        return;
    // A melee unit ignores an attacker in another sector, however near it is.
    if (e->IsInCategory(CategoryMelee.GetID()) && attacker->GetSector() != e->GetSector())
        return;
    // Hostile only: not the own side, not an absent player, not friends or neutrals.
    if (attacker->GetPlayer() == e->GetPlayer() || !ArePlayersHostile(e->GetPlayer(), attacker->GetPlayer()))
        return;
    EGL::C2DVector own;
    GetBattlePosition(own);
    const float engage = GetEngageRangeSquared();
    if (engage >= 0.0f && DistanceSquared(own, attacker->GetPosition()) > engage)
        return;
    // SetAttackTarget would replace only the target link; this also drops the commanded target and
    // the followed entity.
    if (current != 0)
        ReleaseAttachedTargets();
    SetAttackTarget(attackerId);
    EnterBattleTaskList();
}

// Takes the target without testing command, range or hostility and does not start the battle list;
// EnterBattle is the event for that.
void CBattleBehavior::OnSetTarget(EGL::CEvent1Entity* event) {
    if (event)
        SetAttackTarget(event->GetEntityID());
}

void CBattleBehavior::OnGetDamageClass(QN::CEvent* event) {
    // The cast gives null for an event of another kind, which then stays unanswered; the other
    // queries below work the same way.
    if (auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event))
        query->SetValue(m_battleProps ? static_cast<int>(m_battleProps->damageClass) : 0);
}

void CBattleBehavior::OnGetBattleStatus(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event))
        query->SetValue(battleStatus);
}

// Overwrites the status and nothing else: neither the task list nor the target changes with it.
void CBattleBehavior::OnSetBattleStatus(QN::CEvent* event) {
    if (const auto* value = EGL::EventCast<const EGL::CEventValueInt>(event))
        battleStatus = value->GetValue();
}

void CBattleBehavior::OnEnterBattle(QN::CEvent* /*event*/) {
    EnterBattleTaskList();
}

void CBattleBehavior::OnGetLatestAttacker(QN::CEvent* event) {
    // The id travels as a signed number; one above 2147483647 appears negative until it is cast
    // back to unsigned.
    if (auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event))
        query->SetValue(static_cast<int>(latestAttackerId));
}

void CBattleBehavior::OnGetLatestHitTurn(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event))
        query->SetValue(latestHitTurn);
}

// Moves the latest hit forward by the number of turns in the event, so its distance to the present
// turn does not grow by them: a hit at turn 100 and a value of 40 give 140. The sum is made
// unsigned because signed overflow would be undefined.
void CBattleBehavior::OnResumed(QN::CEvent* event) {
    if (const auto* turns = EGL::EventCast<const EGL::CEventValueInt>(event))
        latestHitTurn =
            static_cast<int32_t>(static_cast<uint32_t>(latestHitTurn) + static_cast<uint32_t>(turns->GetValue()));
}

void CBattleBehavior::OnGetDamage(QN::CEvent* event) {
    auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event);
    EGL::CGLEEntity* e = GetEntity();
    // Without an entity or props the query keeps the value it came with.
    if (query && e && m_battleProps)
        query->SetValue(GetDamageWithoutChance(*m_battleProps, *e));
}

// The way other entities' behaviours reach this one, as IsInTerritory, IsTargetInCommandZone and
// CopyStateFrom do. The pointer is lent, not handed over.
void CBattleBehavior::OnGetBehavior(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<CEventGetValueBattle>(event))
        query->SetValue(this);
}

void CBattleBehavior::OnPlayWalkAnimation(QN::CEvent* /*event*/) {
    PlayBattleWalkAnimation();
}

void CBattleBehavior::OnHasBattleBehavior(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueBool>(event))
        query->SetValue(true);
}

// Replacement.

void CBattleBehavior::CopyStateFrom(EGL::CGLEEntity* oldEntity) {
    // Takes over from the entity being replaced in three stages: the fields, the running
    // animation, then the task list. The base class copies its share first.
    CBehaviorFollow::CopyStateFrom(oldEntity);
    EGL::CGLEEntity* e = GetEntity();
    if (!oldEntity || !e)
        return;
    CEventGetValueBattle query(BattleEvents::GetBattleBehavior);
    oldEntity->DispatchEvent(query);
    // Null when the old entity has no battle behaviour to answer; then nothing of the battle state
    // is taken over.
    const CBattleBehavior* old = query.GetValue();
    if (!old || old == this)
        return;
    latestHitTurn = old->latestHitTurn;
    latestAttackerId = old->latestAttackerId;
    battleStatus = old->battleStatus;
    noMoveNecessary = old->noMoveNecessary;
    normalRangeCheckNecessary = old->normalRangeCheckNecessary;
    command = old->command;
    attackMoveTarget = old->attackMoveTarget;
    helping = old->helping;
    milliSecondsToWait = old->milliSecondsToWait;
    msToPlayHitAnimation = old->msToPlayHitAnimation;
    // These two are not carried over: the new entity starts without an attack on record and with
    // its hit animation not yet played.
    latestAttackTurn = -1;
    hitPlayed = false;
    const CBattleBehaviorProps* from = old->m_battleProps;
    const CBattleBehaviorProps* to = m_battleProps;
    // The fields are copied by now; animation and task list can only be matched when both types
    // have battle props.
    if (!from || !to)
        return;
    const uint32_t playing = static_cast<uint32_t>(AskInt(*oldEntity, EGL::EventId::GetAnimation));
    // The roles in the order they are compared.
    const uint32_t CBattleBehaviorProps::*roles[] = {
        &CBattleBehaviorProps::battleIdleAnim,    &CBattleBehaviorProps::battleWalkAnim,
        &CBattleBehaviorProps::counterAttackAnim, &CBattleBehaviorProps::finishingMoveAnim,
        &CBattleBehaviorProps::missAttackAnim,    &CBattleBehaviorProps::normalAttackAnim1,
        &CBattleBehaviorProps::normalAttackAnim2,
    };
    // Translates the animation by its role, as the two types use different ids: if the old one
    // plays its walk animation 12 and the new type's is 34, then 34 is started.
    for (const auto role : roles) {
        // Without the test for 0, an entity that plays nothing would match the first role its type
        // leaves unset.
        if (playing != 0 && playing == from->*role) {
            if (to->*role != 0)
                RunAnimationTask(to->*role);
            // The first matching role ends the search even if the new type has no animation for
            // it, so no later role with the same id is tried.
            break;
        }
    }
    // The task list is carried over only if the old entity was in its battle list.
    if (from->battleTaskList == 0 || oldEntity->GetTaskListID() != from->battleTaskList)
        return;
    // A different list has to be set anew. With the same list the task state can be copied, so the
    // new entity goes on where the old one was.
    if (to->battleTaskList != from->battleTaskList)
        e->SetTaskListByID(to->battleTaskList, true);
    else
        e->CopyTaskState(*oldEntity);
}

}  // namespace GGL

// Makes the class known to the class factory.
QN_REGISTER_CLASS(GGL::CBattleBehavior);
