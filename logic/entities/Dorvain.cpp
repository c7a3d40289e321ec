/*
 * Drives the units of the game: waiting, idling, choice of head, hero auras, armour and moves off
 * blocked ground. The constructor registers handlers for tasks, events and states; a task often
 * just sends the unit an event, whose handler sets a state that is then worked off against a time
 * budget. Ties to heroes, leaders, buildings and workplaces are read from the attachment links
 * when needed, not stored. Tick brings the aura count, the blessing and the profile turn up to
 * date before the base class takes its turn.
 */
#include "logic/entities/Dorvain.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/PlatformUtils.h"
#include "core/TypeHandler.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/DorvainQueries.h"
#include "logic/entities/DorvainServices.h"
#include "logic/entities/GameTaskArgs.h"
#include "logic/game/HeadsProps.h"
#include "logic/game/LogicProperties.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/UnitEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"
#include "script/ScriptCallbacks.h"

#include <atomic>

namespace GGL {

namespace {

using QN::CFieldInfo;

// Task ids of the unit's own tasks.
constexpr int TaskSetPos = 1;
constexpr int TaskWait = 7;
constexpr int TaskSetTaskList = 10;
constexpr int TaskVanish = 21;
constexpr int TaskAppear = 22;
constexpr int TaskListDone = 23;
constexpr int TaskEnterBuilding = 26;
constexpr int TaskLeaveBuilding = 27;
constexpr int TaskWaitUntil = 58;
constexpr int TaskResolveCollision = 119;
constexpr int TaskLeftBuilding = 162;
constexpr int TaskGoToFreePosition = 163;
constexpr uint32_t MaxEntityID = 65535;

// Shared by every unit's turn and cleared before each use: no allocation per turn.
std::vector<uint32_t>& AuraScratch() {
    // The contents hold only until the next user fills the vector. A loop that sends events needs
    // a vector of its own, as OnArmor has, because a receiver could end up here again.
    static std::vector<uint32_t> scratch;
    return scratch;
}

const CFieldInfo* HeadParamsTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("HeadModel", QN_FIELD_OFFSET(CDorvain::CHeadParams, headModel), 4, &EGL::ModelFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* BlessBuffTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Turn", QN_FIELD_OFFSET(CDorvain::CBlessBuff, turn), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

EGL::CGLELandscape* Landscape() {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world ? world->GetLandscape() : nullptr;
}

uint32_t CurrentTurn() {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world ? world->GetCurrentTurn() : 0;
}

bool IsBlocked(const EGL::C2DVector& position) {
    const EGL::CGLELandscape* landscape = Landscape();
    // A place outside the world counts as blocked and is sorted out before the grid is asked.
    // Without a landscape nothing is blocked.
    return landscape && (!landscape->IsInWorld(position) || landscape->IsPositionBlocked(position, EGL::CGrid::Blocked));
}

// Ids of the links of one type, copied first: the receivers may change them.
void LinksOf(const EGL::CAttachmentMap& links, uint32_t type, std::vector<uint32_t>& out) {
    out.clear();
    const auto [first, last] = links.equal_range(type);
    for (auto it = first; it != last; ++it)
        out.push_back(it->second.id);
}

void Send(uint32_t target, QN::CEvent& event) {
    // An id without an entity is passed over in silence, so a question sent to it keeps the value
    // its asker put in.
    if (EGL::CGLEEntity* entity = EGL::GetEntityByID(target))
        entity->DispatchEvent(event);
}

const QN::CPropsRegistration s_dorvainProps(CDorvain::ClassId, CGLDorvainProps::ClassId);

// Experience stamps of all units; 0 is never taken.
uint64_t NextExperienceStamp() {
    static std::atomic<uint64_t> last{0};
    // Only the uniqueness of the number matters and no other data is ordered by it, so relaxed
    // order is enough. The first stamp is 1.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

CDorvain::CDorvain()
    : m_profile(std::make_unique<CEntityProfile>(m_id)), m_experienceStamp(NextExperienceStamp()) {
    RegisterHandlers();
}

CDorvain::~CDorvain() = default;

void CDorvain::RegisterHandlers() {
    using Self = CDorvain;
    using namespace DorvainEvent;
    // Each id stands twice, as the key and as the template argument, and the two must agree. The
    // argument class must be the one the task carries, because the method receives it already
    // typed.
    AddTaskHandler(TaskVanish, new EGL::TTaskHandler<TaskVanish, EGL::CGLETaskArgs, Self>(this, &Self::OnVanish));
    AddTaskHandler(TaskAppear, new EGL::TTaskHandler<TaskAppear, EGL::CGLETaskArgs, Self>(this, &Self::OnAppear));
    AddTaskHandler(TaskEnterBuilding, new EGL::TTaskHandler<TaskEnterBuilding, CGLTaskArgsTargetType, Self>(
                                          this, &Self::OnEnterBuilding));
    AddTaskHandler(TaskLeaveBuilding,
                   new EGL::TTaskHandler<TaskLeaveBuilding, EGL::CGLETaskArgs, Self>(this, &Self::OnLeaveBuilding));
    AddTaskHandler(TaskLeftBuilding,
                   new EGL::TTaskHandler<TaskLeftBuilding, EGL::CGLETaskArgs, Self>(this, &Self::OnLeftBuilding));
    AddTaskHandler(TaskListDone, new EGL::TTaskHandler<TaskListDone, EGL::CGLETaskArgs, Self>(this, &Self::OnListDone));
    AddTaskHandler(TaskSetTaskList, new EGL::TTaskHandler<TaskSetTaskList, EGL::CGLETaskArgsTaskListID, Self>(
                                        this, &Self::OnSetTaskList));
    AddTaskHandler(TaskWait, new EGL::TTaskHandler<TaskWait, EGL::CGLETaskArgsThousandths, Self>(this, &Self::OnWait));
    AddTaskHandler(TaskWaitUntil, new EGL::TTaskHandler<TaskWaitUntil, EGL::CGLETaskArgsThousandths, Self>(
                                      this, &Self::OnWaitUntil));
    AddTaskHandler(TaskResolveCollision, new EGL::TTaskHandler<TaskResolveCollision, EGL::CGLETaskArgs, Self>(
                                             this, &Self::OnResolveCollision));
    AddTaskHandler(TaskGoToFreePosition, new EGL::TTaskHandler<TaskGoToFreePosition, EGL::CGLETaskArgs, Self>(
                                             this, &Self::OnGoToFreePosition));
    AddTaskHandler(TaskSetPos, new EGL::TTaskHandler<TaskSetPos, EGL::CGLETaskArgsPosAndOrientation, Self>(
                                   this, &Self::OnSetPosition));

    AddEventHandler(UnitEvents::GoIdle,
                    new EGL::TEventHandler<UnitEvents::GoIdle, QN::CEvent, Self>(this, &Self::OnGoIdle));
    AddEventHandler(UnitEvents::StartWaiting,
                    new EGL::TEventHandler<UnitEvents::StartWaiting, QN::CEvent, Self>(this, &Self::OnStartWaiting));
    AddEventHandler(KindQueries::CanBeHurt,
                    new EGL::TEventHandler<KindQueries::CanBeHurt, QN::CEvent, Self>(this, &Self::OnCanBeHurt));
    AddEventHandler(BattleEvents::ArmorClass,
                    new EGL::TEventHandler<BattleEvents::ArmorClass, QN::CEvent, Self>(this, &Self::OnArmorClass));
    AddEventHandler(
        BuildingEvents::GoToBuilding,
        new EGL::TEventHandler<BuildingEvents::GoToBuilding, EGL::CEvent1Entity, Self>(this, &Self::OnGoToBuilding));
    AddEventHandler(BattleEvents::Armor,
                    new EGL::TEventHandler<BattleEvents::Armor, QN::CEvent, Self>(this, &Self::OnArmor));
    AddEventHandler(HeroEvents::Fearless,
                    new EGL::TEventHandler<HeroEvents::Fearless, QN::CEvent, Self>(this, &Self::OnFearless));
    AddEventHandler(WorkerEvents::Bless,
                    new EGL::TEventHandler<WorkerEvents::Bless, QN::CEvent, Self>(this, &Self::OnBless));
    AddEventHandler(BuildingEvents::Convertible,
                    new EGL::TEventHandler<BuildingEvents::Convertible, QN::CEvent, Self>(this, &Self::OnConvertible));
    // The points are set by the behaviour that keeps them: the unit only notes the change.
    AddEventHandler(BattleEvents::SetExperience, new EGL::TEventHandler<BattleEvents::SetExperience, QN::CEvent, Self>(
                                                     this, &Self::OnSetExperiencePoints));

    // State 0 is the idle state, so each SetTaskState(0) in this class leads to OnIdleState.
    AddStateHandler(WaitingState, new EGL::TStateHandler<Self>(this, &Self::OnWaitingState));
    AddStateHandler(0, new EGL::TStateHandler<Self>(this, &Self::OnIdleState));
    AddStateHandler(LeavingBuildingState, new EGL::TStateHandler<Self>(this, &Self::OnLeavingBuildingState));
}

CDorvain* CDorvain::FromOtherEntity(EGL::CGLEEntity* entity) {
    if (!entity)
        return nullptr;
    // Every unit is a moving entity.
    if (!entity->AsMovingEntity())
        return nullptr;
    // ResolveAllBlockedDorvains comes through here for every possible id, so the cheaper test
    // above turns away buildings and the like before this cast.
    return dynamic_cast<CDorvain*>(entity);
}

// The class id answers the common case; only derived props classes need the full cast.
const CGLDorvainProps* CDorvain::GetProps() const {
    const EGL::CGLEEntityProps* props = GetTypeProps();
    if (props && props->GetClassIdentifier() == CGLDorvainProps::ClassId)
        return static_cast<const CGLDorvainProps*>(props);
    // Null props end up here too and give null, so callers must check the result.
    return dynamic_cast<const CGLDorvainProps*>(props);
}

void CDorvain::Destroy(bool keepLinks) {
    // Undoes the AddToAttraction of CreateBehaviors. The test has to come before the base Destroy
    // and keeps a second call from removing the unit twice.
    if (!IsDestroyed())
        GetDorvainServices().RemoveFromAttraction(m_player, m_id);
    CEvadingEntity::Destroy(keepLinks);
}

void CDorvain::InitFromCreator(const EGL::CGLEEntityCreator& creator) {
    CEvadingEntity::InitFromCreator(creator);
    const auto* unitCreator = dynamic_cast<const CGLDorvainCreator*>(&creator);
    // A creator of another class names no head; -1 asks ChooseHead to draw one.
    ChooseHead(unitCreator ? unitCreator->headIndex : -1);
}

void CDorvain::ChooseHead(int32_t headIndex) {
    m_headParams.headModel = 0;
    const CGLDorvainProps* props = GetProps();
    const auto* heads = static_cast<const CHeadsProps*>(GetHeadSetTable());
    EGL::CGLEGameLogic* world = GetWorld();
    // Index 0 asks for no head and leaves the model at 0, a positive index is used as given and a
    // negative one is replaced by a draw. A type without a head set has no model either.
    if (headIndex != 0 && props && props->headSet > 0 && heads) {
        if (headIndex < 0 && world)
            headIndex = static_cast<int32_t>((world->RandomDraw() >> 16) + 1);
        m_headParams.headModel = static_cast<uint32_t>(
            heads->GetHeadModel(props->headSet, static_cast<uint32_t>(headIndex), props->hat, true));
    }
    // After a draw this is the drawn index, not the -1 that was asked for, so the field table
    // holds the head really chosen.
    m_headIndex = headIndex;
}

void CDorvain::CreateBehaviors() {
    CEvadingEntity::CreateBehaviors();
    GetDorvainServices().AddToAttraction(m_player, m_id);
    if (EScr::CLuaState* L = GetCallbackScriptState()) {
        EScr::CallFunction2Numbers(L, "GameCallback_DorvainSpawned", m_player, static_cast<int>(m_type));
        // Script code has just run and may have left another floating point mode; the sums that
        // follow depend on the mode being set again.
        QN::SetFloatingPointMode();
    }
}

void CDorvain::CountAuras() {
    std::vector<uint32_t>& auras = AuraScratch();
    LinksOf(GetAttachable().LinksFromEntities(), ATTACHMENT_HERO_AFFECTED.GetFixedID(), auras);
    uint32_t count = 0;
    IDorvainServices& services = GetDorvainServices();
    for (uint32_t id : auras) {
        const EGL::CGLEEntity* hero = EGL::GetEntityByID(id);
        // The link only says that the hero reaches the unit. Whether they are hostile is asked
        // every time, so a change of sides shows at the next count. Links whose hero no longer
        // exists do not count.
        if (hero && !services.IsHostile(m_player, hero->GetPlayer()))
            ++count;
    }
    m_numberOfAuras = count;
}

void CDorvain::Tick() {
    // Few units stand in a hero's aura: the others answer without reading
    // their links, and leave the count's cache line clean when it stays 0.
    if (GetAttachable().MayHaveLinkFromEntity(ATTACHMENT_HERO_AFFECTED.GetFixedID()))
        CountAuras();
    else if (m_numberOfAuras != 0)
        m_numberOfAuras = 0;
    // OnBless sets the counter and each turn takes one off; it stops at 0, which means not
    // blessed.
    if (m_blessBuff.turn > 0)
        --m_blessBuff.turn;
    // The profile sees the new turn at its next use and computes its values anew.
    ++m_profileTurn;
    // The base class comes last, so whatever it runs already sees this turn's aura count, blessing
    // and profile turn.
    CEvadingEntity::Tick();
}

bool CDorvain::CanProcessQueuedEvents() const {
    if (CEvadingEntity::CanProcessQueuedEvents())
        return true;
    // These task states are added to those the base class accepts. In any other state the unit
    // does not take its queued events, so a new state that should take them has to be listed here.
    switch (m_taskState) {
    case 22: case 23: case 24: case 25: case 26: case 28: case 33: return true;
    default: return false;
    }
}

void CDorvain::CopyStateFrom(EGL::CGLEEntity& other) {
    CEvadingEntity::CopyStateFrom(other);
    // If the other entity is not a unit, only the base class copies and the values here stay as
    // they are.
    if (auto* unit = FromEntity(&other)) {
        m_timeToWait = unit->m_timeToWait;
        m_headIndex = unit->m_headIndex;
        m_headParams = unit->m_headParams;
        m_leaveBuildingTurn = unit->m_leaveBuildingTurn;
    }
    // The behaviours may have taken the other unit's points.
    m_experienceStamp = NextExperienceStamp();
}

float CDorvain::GetExplorationValue() const {
    const EGL::CGLEEntityProps* props = GetTypeProps();
    // The handlers change the value of the type first and the weather then scales their result: 20
    // raised to 24, with a factor of 0.5, gives 12.
    float e = EGL::CHandlerMap::Call(m_id, CEntityProfile::Exploration, props ? props->exploration : 0.0f);
    const CLogicProperties* rules = GetLogicProperties();
    if (!rules)
        return e;
    switch (GetDorvainServices().GetWeatherState()) {
    case 2: return e * rules->weatherExplorationBuildingRainFactor;
    case 3: return e * rules->weatherExplorationBuildingSnowFactor;
    default: return e;
    }
}

const void* CDorvain::GetDisplayData(uint32_t key) const {
    // The pointer leads into the unit itself, so it is good only as long as the unit lives. Other
    // keys get null.
    return key == HeadDisplayKey ? &m_headParams : nullptr;
}

int32_t CDorvain::GetDodgeChance() {
    const CGLDorvainProps* props = GetProps();
    const float dodge = static_cast<float>(props ? props->dodgeChance : 0);
    // The handlers work on a float and the cast drops the fraction: 7.9 becomes 7.
    return static_cast<int32_t>(EGL::CHandlerMap::Call(m_id, CEntityProfile::Dodge, dodge));
}

uint32_t CDorvain::LinkedTo(uint32_t type) {
    const auto& links = GetAttachable().LinksToEntities();
    // With several links of the same type this answers just one of them; LinksOf collects them
    // all. 0 means no link.
    const auto found = links.find(type);
    return found == links.end() ? 0 : found->second.id;
}

EGL::CGLEEntity* CDorvain::BuildingOf(uint32_t id) {
    EGL::CGLEEntity* building = id ? EGL::GetEntityByID(id) : nullptr;
    // Null covers three cases: no id, an entity that is gone, and an entity that is not a
    // building.
    return building && GetDorvainServices().IsBuilding(*building) ? building : nullptr;
}

uint32_t CDorvain::IsInsideBuilding() {
    // The answer is the building's id, with 0 for outside. A building being left still counts, so
    // the unit is inside until that link goes too.
    if (const uint32_t inside = LinkedTo(ATTACHMENT_DORVAIN_ENTERED_BUILDING.GetFixedID()))
        return inside;
    return LinkedTo(ATTACHMENT_DORVAIN_BUILDING_TO_LEAVE.GetFixedID());
}

int32_t CDorvain::GetSector() {
    // The order matters: a serf on the way to a construction site answers with the site's sector
    // even if it is still linked to a building it is in.
    if (DorvainEvent::AskBool(this, KindQueries::IsSerf)) {
        if (EGL::CGLEEntity* site = BuildingOf(LinkedTo(ATTACHMENT_APPROACHING_SERF_CONSTRUCTION_SITE.GetFixedID())))
            return site->GetSector();
    }
    if (const uint32_t inside = IsInsideBuilding()) {
        EGL::CGLEEntity* building = BuildingOf(inside);
        // A unit linked as inside something that is no building gets sector 0, not the sector of
        // its own position.
        return building ? building->GetSector() : 0;
    }
    return CEvadingEntity::GetSector();
}

// Waiting.

void CDorvain::BeginWait(int32_t milliseconds) {
    // Both wait tasks go through the event, so the time and the waiting state are set in one
    // place, OnStartWaiting.
    EGL::CEventValueInt wait(UnitEvents::StartWaiting, milliseconds);
    DispatchEvent(wait);
}

int CDorvain::OnWait(EGL::CGLETaskArgsThousandths* task) {
    BeginWait(task->thousandths);
    return 1;
}

int CDorvain::OnWaitUntil(EGL::CGLETaskArgsThousandths* task) {
    // 32-bit arithmetic wrapping as the turn counters do.
    const auto r = static_cast<int32_t>((m_taskListStart - CurrentTurn()) * 100u + static_cast<uint32_t>(task->thousandths));
    // The moment has already come or gone, so no wait is begun; a wait of 0 or less would have
    // nothing to count down.
    if (r <= 0)
        return 0;
    BeginWait(r);
    return 1;
}

void CDorvain::OnStartWaiting(QN::CEvent* event) {
    const auto* value = dynamic_cast<const EGL::CEventValueInt*>(event);
    if (!value)
        return;
    // The stored time is ten times the milliseconds, so 1500 becomes 15000. The product is taken
    // in 64 bits because above 2147483 milliseconds it would not fit into 32.
    m_timeToWait = static_cast<int32_t>(static_cast<int64_t>(value->GetValue()) * 1000 / 100);
    if (EGL::CGLEEntity* self = EGL::GetEntityByID(m_id))
        self->SetTaskState(WaitingState);
}

int CDorvain::OnWaitingState(int budget) {
    const int32_t w = m_timeToWait;
    // With 2500 left and a budget of 1000, two calls answer -1 and leave 1500 and then 500; the
    // third answers 500, the part of the budget not used. An exact match leaves nothing over and
    // answers -2.
    if (w < budget)
        return budget - w;
    if (w == budget)
        return -2;
    m_timeToWait = w - budget;
    return -1;
}

// Idle.

void CDorvain::StartIdleList() {
    const CGLDorvainProps* props = GetProps();
    if (props && props->idleTaskList != 0)
        SetTaskListByID(props->idleTaskList, true);
}

int CDorvain::OnListDone(EGL::CGLETaskArgs*) {
    const CGLDorvainProps* props = GetProps();
    // Without an idle list the unit falls back to state 0, where OnIdleState keeps answering -1.
    // With one, the finished list is followed at once by the idle list.
    if (!props || props->idleTaskList == 0) {
        SetTaskState(0);
        SetEntityState(StateDefault);
    } else {
        SetTaskListByID(props->idleTaskList, true);
    }
    return 1;
}

int CDorvain::OnSetTaskList(EGL::CGLETaskArgsTaskListID* task) {
    SetTaskListByID(task->taskList, true);
    return 2;
}

void CDorvain::OnGoIdle(QN::CEvent*) {
    if (m_health > 0 && m_entityState != StateDying && m_entityState != StateDead) {
        SetTaskState(0);
        SetEntityState(StateDefault);
    }
    StartIdleList();
}

int CDorvain::OnIdleState(int) {
    const CGLDorvainProps* props = GetProps();
    // Nothing to play, so the unit simply stays in this state and is asked again.
    if (!props || props->idleTaskList == 0)
        return -1;
    SetTaskListByID(props->idleTaskList, true);
    return -2;
}

// Simple answers.

void CDorvain::OnCanBeHurt(QN::CEvent* event) {
    // The handler is given a plain event and looks for the answer class it needs; an event of
    // another class passes unanswered, here and in the handlers below. A unit linked to a
    // foundation under its feet cannot be hurt.
    if (auto* answer = dynamic_cast<EGL::CEventGetValueBool*>(event))
        answer->SetValue(LinkedTo(ATTACHMENT_TOP_ENTITY_FOUNDATION.GetFixedID()) == 0);
}

void CDorvain::OnArmorClass(QN::CEvent* event) {
    const CGLDorvainProps* props = GetProps();
    // Without props nothing is written, so the value the asker put in stands.
    if (auto* answer = dynamic_cast<EGL::CEventGetValueInt*>(event); answer && props)
        answer->SetValue(static_cast<int>(props->armorClass));
}

void CDorvain::OnFearless(QN::CEvent* event) {
    auto* answer = dynamic_cast<EGL::CEventGetValueBool*>(event);
    if (!answer)
        return;
    const CGLDorvainProps* props = GetProps();
    // On blocked ground or outside the world the unit counts as fearless whatever its type says.
    answer->SetValue(IsBlocked(m_position) || (props && props->fearless));
}

void CDorvain::OnBless(QN::CEvent*) {
    // A new blessing sets the full time again; blessings do not add up.
    m_blessBuff.turn = BlessTurns;
}

void CDorvain::OnConvertible(QN::CEvent* event) {
    const CGLDorvainProps* props = GetProps();
    if (auto* answer = dynamic_cast<EGL::CEventGetValueBool*>(event); answer && props)
        answer->SetValue(props->convertible);
}

void CDorvain::OnSetExperiencePoints(QN::CEvent*) {
    // The new points are not read here. The fresh stamp differs from all earlier ones, so whoever
    // compares stamps sees that values built on the old points are out of date.
    m_experienceStamp = NextExperienceStamp();
}

void CDorvain::OnGoToBuilding(EGL::CEvent1Entity* event) {
    if (EGL::CGLEEntity* building = BuildingOf(event->GetEntityID())) {
        // The unit is sent to the approach position and not to the building's own position. An id
        // that is no building is ignored.
        EGL::CEventPosition move(EGL::EventId::MoveToPosition, GetDorvainServices().GetApproachPosition(*building));
        DispatchEvent(move);
    }
}

void CDorvain::OnArmor(QN::CEvent* event) {
    auto* answer = dynamic_cast<EGL::CEventGetValueInt*>(event);
    if (!answer)
        return;
    if (DorvainEvent::AskBool(this, KindQueries::IsSoldier)) {
        const uint32_t leader = LinkedTo(ATTACHMENT_LEADER_SOLDIER.GetFixedID());
        if (leader == 0) {
            // A soldier without a leader does not survive.
            Hurt(m_health);
            return;
        }
        // The same event object goes on to the leader, so the leader's answer lands directly in
        // what the asker holds. The soldier's own armour and auras play no part.
        Send(leader, *event);
        return;
    }
    const CGLDorvainProps* props = GetProps();
    const float m = EGL::CHandlerMap::Call(m_id, CEntityProfile::Armor,
                                           static_cast<float>(props ? props->armorAmount : 0));
    float f = 1.0f;
    std::vector<uint32_t> auras;
    LinksOf(GetAttachable().LinksFromEntities(), ATTACHMENT_HERO_AFFECTED.GetFixedID(), auras);
    for (uint32_t id : auras) {
        EGL::CEventGetValueFloat factor(HeroEvents::AuraArmorFactor);
        factor.SetValue(0.0f);
        Send(id, factor);
        // The factors add up and are not multiplied: auras of 1.25 and 1.5 make 1.75, so an armour
        // of 8 becomes 14, where multiplying would give 15. The final cast drops any fraction.
        f += factor.GetValue() - 1.0f;
    }
    answer->SetValue(static_cast<int>(m * f));
}

// Tasks of places.

int CDorvain::OnVanish(EGL::CGLETaskArgs*) {
    // The test keeps the unit from being taken out twice if it has already vanished.
    if (IsFiledInRegions())
        UnregisterFromRegions();
    return 0;
}

int CDorvain::OnAppear(EGL::CGLETaskArgs*) {
    // A destroyed unit must not be filed again, or the regions would go on listing a unit that is
    // gone.
    if (!IsFiledInRegions() && !IsDestroyed())
        RegisterInRegions();
    return 0;
}

int CDorvain::OnResolveCollision(EGL::CGLETaskArgs*) {
    // 1 means that a move was begun, 0 that the unit stays where it is.
    return MoveToFreePosition(true) ? 1 : 0;
}

int CDorvain::OnGoToFreePosition(EGL::CGLETaskArgs*) {
    return MoveToFreePosition(false) ? 1 : 0;
}

bool CDorvain::MoveToFreePosition(bool ignoreSelf) {
    const EGL::CGLELandscape* landscape = Landscape();
    if (!landscape)
        return false;
    // With ignoreSelf the unit is handed to the search so that it does not stand in its own way;
    // otherwise its own place is treated like any other.
    const EGL::C2DVector free = landscape->FindFreePosition(m_position, EGL::CGrid::Blocked, ignoreSelf ? this : nullptr);
    if (!landscape->IsInWorld(free))
        return false;
    const double dx = static_cast<double>(free.x) - m_position.x;
    const double dy = static_cast<double>(free.y) - m_position.y;
    // If the free place is the one the unit stands on, no move is needed and its battle is not
    // stopped. Written as a negated test, it also turns away coordinates that are not numbers,
    // since every comparison with them is false.
    if (!(dx > 1e-10 || dx < -1e-10 || dy > 1e-10 || dy < -1e-10))
        return false;
    // The battle is stopped first, so that the move is the last order the unit receives.
    QN::CEvent stop(MovementEvents::StopBattle);
    DispatchEvent(stop);
    EGL::CEventPosition move(EGL::EventId::MoveToPosition, free);
    DispatchEvent(move);
    return true;
}

int CDorvain::OnSetPosition(EGL::CGLETaskArgsPosAndOrientation* task) {
    // The task makes sense only for a unit with a workplace; for others it is passed over.
    EGL::CGLEEntity* workplace = EGL::GetEntityByID(LinkedTo(ATTACHMENT_WORKER_WORKPLACE.GetFixedID()));
    if (!workplace)
        return 0;
    const EGL::C2DVector& base = workplace->GetPosition();
    // The task holds an offset from the workplace, not a place on the map: a workplace at (100,
    // 200) and an offset of (3, -2) put the unit at (103, 198). The offset is not turned with the
    // workplace.
    SetPosition({base.x + task->position.x, base.y + task->position.y});
    SetOrientation(task->orientation);
    // The unit was put in place without walking. The event goes out only after position and
    // orientation are set, so its handlers already see the new ones.
    QN::CEvent changed(EGL::EventId::StopMoving);
    DispatchEvent(changed);
    return 0;
}

void CDorvain::ResolveBlockedPosition() {
    const EGL::CGLELandscape* landscape = Landscape();
    if (!landscape || !landscape->IsPositionBlocked(m_position, EGL::CGrid::Blocked))
        return;
    EGL::C2DVector from = m_position;
    // For a unit in a building the search starts at the approach position, so it comes out where
    // units go in and not at whatever side is nearest.
    if (const uint32_t inside = IsInsideBuilding()) {
        EGL::CGLEEntity* building = BuildingOf(inside);
        if (!building)
            return;
        from = GetDorvainServices().GetApproachPosition(*building);
    }
    // The unit is set down at once, whereas MoveToFreePosition makes it walk there.
    SetPosition(landscape->FindFreePosition(from, EGL::CGrid::Blocked, this));
    QN::CEvent changed(EGL::EventId::StopMoving);
    DispatchEvent(changed);
}

bool ResolveAllBlockedDorvains() {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    EGL::CGLEEntityManager* entities = EGL::GetEntityManager();
    if (!world || !entities || !world->GetLandscape())
        return true;
    const EGL::CGLELandscape& landscape = *world->GetLandscape();
    // Ids in ascending order: the same moves on every machine.
    for (uint32_t id = 1; id <= MaxEntityID; ++id) {
        CDorvain* unit = CDorvain::FromEntity(EGL::GetEntityByID(id));
        // Empty ids and entities that are not units give null here, and units on free ground are
        // left alone.
        if (!unit || !landscape.IsPositionBlocked(unit->GetPosition(), EGL::CGrid::Blocked))
            continue;
        const EGL::C2DVector free = landscape.FindFreePositionMasked(unit->GetPosition(), 10000.0f, EGL::CGrid::Blocked);
        // No free place was found within the world, so this unit keeps its position and the loop
        // goes on with the next.
        if (!landscape.IsInWorld(free))
            continue;
        // Each unit is moved before the next one is looked at, so later searches run on the map as
        // the earlier moves left it.
        unit->SetPosition(free);
        QN::CEvent changed(EGL::EventId::StopMoving);
        unit->DispatchEvent(changed);
    }
    return true;
}

const QN::CFieldInfo* CDorvain::GetFieldTable() {
    // The aura count and the experience stamp are not listed, as they need no saving: Tick counts
    // the auras anew and the constructor takes a fresh stamp.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CEvadingEntity), CEvadingEntity::GetFieldTable()),
        CFieldInfo::Member("TimeToWait", QN_FIELD_OFFSET(CDorvain, m_timeToWait), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("HeadIndex", QN_FIELD_OFFSET(CDorvain, m_headIndex), 4, &QN::IntFieldHandler),
        CFieldInfo::Embedded("HeadParams", QN_FIELD_OFFSET(CDorvain, m_headParams), sizeof(CHeadParams),
                             HeadParamsTable(), nullptr),
        CFieldInfo::Embedded("BlessBuff", QN_FIELD_OFFSET(CDorvain, m_blessBuff), sizeof(CBlessBuff), BlessBuffTable(),
                             nullptr),
        CFieldInfo::Member("ScriptInformation", QN_FIELD_OFFSET(CDorvain, m_scriptInformation), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("LeaveBuildingTurn", QN_FIELD_OFFSET(CDorvain, m_leaveBuildingTurn), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CDorvain);
