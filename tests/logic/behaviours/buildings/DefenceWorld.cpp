/*
 * Builds a small game world for tests of defended towers, the worker alarm and battle serfs. The
 * constructor writes config and task list files to a temporary directory, loads them, sets the
 * diplomacy and then makes the entity types; the types come after the lists because they look up
 * list ids by name. The helpers take entity ids and look the entity up again on each call, so
 * tests need not hold pointers across a load. Two small behaviours defined here let tests see
 * which events a person got and make a unit answer that it is a soldier.
 */
#include "DefenceWorld.h"

#include "core/ClassFactory.h"
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "logic/behaviours/buildings/DefendableBuildingBehavior.h"
#include "logic/behaviours/nature/BattleSerfBehavior.h"
#include "logic/behaviours/workers/WorkerAlarmModeBehavior.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/engine/StaticEntry.h"
#include "logic/engine/TaskArgs.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/LimitedAttachmentBehavior.h"
#include "logic/entities/movement/MovementKinds.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/WeatherHandler.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/world/TestTypes.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace DefenceTest {

// Keeps the ids of the probed events the entity gets.
class CEventProbe : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x7E57DE01;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The three ids share one handler, which tells them apart by storing the event type.
    void AddHandlers(uint32_t id) override {
        CGLEBehavior::AddHandlers(id);
        using Self = CEventProbe;
        EGL::CGLEEntity* e = GetEntity();
        e->AddEventHandler(0x10009, new EGL::TEventHandler<0x10009, QN::CEvent, Self>(this, &Self::Keep));
        e->AddEventHandler(0x1300C, new EGL::TEventHandler<0x1300C, QN::CEvent, Self>(this, &Self::Keep));
        e->AddEventHandler(0x2000D, new EGL::TEventHandler<0x2000D, QN::CEvent, Self>(this, &Self::Keep));
    }
    // This is the base table unchanged, so `events` has no entry of its own in it.
    static const QN::CFieldInfo* GetFieldTable() { return CGLEBehavior::GetFieldTable(); }
    std::vector<uint32_t> events;

private:
    // An event with an entity takes two places in the list: sent about entity 7, 0x10009 adds
    // 0x10009 and then 7. A plain event takes one place, so tests must compare the flat sequence.
    void Keep(QN::CEvent* event) {
        events.push_back(event->GetEventType());
        if (auto* one = dynamic_cast<EGL::CEvent1Entity*>(event))
            events.push_back(one->GetEntityID());
    }
};

// Answers 0x18005 (a soldier) with true.
class CSoldierAnswer : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x7E57DE02;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t id) override {
        CGLEBehavior::AddHandlers(id);
        GetEntity()->AddEventHandler(
            0x18005, new EGL::TEventHandler<0x18005, QN::CEvent, CSoldierAnswer>(this, &CSoldierAnswer::OnAsk));
    }
    static const QN::CFieldInfo* GetFieldTable() { return CGLEBehavior::GetFieldTable(); }

private:
    void OnAsk(QN::CEvent* event) {
        if (auto* query = dynamic_cast<EGL::CEventGetValueBool*>(event))
            query->SetValue(true);
    }
};

}  // namespace DefenceTest

// Props name a behaviour only by its class id, so the class must be registered before an entity
// can be given one.
QN_REGISTER_CLASS(DefenceTest::CEventProbe);
QN_REGISTER_CLASS(DefenceTest::CSoldierAnswer);

