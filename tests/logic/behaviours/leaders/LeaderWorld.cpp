#include "logic/behaviours/leaders/LeaderWorld.h"

#include "core/ClassFactory.h"
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/behaviours/battle/BattleBehaviorProps.h"
#include "logic/behaviours/leaders/LeaderBehavior.h"
#include "logic/behaviours/leaders/LeaderBehaviorProps.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/TaskArgs.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/LimitedAttachmentBehavior.h"
#include "logic/entities/movement/MovementKinds.h"
#include "logic/game/DiplomacyData.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/world/TestTypes.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace LeadersTest {

namespace {

// WalkOrder and WalkTask are also template arguments of the handlers below, so they have to be
// compile-time constants. WalkTask is the number under which TASK_WALK reaches the behaviour.
constexpr uint32_t WalkOrder = 0x11002;
constexpr uint32_t PathMove = 0x1100D;
constexpr int WalkTask = 44;

// The constructor passes these names to the world, and WriteData writes one file for each of them.
// A new list needs both: the name here and its file there.
const char* const TaskLists[] = {"TL_TEST_WALK", "TL_TEST_BATTLE", "TL_START_BATTLE", "TL_TEST_TRAIN",
                                 "TL_TEST_LEAVE", "TL_FORMATION", "TL_SOLDIER_LEAVE_BARRACKS"};

// Stands in for the walk command: the order starts "TL_TEST_WALK", whose
// TASK_WALK starts a path move to the ordered point.
class CTestWalkOrder : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x7E57A001;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The base class registers its handlers first, then the order and the task are tied to this
    // object. The two work as a pair: the order only stores the point and starts the list, and the
    // list's task does the moving.
    void AddHandlers(uint32_t id) override {
        CGLEBehavior::AddHandlers(id);
        EGL::CGLEEntity* e = GetEntity();
        e->AddEventHandler(WalkOrder,
                           new EGL::TEventHandler<WalkOrder, EGL::CEventPosition, CTestWalkOrder>(this, &CTestWalkOrder::OnOrder));
        e->AddTaskHandler(WalkTask,
                          new EGL::TTaskHandler<WalkTask, EGL::CGLETaskArgs, CTestWalkOrder>(this, &CTestWalkOrder::OnWalk));
    }
    static const QN::CFieldInfo* GetFieldTable() {
        using QN::CFieldInfo;
        // The table is built once, on the first call, and is static so that the returned pointer
        // stays valid. The base class entry comes first and End closes the table, so a new field
        // belongs between them.
        static const CFieldInfo table[] = {
            CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
            CFieldInfo::Member("X", QN_FIELD_OFFSET(CTestWalkOrder, x), 4, &QN::FloatFieldHandler),
            CFieldInfo::Member("Y", QN_FIELD_OFFSET(CTestWalkOrder, y), 4, &QN::FloatFieldHandler),
            CFieldInfo::End(),
        };
        return table;
    }
    float x = 0.0f;
    float y = 0.0f;

private:
    // The point is stored before the list is set, so that TASK_WALK finds the new target even when
    // the list starts running within this call. A second order overwrites the first point.
    void OnOrder(EGL::CEventPosition* event) {
        x = event->GetPosition().x;
        y = event->GetPosition().y;
        const QN::IIDManager* lists = EGL::GetIDTable(EGL::EIDTable::TaskLists);
        GetEntity()->SetTaskListByID(lists->GetIDByName("TL_TEST_WALK"), true);
    }
    // Sends the path move to the entity itself, so its own movement behaviour does the walking.
    // The task arguments are unused because the target comes from the last order.
    int OnWalk(EGL::CGLETaskArgs*) {
        EGL::CEventPosition move(PathMove, {x, y});
        GetEntity()->DispatchEvent(move);
        return 1;
    }
};

