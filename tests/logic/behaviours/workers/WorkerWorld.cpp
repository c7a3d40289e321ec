/*
 * Builds a small running game for the worker tests: task lists and a technology written as files,
 * entity types made in code, a script state and a map. The constructor sets up the id tables and
 * files first, then the entity properties and the script state, and last the game that uses them;
 * the destructor takes them down again. The id tables, the file system and the event poster are
 * global, so worlds must not overlap in time. Tests create entities through the helpers, keep
 * their ids, and drive the game by turns, by single tasks or by events. Helpers that return a
 * reference report a failure and abort when the object is missing.
 */
#include "WorkerWorld.h"

#include "core/FileSystemMgr.h"
#include "logic/behaviours/workers/WorkerBehavior.h"
#include "logic/behaviours/workers/WorkerBehaviorProps.h"
#include "logic/behaviours/workers/WorkerFleeBehavior.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/StaticEntry.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/buildings/NeutralBridgeBehavior.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace WorkersTest {

namespace {

// The wait gives the list a known length and the advance hands the worker on to the next step of
// its cycle. Without a principal the element is left out altogether, not written empty.
std::string WaitAndAdvance(int thousandths, const char* principal = nullptr) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CGLETaskList>\n";
    if (principal)
        xml += std::string("<PrincipalTask>") + principal + "</PrincipalTask>\n";
    xml += "<Task classname=\"EGL::CGLETaskArgsThousandths\"><TaskType>TASK_WAIT</TaskType><Thousandths>" +
           std::to_string(thousandths) + "</Thousandths></Task>\n";
    xml += "<Task classname=\"EGL::CGLETaskArgs\"><TaskType>TASK_ADVANCE_IN_CYCLE</TaskType></Task>\n";
    return xml + "</CGLETaskList>\n";
}

// Shared by workplace, farm and residence. Each call makes a new object because SetProps takes it
// over. The approach offset puts the approach position of a building at (2000, 2000) at (2000,
// 1600).
std::unique_ptr<GGL::CGLBuildingProps> BuildingProps() {
    auto building = std::make_unique<GGL::CGLBuildingProps>();
    building->entityClass = GGL::CBuilding::ClassId;
    building->accessCategory = 3;
    building->maxHealth = 1000;
    building->approachPos = {0.0f, -400.0f};
    building->doorPos = {0.0f, -300.0f};
    building->maxWorkers = 4;
    return building;
}

// Each name here needs a file of the same name, written in the constructor; a new list has to be
// added in both places.
const char* const ListNames[] = {"TL_JOIN_SETTLEMENT", "TL_WORK", "TL_WORK_IDLE", "TL_EAT", "TL_EAT_IDLE",
                                 "TL_REST", "TL_REST_IDLE", "TL_LEAVE", "TL_FOUNDRY", "TL_HOLD",
                                 "TL_GO_WORK", "TL_GO_EAT", "TL_GO_REST"};

// Walks to the building, the check after the walk, the advance.
std::string WalkAndAdvance(const char* building) {
    // WORK, for example, gives TASK_GO_TO_WORK_BUILDING and
    // TASK_CHECK_GO_TO_WORK_BUILDING_SUCCESS.
    const std::string go = std::string("TASK_GO_TO_") + building + "_BUILDING";
    const std::string check = std::string("TASK_CHECK_GO_TO_") + building + "_BUILDING_SUCCESS";
    return "<CGLETaskList><Task classname=\"EGL::CGLETaskArgs\"><TaskType>" + go + "</TaskType></Task>" +
           "<Task classname=\"EGL::CGLETaskArgs\"><TaskType>" + check + "</TaskType></Task>" +
           "<Task classname=\"EGL::CGLETaskArgs\"><TaskType>TASK_ADVANCE_IN_CYCLE</TaskType></Task></CGLETaskList>";
}