namespace DefenceTest {

namespace {

// Each name here needs a file of the same name in WriteData, and ListId finds a list only by these
// names.
const char* const TaskLists[] = {"TL_TEST_DEFEND", "TL_FEAR_DEFENDER", "TL_TEST_TURN_BACK", "TL_TEST_BATTLE",
                                 "TL_TEST_IDLE"};

// The type goes into the XML as it is, so it must not hold characters that need escaping.
std::string Task(const char* type) {
    return std::string("<Task classname=\"EGL::CGLETaskArgs\"><TaskType>") + type + "</TaskType></Task>";
}

// An empty string is allowed and gives a list without tasks, as TL_TEST_BATTLE uses.
std::string List(const std::string& tasks) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><CGLETaskList><Script></Script>" + tasks + "</CGLETaskList>";
}

// Enough for behaviours that need nothing but their class id; those with settings build their own
// props type in MakeTypes.
std::unique_ptr<EGL::CGLEBehaviorProps> Plain(uint32_t behaviorClass) {
    auto props = std::make_unique<EGL::CGLEBehaviorProps>();
    props->behaviorClass = behaviorClass;
    return props;
}

// The caller still owns the result and can add categories and behaviours before handing it to
// AddType. The probe is added here, so Events works for every person type, while the buildings
// made below don't get one.
std::unique_ptr<GGL::CGLDorvainProps> Person(int32_t health, uint32_t movementClass) {
    auto props = std::make_unique<GGL::CGLDorvainProps>();
    props->entityClass = GGL::CDorvain::ClassId;
    props->accessCategory = 1;
    props->maxHealth = health;
    props->exploration = 20.0f;
    auto movement = std::make_unique<EGL::CMovementBehaviorProps>();
    movement->behaviorClass = movementClass;
    movement->speed = 300.0f;
    movement->rotationSpeed = 18.0f;
    props->AddBehaviorProps(std::move(movement));
    props->AddBehaviorProps(Plain(CEventProbe::ClassId));
    return props;
}

// Returns the first behaviour that casts to T. The loop condition also tests the entity, so an
// unknown id and a missing behaviour end the same way: a recorded failure and an abort, as there
// is no object to refer to.
template <class T>
T& BehaviorOf(EGL::CGLEEntity* entity) {
    for (size_t i = 0; entity && i < entity->GetBehaviorCount(); ++i)
        if (auto* found = dynamic_cast<T*>(entity->GetBehavior(i)))
            return *found;
    ADD_FAILURE() << "no such behaviour";
    std::abort();
}

}  // namespace

// Gives 60 rows of 60 characters with a blocked border: 1 + 58 + 1 in each inner row. The water
// row replaces row 30 from border to border, which leaves no way round it. It is static because
// the constructor calls it before any member exists.
std::vector<std::string> CDefenceWorld::Rows(bool island) {
    std::vector<std::string> rows(60, "#" + std::string(58, '.') + "#");
    rows.front() = std::string(60, '#');
    rows.back() = std::string(60, '#');
    if (island)
        rows[30] = "#" + std::string(58, '~') + "#";
    return rows;
}

CDefenceWorld::CDefenceWorld(bool island, int32_t battleSerfSeconds)
    : world(Rows(island), std::vector<std::string>(std::begin(TaskLists), std::end(TaskLists))) {
    // `m_data` is declared after `world`, so the files can only be written here in the body, once
    // both members exist.
    WriteData(battleSerfSeconds);
    // The category ids must be published and resolved before MakeTypes, which puts their GetID
    // values into the props.
    GGL::PublishEntityCategoryIDs(world.Engine().GetParams().entitiesProps->GetCategoryIDs());
    GGL::StaticCategoryList().ResolveAll();
    // Only these two pairs are set. Player 4 is left as it is, and the target test uses it as a
    // neutral.
    world.SetDiplomacy(1, 2, GGL::DiplomacyHostile);
    world.SetDiplomacy(1, 3, GGL::DiplomacyFriendly);
    MakeTypes();
    EGL::ResolveStaticIDs();
}

CDefenceWorld::~CDefenceWorld() {
    // The published table was reached through `world`, which is destroyed after this body, so the
    // global pointer has to be cleared first.
    GGL::PublishEntityCategoryIDs(nullptr);
}

void CDefenceWorld::WriteData(int32_t battleSerfSeconds) {
    // Tests rely on these numbers: range 2000 with rain factor 0.5 gives 1000, and a miss chance
    // of 0 keeps chance out of the results.
    m_data.WriteFile("Data/Config/Logic.xml",
                     "<root><DefenderMSPerShot>1000</DefenderMSPerShot>"
                     "<DefenderMaxRange>2000.0</DefenderMaxRange>"
                     "<DefenderProjectileDamage>10</DefenderProjectileDamage>"
                     "<DefenderMissChance>0</DefenderMissChance>"
                     "<WeatherExplorationBuildingRainFactor>0.5</WeatherExplorationBuildingRainFactor>"
                     "<WeatherExplorationBuildingSnowFactor>0.25</WeatherExplorationBuildingSnowFactor>"
                     "<BattleSerfMaxSeconds>" +
                         std::to_string(battleSerfSeconds) + "</BattleSerfMaxSeconds></root>");
    m_data.WriteFile("Data/Config/TaskLists/TL_TEST_DEFEND.xml",
                     List(Task("TASK_MOVE_TO_DEFENDABLE_BUILDING") + Task("TASK_CHECK_GO_TO_DEFENDABLE_BUILDING_SUCCESS") +
                          Task("TASK_CHANGE_DEFENDABLE_BUILDING_ATTACHMENT") + Task("TASK_DEFEND")));
    // Written out in full because the wait needs its own argument class with a Thousandths field,
    // which Task can't produce. Two lists share it.
    const std::string wait =
        "<Task classname=\"EGL::CGLETaskArgsThousandths\"><TaskType>TASK_WAIT</TaskType>"
        "<Thousandths>100000</Thousandths></Task>";
    m_data.WriteFile("Data/Config/TaskLists/TL_FEAR_DEFENDER.xml", List(wait));
    m_data.WriteFile("Data/Config/TaskLists/TL_TEST_TURN_BACK.xml",
                     List(Task("TASK_GO_TO_MAIN_HOUSE") + Task("TASK_TURN_INTO_SERF")));
    m_data.WriteFile("Data/Config/TaskLists/TL_TEST_BATTLE.xml", List(""));
    m_data.WriteFile("Data/Config/TaskLists/TL_TEST_IDLE.xml", List(wait));
    // RemoveAll comes before AddDirectory so that files are found only in this world's directory
    // and not in one added earlier. LoadAll has to follow, as it reads the lists just written.
    QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
    files->RemoveAll();
    files->AddDirectory(m_data.Path().string().c_str(), false, {});
    world.Engine().GetTaskListMgr().LoadAll();
    world.SaveAndLoad();
}