// Answers one yes/no question with true.
template <uint32_t Query, uint32_t Id>
class TTestAnswer : public EGL::CGLEBehavior {
public:
    // Each use of the template needs an Id of its own, because the class is registered and named
    // in the props by this number. Two answers sharing one Id could not be told apart.
    static constexpr uint32_t ClassId = Id;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t id) override {
        CGLEBehavior::AddHandlers(id);
        GetEntity()->AddEventHandler(Query, new EGL::TEventHandler<Query, QN::CEvent, TTestAnswer>(this, &TTestAnswer::OnAsk));
    }

private:
    // The handler is registered for the base event type, so the cast picks out the query. An event
    // with the same id but another type is left untouched.
    void OnAsk(QN::CEvent* event) {
        if (auto* query = dynamic_cast<EGL::CEventGetValueBool*>(event))
            query->SetValue(true);
    }
};

// A barracks' answers to a leader in training: "TrainingTime" 3.0 and "TL_TEST_LEAVE".
class CTestBarracksAnswers : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x7E57A004;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t id) override {
        CGLEBehavior::AddHandlers(id);
        using Self = CTestBarracksAnswers;
        GetEntity()->AddEventHandler(0x15040, new EGL::TEventHandler<0x15040, QN::CEvent, Self>(this, &Self::OnTime));
        GetEntity()->AddEventHandler(0x15043, new EGL::TEventHandler<0x15043, QN::CEvent, Self>(this, &Self::OnLeave));
    }

private:
    void OnTime(QN::CEvent* event) {
        if (auto* query = dynamic_cast<EGL::CEventGetValueFloat*>(event))
            query->SetValue(3.0f);
    }
    // The list's number is looked up when the question is asked, so it always comes from the
    // current task list table. It travels as an int, since the query carries no unsigned value.
    void OnLeave(QN::CEvent* event) {
        const QN::IIDManager* lists = EGL::GetIDTable(EGL::EIDTable::TaskLists);
        if (auto* query = dynamic_cast<EGL::CEventGetValueInt*>(event))
            query->SetValue(static_cast<int>(lists->GetIDByName("TL_TEST_LEAVE")));
    }
};

using CTestSoldierAnswer = TTestAnswer<0x18005, 0x7E57A002>;
using CTestMilitaryAnswer = TTestAnswer<0x1800B, 0x7E57A003>;

// For behaviours that need no settings: the class number alone says which behaviour the entity
// gets.
std::unique_ptr<EGL::CGLEBehaviorProps> Plain(uint32_t behaviorClass) {
    auto props = std::make_unique<EGL::CGLEBehaviorProps>();
    props->behaviorClass = behaviorClass;
    return props;
}

std::unique_ptr<EGL::CMovementBehaviorProps> Movement(uint32_t movementClass) {
    auto movement = std::make_unique<EGL::CMovementBehaviorProps>();
    movement->behaviorClass = movementClass;
    movement->speed = 300.0f;
    movement->rotationSpeed = 18.0f;
    return movement;
}

// Gives a unit without any behaviour; callers add movement, battle or leader behaviours
// themselves. Used as it is, it makes the plain worker.
std::unique_ptr<GGL::CGLDorvainProps> Person(int32_t health) {
    auto props = std::make_unique<GGL::CGLDorvainProps>();
    props->entityClass = GGL::CDorvain::ClassId;
    props->accessCategory = 1;
    props->maxHealth = health;
    props->exploration = 20.0f;
    return props;
}