// A bare task element, so the caller puts the list element around it. It waits a hundred times as
// long as the ordinary lists, which keeps a worker in place while a test looks at it.
std::string LongWait() {
    return "<Task classname=\"EGL::CGLETaskArgsThousandths\"><TaskType>TASK_WAIT</TaskType>"
           "<Thousandths>100000</Thousandths></Task>";
}

}  // namespace

// Stores text rather than the event, so nothing refers to the event after the call. A line holds
// the event id in upper-case hex, followed for the entity-and-three-integers class by the entity
// id and its three values.
void CPostedEvents::PostEvent(const QN::CEvent& event) {
    char line[128];
    if (const auto* e = dynamic_cast<const EGL::CNetEventEntityIDAnd3Integer*>(&event))
        std::snprintf(line, sizeof line, "%X %u %d %d %d", event.GetEventType(), e->entityId, e->value1, e->value2,
                      e->value3);
    else
        std::snprintf(line, sizeof line, "%X", event.GetEventType());
    lines.emplace_back(line);
}

// The order matters: names need their ids before the static lists are resolved, files must be
// written before the game reads them, and MakeGame needs the properties and the script state.
CWorkerWorld::CWorkerWorld() {
    // An empty root is enough, since SetRules fills in the values the tests rely on.
    m_dir.WriteFile("Data/Config/Logic.xml", "<root/>");
    m_taskLists = QN::CIDManagerEx::Create();
    for (const char* name : ListNames)
        m_taskLists->AddID(name, 0);
    EGL::SetIDTable(EGL::EIDTable::TaskLists, m_taskLists);
    EGL::StaticTaskListList().ResolveAll();
    const auto list = [&](const char* name, const std::string& xml) {
        m_dir.WriteFile(std::string("Data/Config/TaskLists/") + name + ".xml", xml);
    };
    list("TL_JOIN_SETTLEMENT", WaitAndAdvance(500));
    list("TL_WORK", WaitAndAdvance(1000, "Work"));
    list("TL_WORK_IDLE", WaitAndAdvance(1000));
    list("TL_EAT", WaitAndAdvance(1000));
    list("TL_EAT_IDLE", WaitAndAdvance(1000));
    list("TL_REST", WaitAndAdvance(1000));
    list("TL_REST_IDLE", WaitAndAdvance(1000));
    // There is no advance at the end, so a leaving worker stays in this list and does not go back
    // into its cycle.
    list("TL_LEAVE", "<CGLETaskList>" + LongWait() + "</CGLETaskList>");
    // The wait behind the foundry task lets a test tell the end of the foundry state from a change
    // of list.
    list("TL_FOUNDRY", "<CGLETaskList><Task classname=\"EGL::CGLETaskArgs\"><TaskType>TASK_DO_WORK_AT_FOUNDRY"
                       "</TaskType></Task>" + LongWait() + "</CGLETaskList>");
    list("TL_HOLD", "<CGLETaskList>" + LongWait() + "</CGLETaskList>");
    list("TL_GO_WORK", WalkAndAdvance("WORK"));
    list("TL_GO_EAT", WalkAndAdvance("EAT"));
    list("TL_GO_REST", WalkAndAdvance("REST"));
    // With a research time of 100, each point of progress is one percent.
    m_dir.WriteFile("Data/Config/Technologies/T_Test.xml",
                    "<root><TimeToResearch>100</TimeToResearch><AutomaticResearch>false</AutomaticResearch></root>");
    m_technologies = QN::CIDManagerEx::Create();
    m_technologies->AddID("T_Test", 0);
    GGlue::SetGlueIDTable(GGlue::EGlueIDTable::Technologies, m_technologies);
    // Drops a file system left from before, so that the new one starts with this world's folder
    // alone.
    QN::CFileSystemMgr::DestroyInstance();
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.Path().string().c_str(), false, {});

    m_types = QN::CIDManagerEx::Create();
    for (const char* name : {"PU_Worker", "PB_Work", "PB_Farm", "PB_Residence", "XD_Bridge"})
        m_types->AddID(name, 0);
    workerType = m_types->GetIDByName("PU_Worker");
    workType = m_types->GetIDByName("PB_Work");
    farmType = m_types->GetIDByName("PB_Farm");
    residenceType = m_types->GetIDByName("PB_Residence");
    bridgeType = m_types->GetIDByName("XD_Bridge");
    m_categories = GGL::CreateEntityCategoryIDManager();
    EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types);
    EGL::SetIDTable(EGL::EIDTable::EntityCategories, m_categories);
    m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_types, m_categories);

    // The worker gets two behaviours: one for its daily cycle and one for flight. Tests that need
    // other task lists change these properties later.
    auto worker = std::make_unique<GGL::CGLDorvainProps>();
    worker->entityClass = GGL::CDorvain::ClassId;
    worker->accessCategory = 1;
    worker->maxHealth = 200;
    worker->categories.push_back(m_categories->GetIDByName("Worker"));
    auto behavior = std::make_unique<GGL::CWorkerBehaviorProps>();
    behavior->behaviorClass = GGL::CWorkerBehavior::ClassId;
    behavior->workTaskList = ListId("TL_WORK");
    behavior->workIdleTaskList = ListId("TL_WORK_IDLE");
    behavior->eatTaskList = ListId("TL_EAT");
    behavior->eatIdleTaskList = ListId("TL_EAT_IDLE");
    behavior->restTaskList = ListId("TL_REST");
    behavior->restIdleTaskList = ListId("TL_REST_IDLE");
    behavior->leaveTaskList = ListId("TL_LEAVE");
    behavior->workTimeMaxChangeFarm = 20;
    behavior->workTimeMaxChangeResidence = 10;
    worker->AddBehaviorProps(std::move(behavior));
    auto flee = std::make_unique<GGL::CWorkerFleeBehaviorProps>();
    flee->behaviorClass = GGL::CWorkerFleeBehavior::ClassId;
    // TL_HOLD is a single long wait, so a flight lasts until something else sets another list.
    flee->flightTaskList = ListId("TL_HOLD");
    worker->AddBehaviorProps(std::move(flee));
    // The pointer is given away here, so every behaviour must have been added before.
    m_props->SetProps(workerType, std::move(worker));
    m_props->SetProps(workType, BuildingProps());
    m_props->SetProps(farmType, BuildingProps());
    m_props->SetProps(residenceType, BuildingProps());
    auto bridge = std::make_unique<EGL::CGLEEntityProps>();
    bridge->accessCategory = 5;
    bridge->categories.push_back(m_categories->GetIDByName("NeutralBridge"));
    auto bridgeBehavior = std::make_unique<GGL::CNeutralBridgeBehaviorProperties>();
    bridgeBehavior->behaviorClass = GGL::CNeutralBridgeBehavior::ClassId;
    // The builder place lies 500 before the bridge: for a bridge at (3000, 2100) it is (3000,
    // 1600).
    bridgeBehavior->constructionInfo.builderSlots = {{{0.0f, -500.0f}, 0.0f}};
    bridge->AddBehaviorProps(std::move(bridgeBehavior));
    m_props->SetProps(bridgeType, std::move(bridge));

    m_lua = EScr::CreateLuaState(nullptr, true);
    // The script callback appends player, good and amount to Gained, so 5 of good 5 for player 1
    // reads 1,5,5; in the text. A null state is caught before the script is run on it.
    if (!m_lua || lua_dostring(m_lua, "Gained = ''\n"
                                      "function GameCallback_GainedResources(p, g, n)\n"
                                      "  Gained = Gained .. p .. ',' .. g .. ',' .. n .. ';'\n"
                                      "end\n") != 0) {
        ADD_FAILURE() << "no script state";
        std::abort();
    }
    MakeGame();
    // Done here and not in MakeGame, because SaveAndReload follows MakeGame with a load instead.
    world->NewMap(64, 64);
    // Matches the absolute maximum of 3 in SetRules, so a test may set a motivation of 2 without
    // exceeding the player's limit. Players the manager does not have are skipped.
    for (int player = 1; player <= 8; ++player)
        if (GGL::CPlayerStatus* status = game->GetPlayerManager().GetPlayer(player))
            status->currentMaxMotivation = 3.0f;
    // Added last, so events posted while the world is being built do not show up in the recorded
    // lines.
    EGL::CGlobalEventPoster::GetInstance().AddListener(&posted);
}