// Each props object is completed before it is moved into AddType, because the local pointer is
// empty afterwards. WriteData must have run, or ListId has no loaded lists to refer to.
void CDefenceWorld::MakeTypes() {
    auto tower = EntitiesTest::TestBuildingProps();
    tower->categories.push_back(GGL::CategoryDefendableBuilding.GetID());
    auto limit = std::make_unique<GGL::CLimitedAttachmentBehaviorProperties>();
    limit->behaviorClass = GGL::CLimitedAttachmentBehavior::ClassId;
    // The shot tests fill a tower up to this limit of 4.
    limit->attachments.push_back({"ATTACHMENT_DEFENDER_BUILDING", 4, true});
    tower->AddBehaviorProps(std::move(limit));
    tower->AddBehaviorProps(Plain(GGL::CDefendableBuildingBehavior::ClassId));
    world.AddType("PB_Tower", std::move(tower));

    auto home = EntitiesTest::TestBuildingProps();
    home->categories.push_back(GGL::CategorySerfConversionBuilding.GetID());
    world.AddType("PB_Home", std::move(home));

    auto worker = Person(100, GGL::CDorvainMovement::ClassId);
    worker->categories.push_back(GGL::CategoryWorker.GetID());
    auto alarm = std::make_unique<GGL::CWorkerAlarmModeBehaviorProps>();
    alarm->behaviorClass = GGL::CWorkerAlarmModeBehavior::ClassId;
    alarm->goToDefendableBuildingTaskList = ListId("TL_TEST_DEFEND");
    worker->AddBehaviorProps(std::move(alarm));
    world.AddType("PU_Worker", std::move(worker));

    world.AddType("PU_Enemy", Person(100, GGL::CDorvainMovement::ClassId));
    // Differs from PU_Enemy only by the answering behaviour, so when a tower treats the two
    // differently, that answer is the reason.
    auto soldier = Person(100, GGL::CDorvainMovement::ClassId);
    soldier->AddBehaviorProps(Plain(CSoldierAnswer::ClassId));
    world.AddType("PU_EnemySoldier", std::move(soldier));

    world.AddType("PU_Serf", Person(100, GGL::CDorvainMovement::ClassId));
    // The other persons walk with CDorvainMovement; this one gets the leader's movement class.
    auto battleSerf = Person(100, GGL::CLeaderMovement::ClassId);
    auto serfProps = std::make_unique<GGL::CBattleSerfBehaviorProps>();
    serfProps->behaviorClass = GGL::CBattleSerfBehavior::ClassId;
    serfProps->battleTaskList = ListId("TL_TEST_BATTLE");
    serfProps->maxRange = 150.0f;
    serfProps->damageAmount = 5;
    serfProps->turnIntoSerfTaskList = ListId("TL_TEST_TURN_BACK");
    battleSerf->AddBehaviorProps(std::move(serfProps));
    world.AddType("PU_BattleSerf", std::move(battleSerf));

    world.AddType("XD_Stone", EntitiesTest::TestObjectProps());
}

// An unknown type name is not reported here: TypeId turns it into 0 and that is passed on.
uint32_t CDefenceWorld::Create(const char* type, EGL::C2DVector at, int player) {
    return world.Create(TypeId(type), at, player);
}

EGL::CGLEEntity* CDefenceWorld::Entity(uint32_t id) const {
    return world.Entity(id);
}

GGL::CDefendableBuildingBehavior& CDefenceWorld::Tower(uint32_t id) const {
    return BehaviorOf<GGL::CDefendableBuildingBehavior>(Entity(id));
}