// The tests count on these numbers. With an attacker cap of 2, for example, SoldierTest fills an
// enemy leader with two melee attackers and expects the next melee soldier to choose another
// target.
const char* LogicXml() {
    return "<root>"
           "<MilitaryDefendRange>1500.0</MilitaryDefendRange>"
           "<MilitaryLeaderAutoAttackRange>2000.0</MilitaryLeaderAutoAttackRange>"
           "<MilitaryBuildingAutoAttackRangeFactor>1.0</MilitaryBuildingAutoAttackRangeFactor>"
           "<MilitaryCivilianAutoAttackRangeFactor>1.0</MilitaryCivilianAutoAttackRangeFactor>"
           "<AttackMoveRange>2500.0</AttackMoveRange>"
           "<LeaderNudgeCount>3</LeaderNudgeCount>"
           "<LeaderApproachRange>200.0</LeaderApproachRange>"
           "<GuardMaxDistanceBuilding>1000.0</GuardMaxDistanceBuilding>"
           "<GuardMoveDistanceBuilding>500.0</GuardMoveDistanceBuilding>"
           "<GuardMaxDistanceOther>1000.0</GuardMaxDistanceOther>"
           "<GuardMoveDistanceOther>500.0</GuardMoveDistanceOther>"
           "<MilitaryRecentlyAttackedTime>2000</MilitaryRecentlyAttackedTime>"
           "<MilitaryMaxAttackersPerEntity>2</MilitaryMaxAttackersPerEntity>"
           "</root>";
}

// The text in more goes inside the task element, after its type, for argument classes with fields
// of their own. TL_TEST_BATTLE uses it to name the list that its last task switches to.
std::string Task(const char* type, const char* cls = "EGL::CGLETaskArgs", const std::string& more = "") {
    return std::string("<Task classname=\"") + cls + "\"><TaskType>" + type + "</TaskType>" + more + "</Task>";
}

// Wraps tasks joined in the order they are to run. The XML declaration must stay the very first
// characters of the file.
std::string List(const std::string& tasks) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><CGLETaskList><Script></Script>" + tasks + "</CGLETaskList>";
}

}  // namespace

// Gives 60 rows of 60 characters: a wall character, 58 open cells and a wall character, with the
// first and last rows replaced by solid wall.
std::vector<std::string> CLeaderWorld::DefaultRows() {
    std::vector<std::string> rows(60, "#" + std::string(58, '.') + "#");
    rows.front() = std::string(60, '#');
    rows.back() = std::string(60, '#');
    return rows;
}

CLeaderWorld::CLeaderWorld(const std::vector<std::string>& rows)
    : world(rows, std::vector<std::string>(std::begin(TaskLists), std::end(TaskLists))) {
    // The rules and task lists have to be in place before any type is added. WriteData also saves
    // and reloads the world, which at this point holds none of the types made below.
    WriteData();
    // The categories code names get their numbers from this world's category table.
    GGL::PublishEntityCategoryIDs(world.Engine().GetParams().entitiesProps->GetCategoryIDs());
    // Must follow the publishing above and come before the first GetID below, because the types
    // store the resolved category numbers.
    GGL::StaticCategoryList().ResolveAll();
    world.SetDiplomacy(1, 2, GGL::DiplomacyHostile);
    // Both soldier types are made alike and differ only in name, so a test can tell a leader's own
    // soldier type from a foreign one.
    for (const char* name : {"PU_TestSoldier", "PU_OtherSoldier"}) {
        auto props = Person(100);
        props->categories.push_back(GGL::CategorySoldier.GetID());
        props->AddBehaviorProps(Movement(GGL::CDorvainMovement::ClassId));
        props->AddBehaviorProps(Plain(CTestSoldierAnswer::ClassId));
        auto battle = std::make_unique<GGL::CBattleBehaviorProps>();
        battle->behaviorClass = GGL::CBattleBehavior::ClassId;
        props->AddBehaviorProps(std::move(battle));
        // The first pass finds soldierType still 0 and fills it, the second finds it set and fills
        // otherSoldierType. This relies on AddType giving a number other than 0.
        const uint32_t type = world.AddType(name, std::move(props));
        (soldierType == 0 ? soldierType : otherSoldierType) = type;
    }
    // The leader types come after the soldiers because LeaderTypeOf copies soldierType into their
    // props; made earlier, they would hold 0.
    leaderType = LeaderTypeOf("PU_TestLeader", nullptr);
    cavalryType = LeaderTypeOf("PU_TestCavalry", "CavalryHeavy");
    evilType = LeaderTypeOf("PU_TestEvil", "EvilLeader");
    workerType = world.AddType("PU_TestWorker", Person(100));
    houseType = world.AddType("PB_TestHouse", EntitiesTest::TestBuildingProps());
    auto tower = EntitiesTest::TestBuildingProps();
    tower->AddBehaviorProps(Plain(CTestMilitaryAnswer::ClassId));
    towerType = world.AddType("PB_TestTower", std::move(tower));
    auto barracks = EntitiesTest::TestBuildingProps();
    barracks->AddBehaviorProps(Plain(CTestBarracksAnswers::ClassId));
    barracksType = world.AddType("PB_TestBarracks", std::move(barracks));
}