// The listener goes first because it is a member of this object. The game is released before the
// script state and the properties it was given as raw pointers.
CWorkerWorld::~CWorkerWorld() {
    EGL::CGlobalEventPoster::GetInstance().RemoveListener(&posted);
    game->Release();
    EScr::CloseLuaState(m_lua);
    m_props.reset();
    EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
    EGL::SetIDTable(EGL::EIDTable::TaskLists, nullptr);
    EGL::SetIDTable(EGL::EIDTable::EntityCategories, nullptr);
    GGL::PublishEntityCategoryIDs(nullptr);
    // Resolved again with the tables cleared, so that static ids do not carry this world's numbers
    // into the next one.
    EGL::ResolveStaticIDs();
    EGL::StaticTaskListList().ResolveAll();
    m_types->Release();
    m_categories->Release();
    m_taskLists->Release();
    GGlue::SetGlueIDTable(GGlue::EGlueIDTable::Technologies, nullptr);
    m_technologies->Release();
    QN::CFileSystemMgr::DestroyInstance();
}

// Called by the constructor and again by SaveAndReload. The properties and the script state stay
// with this object and are lent to each game in turn.
void CWorkerWorld::MakeGame() {
    GGL::SGameLogicInitData init;
    init.entitiesProps = m_props.get();
    init.callbackScriptState = m_lua;
    init.secondScriptState = m_lua;
    game = GGL::CGLGameLogic::Create(init);
    if (!game) {
        ADD_FAILURE() << "no game logic";
        std::abort();
    }
    // Points into the game, so it has to be set again whenever the game is replaced.
    world = &game->GetEngine();
    SetRules();
}