GGL::CWorkerAlarmModeBehavior& CDefenceWorld::Alarm(uint32_t id) const {
    return BehaviorOf<GGL::CWorkerAlarmModeBehavior>(Entity(id));
}

GGL::CBattleSerfBehavior& CDefenceWorld::BattleSerf(uint32_t id) const {
    return BehaviorOf<GGL::CBattleSerfBehavior>(Entity(id));
}

// The holder must exist, since it is used without a check. The link is stored with the holder and
// points at the target.
void CDefenceWorld::Link(uint32_t holder, uint32_t type, uint32_t target) {
    EGL::AttachEntity(&Entity(holder)->GetAttachable(), type, target, 0, 0);
}

// The result 0 stands both for a holder that is gone and for one without such a link.
uint32_t CDefenceWorld::Held(uint32_t holder, uint32_t type) const {
    EGL::CGLEEntity* e = Entity(holder);
    return e ? EGL::GetFirst(e->GetAttachable().LinksToEntities(), type) : 0;
}

// The new persons are the holders and the building is the target. They belong to player 1 in spite
// of the type name, and stand in a row at y 5500, with x 500, 600, 700 and so on, so they count as
// inside by their link and not by their place.
void CDefenceWorld::Fill(uint32_t building, uint32_t type, int n) {
    for (int i = 0; i < n; ++i)
        Link(Create("PU_Enemy", {500.0f + 100.0f * static_cast<float>(i), 5500.0f}, 1), type, building);
}

// An id without an entity is skipped silently, so tests can send to a unit that may be gone.
void CDefenceWorld::SendPlain(uint32_t id, uint32_t eventId) {
    QN::CEvent event(eventId);
    if (EGL::CGLEEntity* e = Entity(id))
        e->DispatchEvent(event);
}

void CDefenceWorld::SendEntity(uint32_t id, uint32_t eventId, uint32_t entity) {
    EGL::CEvent1Entity event(eventId, entity);
    if (EGL::CGLEEntity* e = Entity(id))
        e->DispatchEvent(event);
}

// Without an entity, or without a handler for the id, the value the query was created with comes
// back.
int CDefenceWorld::Ask(uint32_t id, uint32_t eventId) {
    EGL::CEventGetValueInt query(eventId);
    if (EGL::CGLEEntity* e = Entity(id))
        e->DispatchEvent(query);
    return query.GetValue();
}

// Runs one task directly, outside any task list, and returns its result; -1 means that there is no
// such entity.
int CDefenceWorld::RunTask(uint32_t id, int taskId) {
    EGL::CGLETaskArgs task;
    task.taskType = static_cast<uint32_t>(taskId);
    EGL::CGLEEntity* e = Entity(id);
    return e ? e->ExecuteTask(task) : -1;
}

// Returns a copy, so a list taken earlier stays as it was while the person gets more events.
std::vector<uint32_t> CDefenceWorld::Events(uint32_t id) const {
    return BehaviorOf<CEventProbe>(Entity(id)).events;
}

// The player's mode changes before any event goes out, so a handler that asks the player sees the
// new state. The ids are gathered completely first, so handlers can't disturb the iteration.
// Towers are told before workers.
void CDefenceWorld::SetAlarm(int player, bool on) {
    world.Player(player).SetWorkerAlarmMode(on);
    std::vector<uint32_t> ids = OfType("PB_Tower", player);
    for (uint32_t id : OfType("PU_Worker", player))
        ids.push_back(id);
    for (uint32_t id : ids)
        SendPlain(id, on ? 0x15047 : 0x15048);
}

void CDefenceWorld::SetWeather(int32_t state) {
    world.Logic().GetWeatherHandler()->SetWeatherState(state);
}

// Next has to come before the first Current; a player without such entities gives an empty list.
std::vector<uint32_t> CDefenceWorld::OfType(const char* type, int player) {
    std::vector<uint32_t> ids;
    EGL::CPlayerEntityIterator it(player, TypeId(type));
    while (it.Next())
        ids.push_back(it.Current()->GetID());
    return ids;
}

uint32_t CDefenceWorld::TypeId(const char* name) const {
    const QN::IIDManager* types = EGL::GetIDTable(EGL::EIDTable::EntityTypes);
    return types ? types->GetIDByName(name) : 0;
}

// A wrong name gives 0 without a failure, so the names used in MakeTypes must match TaskLists
// exactly.
uint32_t CDefenceWorld::ListId(const char* name) const {
    const QN::IIDManager* lists = EGL::GetIDTable(EGL::EIDTable::TaskLists);
    return lists ? lists->GetIDByName(name) : 0;
}

}  // namespace DefenceTest