// The published table belongs to this world. The destructor body runs before the members are
// destroyed, so the global pointer is cleared while the table still exists.
CLeaderWorld::~CLeaderWorld() {
    GGL::PublishEntityCategoryIDs(nullptr);
}

void CLeaderWorld::WriteData() {
    m_data.WriteFile("Data/Config/Logic.xml", LogicXml());
    // The last task sets the same list again, so a fight goes round: move, check the range, turn,
    // hurt, wait, and start over until something else changes the list.
    const std::string battle = Task("TASK_MOVE_TO_TARGET") + Task("TASK_CHECK_RANGE") +
                               Task("TASK_CHECK_MIN_RADIUS") + Task("TASK_SET_ORIENTATION_TO_TARGET") +
                               Task("TASK_HURT") + Task("TASK_BATTLE_WAIT_UNTIL") +
                               Task("TASK_SET_TASK_LIST", "EGL::CGLETaskArgsTaskListID",
                                    "<TaskList>TL_TEST_BATTLE</TaskList>");
    m_data.WriteFile("Data/Config/TaskLists/TL_TEST_BATTLE.xml", List(battle));
    m_data.WriteFile("Data/Config/TaskLists/TL_TEST_WALK.xml",
                     List(Task("TASK_WALK") + Task("TASK_SET_DEFAULT_REACTION_TYPE")));
    m_data.WriteFile("Data/Config/TaskLists/TL_START_BATTLE.xml",
                     List(Task("TASK_GET_CLOSE_TO_TARGET") + Task("TASK_ATTACK")));
    m_data.WriteFile("Data/Config/TaskLists/TL_TEST_TRAIN.xml", List(Task("TASK_TRAIN")));
    m_data.WriteFile("Data/Config/TaskLists/TL_TEST_LEAVE.xml", List(Task("TASK_LEAVE_BARRACKS")));
    // The soldiers' lists, as the game's data has them.
    m_data.WriteFile("Data/Config/TaskLists/TL_FORMATION.xml",
                     List(Task("TASK_ASSUME_POSITION_IN_FORMATION") + Task("TASK_IDLE_IN_FORMATION")));
    m_data.WriteFile("Data/Config/TaskLists/TL_SOLDIER_LEAVE_BARRACKS.xml",
                     List(Task("TASK_GO_TO_POS", "EGL::CGLETaskArgsPosition") + Task("TASK_LEAVE_BARRACKS")));
    // The game reads the rules and lists from here from now on, also after a load.
    QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
    // Earlier directories are dropped so that only the files written above are found. LoadAll has
    // to wait until the new directory is added, and the save and load then makes the world start
    // again from this data.
    files->RemoveAll();
    files->AddDirectory(m_data.Path().string().c_str(), false, {});
    world.Engine().GetTaskListMgr().LoadAll();
    world.SaveAndLoad();
}