// Fixed values that the tests calculate with. The motivation thresholds must fall from sad (1.0)
// through angry (0.7) to leave (0.25). A test that needs another value sets it through Rules()
// afterwards.
void CWorkerWorld::SetRules() {
    GGL::CLogicProperties& rules = Rules();
    rules.workTimeBase = 100;
    rules.workTimeThresholdWork = 25;
    rules.workTimeThresholdFarm = 0.5f;
    rules.workTimeThresholdResidence = 0.5f;
    rules.workTimeThresholdCampFire = 0.2f;
    rules.motivationThresholdSad = 1.0f;
    rules.motivationThresholdAngry = 0.7f;
    rules.motivationThresholdLeave = 0.25f;
    rules.motivationAbsoluteMaxMotivation = 3.0f;
    rules.motivationMillisecondsWithoutJob = 60000;
    rules.taxPenalty = 0.05f;
    rules.blessingBonus = 0.3f;
    // The cost is put on the last good of the record; Size - 1 is the highest index.
    rules.blessingCost.Set(GGL::CResourceRecord::Size - 1, 100.0f);
    rules.forceToWorkPenalty = 1;
    rules.buildingClosedHealthFactor = 0.2f;
}

GGL::CLogicProperties& CWorkerWorld::Rules() {
    return *GGL::GetLogicProperties();
}

uint32_t CWorkerWorld::ListId(const char* name) const {
    return m_taskLists->GetIDByName(name);
}

uint32_t CWorkerWorld::Worker(EGL::C2DVector at, int player) {
    EGL::CGLEEntityCreator creator;
    creator.type = workerType;
    creator.position = at;
    creator.playerId = player;
    return world->CreateEntity(creator, true);
}