uint32_t CLeaderWorld::LeaderTypeOf(const char* name, const char* category) {
    auto props = Person(300);
    props->categories.push_back(GGL::CategoryLeader.GetID());
    props->categories.push_back(GGL::CategorySword.GetID());
    if (category) {
        // Copied into a string so that the comparison is by text and not by pointer. Any category
        // name other than "CavalryHeavy" gives the evil leader category.
        const std::string wanted = category;
        props->categories.push_back(wanted == "CavalryHeavy" ? GGL::CategoryCavalryHeavy.GetID()
                                                             : GGL::CategoryEvilLeader.GetID());
    }
    props->AddBehaviorProps(Movement(GGL::CLeaderMovement::ClassId));
    props->AddBehaviorProps(Plain(CTestWalkOrder::ClassId));
    auto limit = std::make_unique<GGL::CLimitedAttachmentBehaviorProperties>();
    limit->behaviorClass = GGL::CLimitedAttachmentBehavior::ClassId;
    // The 3 is the most soldiers a leader can hold, so a test that wants a full group needs no
    // more than that.
    limit->attachments.push_back({"ATTACHMENT_LEADER_SOLDIER", 3, true});
    props->AddBehaviorProps(std::move(limit));
    auto leader = std::make_unique<GGL::CLeaderBehaviorProps>();
    leader->behaviorClass = GGL::CLeaderBehavior::ClassId;
    leader->battleTaskList = ListId("TL_TEST_BATTLE");
    leader->maxRange = 200.0f;
    leader->damageAmount = 40;
    leader->battleWaitUntil = 2000;
    leader->healingPoints = 10;
    leader->healingSeconds = 2;
    leader->soldierType = soldierType;
    props->AddBehaviorProps(std::move(leader));
    return world.AddType(name, std::move(props));
}

// Gives 0 when there is no task list table.
uint32_t CLeaderWorld::ListId(const char* name) const {
    const QN::IIDManager* lists = EGL::GetIDTable(EGL::EIDTable::TaskLists);
    return lists ? lists->GetIDByName(name) : 0;
}

uint32_t CLeaderWorld::Create(uint32_t type, EGL::C2DVector at, int player) {
    return world.Create(type, at, player);
}

// A type of 0 means the default type, so tests name one only when they need a special leader.
uint32_t CLeaderWorld::Leader(EGL::C2DVector at, int player, uint32_t type) {
    return world.Create(type ? type : leaderType, at, player);
}

uint32_t CLeaderWorld::Soldier(EGL::C2DVector at, int player, uint32_t type) {
    return world.Create(type ? type : soldierType, at, player);
}

// Soldiers stand in a row beside the leader, 100 apart: for a leader at (2000, 2000) the first two
// are placed at (2100, 2200) and (2200, 2200). Each joins through event 0x15009, sent to the
// leader with the soldier's id, so the order of creation is the order of joining.
uint32_t CLeaderWorld::Group(EGL::C2DVector at, int soldiers, int player) {
    const uint32_t leader = Leader(at, player);
    for (int i = 0; i < soldiers; ++i) {
        const uint32_t soldier = Soldier({at.x + 100.0f * static_cast<float>(i + 1), at.y + 200.0f}, player);
        SendEntity(leader, 0x15009, soldier);
    }
    return leader;
}

// The behaviour hands out its own address through a query event. The id must be that of an
// existing entity with a leader behaviour, and the reference is good only as long as that entity
// lives.
GGL::CLeaderBehavior& CLeaderWorld::Behavior(uint32_t leader) {
    GGL::CEventGetValueLeader query(0x15027);
    world.Entity(leader)->DispatchEvent(query);
    EXPECT_NE(query.GetValue(), nullptr) << "no leader behaviour on " << leader;
    return *query.GetValue();
}

GGL::CBattleBehavior& CLeaderWorld::Battle(uint32_t unit) {
    GGL::CEventGetValueBattle query(GGL::BattleEvents::GetBattleBehavior);
    world.Entity(unit)->DispatchEvent(query);
    EXPECT_NE(query.GetValue(), nullptr) << "no battle behaviour on " << unit;
    return *query.GetValue();
}

// Returns a copy, so a test can keep the list while soldiers die or join.
std::vector<uint32_t> CLeaderWorld::Soldiers(uint32_t leader) {
    const auto ids = Behavior(leader).SoldierIds();
    return {ids.begin(), ids.end()};
}

// An id without an entity is passed over silently, and the other Send helpers and Ask share this.
// Ask then returns the value the query started with.
void CLeaderWorld::Send(uint32_t id, QN::CEvent& event) {
    if (EGL::CGLEEntity* entity = world.Entity(id))
        entity->DispatchEvent(event);
}

void CLeaderWorld::SendPosition(uint32_t id, uint32_t eventId, EGL::C2DVector at) {
    EGL::CEventPosition event(eventId, at);
    Send(id, event);
}

void CLeaderWorld::SendEntity(uint32_t id, uint32_t eventId, uint32_t entity) {
    EGL::CEvent1Entity event(eventId, entity);
    Send(id, event);
}

void CLeaderWorld::SendPlain(uint32_t id, uint32_t eventId) {
    QN::CEvent event(eventId);
    Send(id, event);
}

int CLeaderWorld::Ask(uint32_t id, uint32_t eventId) {
    EGL::CEventGetValueInt query(eventId);
    Send(id, query);
    return query.GetValue();
}

// Calls the task handler directly, so the entity's current task list is not changed by the call
// itself. Only the task's type is set; -1 stands for an entity that is gone.
int CLeaderWorld::RunTask(uint32_t id, int taskId) {
    EGL::CGLETaskArgs task;
    task.taskType = static_cast<uint32_t>(taskId);
    EGL::CGLEEntity* entity = world.Entity(id);
    return entity ? entity->ExecuteTask(task) : -1;
}

// Gives -1 for an entity that is gone, which keeps it apart from one still present with health 0.
int32_t CLeaderWorld::Health(uint32_t id) {
    EGL::CGLEEntity* entity = world.Entity(id);
    return entity ? entity->GetHealth() : -1;
}

// An entity can still be found while it is dying, so being present is not enough: one with health
// 0 that is not yet destroyed counts as not alive.
bool CLeaderWorld::Alive(uint32_t id) {
    EGL::CGLEEntity* entity = world.Entity(id);
    return entity && !entity->IsDestroyed() && entity->GetHealth() > 0;
}

// Meant for comparing two worlds or two moments as text. Positions are printed with %a, which is
// exact, so even a difference in the last bit shows. A unit without a leader behaviour gets -1 for
// both command and group health, as in "h100 c-1 g-1".
std::string CLeaderWorld::State(const std::vector<uint32_t>& ids) {
    std::string state = std::to_string(Checksum());
    char text[160];
    for (const uint32_t id : ids) {
        EGL::CGLEEntity* e = world.Entity(id);
        if (!e) {
            state += " gone";
            continue;
        }
        // The query is sent to every entity listed; one that does not answer leaves the pointer
        // null, which marks it as no leader.
        GGL::CEventGetValueLeader query(0x15027);
        e->DispatchEvent(query);
        const GGL::CLeaderBehavior* leader = query.GetValue();
        std::snprintf(text, sizeof(text), " %a,%a h%d c%d g%d", e->GetPosition().x, e->GetPosition().y,
                      e->GetHealth(), leader ? leader->GetCommand() : -1, leader ? leader->groupHealth : -1);
        state += text;
    }
    return state;
}

void CLeaderWorld::Ticks(int turns) {
    world.Ticks(turns);
}

}  // namespace LeadersTest

// The classes sit in an unnamed namespace, so they can be registered only in this source file.
// Registration ties each ClassId to its class, which the props need because they hold nothing but
// the number.
QN_REGISTER_CLASS(LeadersTest::CTestWalkOrder);
QN_REGISTER_CLASS(LeadersTest::CTestSoldierAnswer);
QN_REGISTER_CLASS(LeadersTest::CTestMilitaryAnswer);
QN_REGISTER_CLASS(LeadersTest::CTestBarracksAnswers);