// The owner is fixed as player 1, while Worker lets the caller choose the player.
uint32_t CWorkerWorld::Building(uint32_t type, EGL::C2DVector at) {
    EGL::CGLEEntityCreator creator;
    creator.type = type;
    creator.position = at;
    creator.playerId = 1;
    return world->CreateEntity(creator, true);
}

// The link runs from the worker to the building and carries the event that reports its loss:
// 0x13003 for a farm, 0x13004 for a residence, and 0x13002 for any other type, the workplace among
// them.
void CWorkerWorld::Link(uint32_t worker, uint32_t building, uint32_t attachmentType) {
    uint32_t lost = 0x13002;
    if (attachmentType == GGL::ATTACHMENT_WORKER_FARM)
        lost = 0x13003;
    else if (attachmentType == GGL::ATTACHMENT_WORKER_RESIDENCE)
        lost = 0x13004;
    EGL::AttachEntity(&EGL::GetEntityByID(worker)->GetAttachable(), attachmentType, building, 0, lost);
}

GGL::CWorkerBehavior& CWorkerWorld::Behavior(uint32_t worker) {
    EGL::CGLEEntity* entity = EGL::GetEntityByID(worker);
    // A missing entity skips the loop and ends in the same failure as an entity without the
    // behaviour.
    for (size_t i = 0; entity && i < 8; ++i)
        if (auto* behavior = dynamic_cast<GGL::CWorkerBehavior*>(entity->GetBehavior(i)))
            return *behavior;
    ADD_FAILURE() << "no worker behaviour on " << worker;
    std::abort();
}

GGL::CBuilding& CWorkerWorld::BuildingOf(uint32_t id) {
    // The cast gives null both for an unknown id and for an entity of another class, so one check
    // covers the two cases.
    auto* building = dynamic_cast<GGL::CBuilding*>(EGL::GetEntityByID(id));
    if (!building) {
        ADD_FAILURE() << "no building " << id;
        std::abort();
    }
    return *building;
}

GGL::CPlayerStatus& CWorkerWorld::Player(int player) {
    GGL::CPlayerStatus* status = game->GetPlayerManager().GetPlayer(player);
    if (!status) {
        ADD_FAILURE() << "no player " << player;
        std::abort();
    }
    return *status;
}

// The worker answers by writing into the query. The id must belong to a living worker, since the
// lookup is not checked here.
int32_t CWorkerWorld::Step(uint32_t worker) {
    EGL::CEventGetValueInt query(0x13013);
    EGL::GetEntityByID(worker)->DispatchEvent(query);
    return query.GetValue();
}

void CWorkerWorld::Ticks(int turns) {
    for (int i = 0; i < turns; ++i)
        game->Tick();
}

// If saving fails, the old game stays in place and can still be used. After that point it is
// released, so references and pointers taken from it are dead, and entities have to be looked up
// again by id.
bool CWorkerWorld::SaveAndReload() {
    const std::filesystem::path folder = m_dir.Path() / "Save";
    std::filesystem::create_directories(folder);
    if (!game->Save(folder.string().c_str()))
        return false;
    game->Release();
    MakeGame();
    return game->Load(folder.string().c_str());
}

// Runs one task on the spot, outside any list. The result of -1 for a missing entity lets a caller
// run a task on a worker that has already left.
int CWorkerWorld::RunTask(uint32_t worker, EGL::CGLETaskArgs& task) {
    EGL::CGLEEntity* entity = EGL::GetEntityByID(worker);
    return entity ? entity->ExecuteTask(task) : -1;
}

std::string CWorkerWorld::GainedCalls() {
    lua_getglobal(m_lua, "Gained");
    const char* text = lua_tostring(m_lua, -1);
    // Copied before the pop, because Lua guarantees the text only while the value is on the stack.
    // The pop also leaves the stack as it was found.
    std::string calls = text ? text : "";
    lua_pop(m_lua, 1);
    return calls;
}

}  // namespace WorkersTest
