/*
 * Builds a small, complete game for serf tests from task list files, entity types set up in code,
 * a Lua script that records gains and a double for the work positions. The constructor installs
 * these in global tables and singletons before it creates the game, and the destructor takes them
 * down again, so one CSerfWorld may exist at a time. A test sends events or single tasks to an
 * entity or lets turns pass, then reads links, stocks, recorded event lines and counters. Waiting
 * and going idle are handled by CTestWaitBehavior, which the serf type carries next to the real
 * serf behavior.
 */
#include "SerfTestSupport.h"

#include "core/ClassFactory.h"
#include "core/FileSystemMgr.h"
#include "core/TypeHandler.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/StaticEntry.h"
#include "logic/engine/TaskArgs.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/entities/Building.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/EntityProperties.h"
#include "logic/entities/EvadingEntity.h"
#include "logic/entities/ResourceDoodad.h"
#include "logic/entities/ResourceDoodadBehavior.h"
#include "logic/entities/ResourcePositionFinder.h"
#include "logic/entities/TreeBehavior.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/SerfEvents.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/UnitEventIds.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"
#include "tests/logic/world/StandInBehaviors.h"

#include <cstdio>
#include <filesystem>
#include <cstdlib>


namespace EntitiesTest {

namespace {

using EGL::C2DVector;

// Writes a task list file from task names. With next, a last task switches to that list;
// TL_SERF_EXTRACT names itself there, so extraction repeats until the serf is given something else
// to do.
std::string TaskList(std::initializer_list<const char*> tasks, const char* next = nullptr) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CGLETaskList>\n";
    for (const char* task : tasks)
        xml += std::string("<Task classname=\"EGL::CGLETaskArgs\"><TaskType>") + task + "</TaskType></Task>\n";
    if (next)
        xml += std::string("<Task classname=\"EGL::CGLETaskArgsTaskListID\"><TaskType>TASK_SET_TASK_LIST</TaskType>"
                           "<TaskList>") +
               next + "</TaskList></Task>\n";
    return xml + "</CGLETaskList>\n";
}

// Work positions 150 east of the resource, one for everyone.
class CFinderDouble final : public GGL::CPositionAtResourceFinder {
public:
    // Answers from the position copied here, so it does not follow a resource that moves. For a
    // resource at 1500, 1000 the work position is 1650, 1000.
    explicit CFinderDouble(C2DVector at) : GGL::CPositionAtResourceFinder(nullptr), m_at(at) {}
    // 0 is the one slot there is, and a negative value means that none is free.
    float FindFreeParameter(EGL::CGLEEntity&) override { return CSerfWorld::noFreeSlot ? -1.0f : 0.0f; }
    C2DVector GetLocalPosition(float parameter) const override {
        return parameter < 0.0f ? C2DVector{-100.0f, -100.0f} : C2DVector{150.0f, 0.0f};
    }
    // Adds the local offset to the resource position. For a negative parameter both functions give
    // the same fixed point, which is not shifted.
    C2DVector GetPositionAt(float parameter) override {
        return parameter < 0.0f ? C2DVector{-100.0f, -100.0f} : C2DVector{m_at.x + 150.0f, m_at.y};
    }

private:
    C2DVector m_at;
};

// Installed as the game's finder factory. Null means that there are no work positions: the id
// names nothing, or the pile has neither a radius nor a line of any length. Trees are no resource
// doodads and skip the shape test.
std::unique_ptr<GGL::CPositionAtResourceFinder> MakeFinder(uint32_t id) {
    EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
    if (!entity)
        return nullptr;
    if (const auto* pile = GGL::CResourceDoodad::FromEntity(entity)) {
        const GGL::CResourceDoodadProperties* props = pile->GetProps();
        if (!props || (props->radius <= 0.0f && props->lineStart.x == props->lineEnd.x &&
                       props->lineStart.y == props->lineEnd.y))
            return nullptr;
    }
    return std::make_unique<CFinderDouble>(entity->GetPosition());
}

// Type data for a pile of one good. The amount of 10 is a default that CSerfWorld::Pile replaces
// at creation. With tree set, the type also gets the behavior that remembers which tree a pile
// came from.
std::unique_ptr<GGL::CResourceDoodadProperties> PileProps(int32_t good, bool tree) {
    auto pile = std::make_unique<GGL::CResourceDoodadProperties>();
    pile->entityClass = GGL::CResourceDoodad::ClassId;
    pile->accessCategory = 4;
    pile->terrainPos1 = {-100.0f, -100.0f};
    pile->terrainPos2 = {100.0f, 100.0f};
    auto behavior = std::make_unique<GGL::CGLResourceDoodadBehaviorProps>();
    behavior->behaviorClass = GGL::CResourceDoodadBehavior::ClassId;
    behavior->resource.good = good;
    behavior->resource.amount = 10;
    pile->AddBehaviorProps(std::move(behavior));
    if (tree) {
        auto treeBehavior = std::make_unique<EGL::CGLEBehaviorProps>();
        treeBehavior->behaviorClass = GGL::CTreeBehavior::ClassId;
        pile->AddBehaviorProps(std::move(treeBehavior));
    }
    return pile;
}

// Adds one per event to an integer it does not own. That integer has to outlive the entity the
// handler sits on; the world's m_counts keeps it.
class CCounter final : public EGL::IEventHandler {
public:
    explicit CCounter(int& count) : m_count(count) {}
    void Handle(QN::CEvent*) override { ++m_count; }

private:
    int& m_count;
};

}  // namespace

// The base class entry brings in the inherited fields, and turnsLeft follows with its size of 4
// bytes. The table is static so that the returned pointer stays valid.
const QN::CFieldInfo* CTestWaitBehavior::GetFieldTable() {
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        QN::CFieldInfo::Member("TurnsLeft", QN_FIELD_OFFSET(CTestWaitBehavior, turnsLeft), 4, &QN::IntFieldHandler),
        QN::CFieldInfo::End(),
    };
    return table;
}

// Waits run in state 5: OnWait and OnIdleWait enter it and OnWaitState leaves it, so the number
// registered here has to match the one they set.
void CTestWaitBehavior::AddHandlers(uint32_t id) {
    EGL::CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    entity->AddEventHandler(GGL::UnitEvents::StartWaiting,
                            new EGL::TEventHandler<0, QN::CEvent, CTestWaitBehavior>(this, &CTestWaitBehavior::OnWait));
    entity->AddEventHandler(GGL::UnitEvents::GoIdle,
                            new EGL::TEventHandler<0, QN::CEvent, CTestWaitBehavior>(this, &CTestWaitBehavior::OnIdle));
    entity->AddTaskHandler(7, new EGL::TTaskHandler<7, EGL::CGLETaskArgs, CTestWaitBehavior>(
                                  this, &CTestWaitBehavior::OnIdleWait));
    entity->AddStateHandler(5, new EGL::TStateHandler<CTestWaitBehavior>(this, &CTestWaitBehavior::OnWaitState));
}

// A turn counts as 100 milliseconds, and one is added because OnWaitState decrements before it
// tests. 1500 gives 16 and ends on the 16th run; 0 gives 1 and ends on the first.
void CTestWaitBehavior::OnWait(QN::CEvent* event) {
    turnsLeft = 1 + static_cast<EGL::CEventValueInt*>(event)->GetValue() / 100;
    // Lets OnWaitState notice that the serf was given another task list during the wait.
    listChanges = GetEntity()->GetTaskListChangeCounter();
    GetEntity()->SetTaskState(5);
}

// If the idle list has no id, the serf simply keeps the list it has.
void CTestWaitBehavior::OnIdle(QN::CEvent*) {
    const EGL::CGLETaskListMgr* lists = EGL::CGLEGameLogic::GetCurrent()->GetTaskListMgr().GetTaskListID("TL_SERF_IDLE")
                                            ? &EGL::CGLEGameLogic::GetCurrent()->GetTaskListMgr()
                                            : nullptr;
    if (lists)
        GetEntity()->SetTaskListByID(lists->GetTaskListID("TL_SERF_IDLE"), true);
}

// Starts a wait without a practical end: the count is the largest int, so a change of task list is
// what ends it.
int CTestWaitBehavior::OnIdleWait(EGL::CGLETaskArgs*) {
    turnsLeft = 0x7FFFFFFF;
    listChanges = GetEntity()->GetTaskListChangeCounter();
    GetEntity()->SetTaskState(5);
    return 1;
}

// The list is checked first, so a new list ends the wait without touching the count. -1 is
// returned while the wait goes on, -2 once the state is back at 0.
int CTestWaitBehavior::OnWaitState(int) {
    if (GetEntity()->GetTaskListChangeCounter() == listChanges && --turnsLeft > 0)
        return -1;
    GetEntity()->SetTaskState(0);
    return -2;
}

// Shared by successive worlds; the constructor clears it so that a test that left it set does not
// affect the next.
bool CSerfWorld::noFreeSlot = false;

// Turns an event into text that tests can compare whole, with the event number in hex. %g prints
// 3.0 as 3, so a gain of 3 from a pile with id 57 reads 13001 1 57 6 3.
void CPostedEvents::PostEvent(const QN::CEvent& event) {
    char line[128];
    if (const auto* resource = dynamic_cast<const GGL::CFeedbackEventResource*>(&event)) {
        std::snprintf(line, sizeof line, "%X %d %u %d %g", event.GetEventType(), resource->playerId,
                      resource->entityId, resource->resourceType, static_cast<double>(resource->amount));
    } else if (const auto* simple = dynamic_cast<const EGL::CFeedbackEventSimple*>(&event)) {
        std::snprintf(line, sizeof line, "%X %d %u %u %u", event.GetEventType(), simple->playerId, simple->entityId,
                      simple->value1, simple->value2);
    } else {
        // Other events leave just their number, which is enough for counting by prefix.
        std::snprintf(line, sizeof line, "%X", event.GetEventType());
    }
    lines.emplace_back(line);
}

// The order matters: ID tables come before the types that use their ids, and files, types, script
// and finder factory before the game.
CSerfWorld::CSerfWorld(float searchRadius) {
    m_dir.WriteFile("Data/Config/Logic.xml", "<root/>");
    m_taskLists = QN::CIDManagerEx::Create();
    for (const char* name :
         {"TL_SERF_GO_TO_RESOURCE", "TL_SERF_EXTRACT", "TL_SERF_APPROACH", "TL_SERF_TO_ARMS", "TL_SERF_IDLE"})
        m_taskLists->AddID(name, 0);
    // The static task list entries find their ids through this global table, so it has to be
    // installed before ResolveAll.
    EGL::SetIDTable(EGL::EIDTable::TaskLists, m_taskLists);
    EGL::StaticTaskListList().ResolveAll();
    // The walk to the pile runs once and then hands over to the extraction list.
    m_dir.WriteFile("Data/Config/TaskLists/TL_SERF_GO_TO_RESOURCE.xml",
                    TaskList({"TASK_GO_TO_RESOURCE", "TASK_GO_TO_RESOURCE_SLOT"}, "TL_SERF_EXTRACT"));
    m_dir.WriteFile("Data/Config/TaskLists/TL_SERF_EXTRACT.xml",
                    TaskList({"TASK_TURN_TO_RESOURCE", "TASK_WAIT_EXTRACTION_DELAY", "TASK_EXTRACT_RESOURCE"},
                             "TL_SERF_EXTRACT"));
    m_dir.WriteFile("Data/Config/TaskLists/TL_SERF_APPROACH.xml",
                    TaskList({"TASK_GO_TO_CONSTRUCTION_SITE", "TASK_GO_TO_CONSTRUCTION_SITE_SLOT",
                              "TASK_TURN_TO_CONSTRUCTION_SITE", "TASK_CHANGE_ATTACHMENT_TO_CONSTRUCTION_SITE"}));
    m_dir.WriteFile("Data/Config/TaskLists/TL_SERF_IDLE.xml",
                    "<CGLETaskList><Task classname=\"EGL::CGLETaskArgsThousandths\"><TaskType>TASK_WAIT</TaskType>"
                    "</Task></CGLETaskList>");
    m_dir.WriteFile("Data/Config/TaskLists/TL_SERF_TO_ARMS.xml",
                    TaskList({"TASK_GO_TO_MAIN_HOUSE", "TASK_TURN_INTO_BATTLE_SERF"}));
    // Drops a file system left from before, so that the game reads from this world's own folder.
    QN::CFileSystemMgr::DestroyInstance();
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.Path().string().c_str(), false, {});

    m_types = QN::CIDManagerEx::Create();
    for (const char* name : {"PU_Serf", "PU_BattleSerf", "XD_Stone", "XD_WoodPile", "XD_Tree", "PB_Building",
                             "XD_StoneNoInfo", "XD_Pointless", "XD_OddTree"})
        m_types->AddID(name, 0);
    m_categories = GGL::CreateEntityCategoryIDManager();
    EGL::SetIDTable(EGL::EIDTable::EntityCategories, m_categories);
    m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_types, m_categories);

    auto serf = std::make_unique<GGL::CGLDorvainProps>();
    serf->entityClass = GGL::CEvadingEntity::ClassId;
    serf->accessCategory = 1;
    serf->maxHealth = 200;
    auto movement = std::make_unique<EGL::CMovementBehaviorProps>();
    movement->behaviorClass = EGL::CStraightMovementBehavior::ClassId;
    movement->speed = 360.0f;
    movement->rotationSpeed = 360.0f;
    serf->AddBehaviorProps(std::move(movement));
    auto setTaskList = std::make_unique<EGL::CGLEBehaviorProps>();
    setTaskList->behaviorClass = EGL::CSetTaskListBehavior::ClassId;
    serf->AddBehaviorProps(std::move(setTaskList));
    auto wait = std::make_unique<EGL::CGLEBehaviorProps>();
    wait->behaviorClass = CTestWaitBehavior::ClassId;
    serf->AddBehaviorProps(std::move(wait));
    auto serfProps = std::make_unique<GGL::CSerfBehaviorProps>();
    serfProps->behaviorClass = GGL::CSerfBehavior::ClassId;
    serfProps->resourceSearchRadius = searchRadius;
    serfProps->approachConstructionSiteTaskList = m_taskLists->GetIDByName("TL_SERF_APPROACH");
    serfProps->turnIntoBattleSerfTaskList = m_taskLists->GetIDByName("TL_SERF_TO_ARMS");
    // Each record holds pile type, delay in seconds and amount per extraction: stone waits 1500
    // milliseconds and yields up to 5. StoneNoInfo has no record, while Pointless has one, so its
    // missing work positions are what rules it out.
    serfProps->extractionInfo.push_back({Stone, 1.5f, 5});
    serfProps->extractionInfo.push_back({WoodPile, 0.5f, 2});
    serfProps->extractionInfo.push_back({Pointless, 0.5f, 2});
    serf->AddBehaviorProps(std::move(serfProps));
    m_props->SetProps(Serf, std::move(serf));

    auto battleSerf = std::make_unique<GGL::CGLDorvainProps>();
    battleSerf->entityClass = GGL::CEvadingEntity::ClassId;
    battleSerf->accessCategory = 1;
    battleSerf->maxHealth = 200;
    m_props->SetProps(BattleSerf, std::move(battleSerf));

    m_props->SetProps(Stone, PileProps(GoodStone, false));
    m_props->SetProps(StoneNoInfo, PileProps(GoodStone, false));
    m_props->SetProps(WoodPile, PileProps(GGL::GoodWoodRaw, true));
    // With the radius at 0 and no line set, MakeFinder returns null for this type.
    auto pointless = PileProps(GoodStone, false);
    pointless->radius = 0.0f;
    m_props->SetProps(Pointless, std::move(pointless));

    // An order to work this tree replaces it with a wood pile of 25. The models let a test see
    // that the pile keeps the look of the tree.
    auto tree = std::make_unique<GGL::CEntityProperties>();
    tree->accessCategory = 5;
    tree->models = {30, 31, 32};
    tree->resourceEntity = WoodPile;
    tree->resourceAmount = 25;
    m_props->SetProps(Tree, std::move(tree));
    auto oddTree = std::make_unique<GGL::CEntityProperties>();
    oddTree->accessCategory = 5;
    // A battle serf is no resource doodad, so no pile can come of this tree.
    oddTree->resourceEntity = BattleSerf;
    oddTree->resourceAmount = 25;
    m_props->SetProps(OddTree, std::move(oddTree));

    auto building = std::make_unique<GGL::CGLBuildingProps>();
    building->entityClass = GGL::CBuilding::ClassId;
    building->accessCategory = 3;
    building->maxHealth = 1000;
    building->approachPos = {0.0f, -400.0f};
    building->categories.push_back(m_categories->GetIDByName("SerfConversionBuilding"));
    // Each slot is an offset from the building and a direction to face; 1.0 and 2.0 differ so that
    // a test can tell the slots apart.
    building->constructionInfo.builderSlots.push_back({{-300.0f, 0.0f}, 1.0f});
    building->constructionInfo.builderSlots.push_back({{300.0f, 0.0f}, 2.0f});
    m_props->SetProps(Building, std::move(building));

    m_script = EScr::CreateLuaState(nullptr, false);
    // The callback appends to one string, so several gains stay in the order in which they
    // happened.
    EScr::RunString(m_script,
                    "gained = ''\n"
                    "function GameCallback_GainedResources(p, g, a)\n"
                    "    gained = gained .. p .. ':' .. g .. ':' .. a .. ' '\n"
                    "end\n",
                    "SerfTest");
    GGL::SetResourceFinderFactory(&MakeFinder);
    noFreeSlot = false;
    MakeGame();
    // Done here and not in MakeGame, because a reload goes from MakeGame straight to Load.
    world->NewMap(64, 64);
    // Added last, so events posted during the setup are not recorded.
    EGL::CGlobalEventPoster::GetInstance().AddListener(&posted);
}

// The listener goes first because posted is a member of this object. The game goes before the
// properties and the script, since it was given pointers to both.
CSerfWorld::~CSerfWorld() {
    EGL::CGlobalEventPoster::GetInstance().RemoveListener(&posted);
    game->Release();
    GGL::SetResourceFinderFactory(nullptr);
    EScr::CloseLuaState(m_script);
    m_props.reset();
    m_types->Release();
    EGL::SetIDTable(EGL::EIDTable::TaskLists, nullptr);
    EGL::SetIDTable(EGL::EIDTable::EntityCategories, nullptr);
    m_categories->Release();
    // Runs after the table was taken away, so that the static entries are looked up afresh and do
    // not carry ids of this world into the next.
    EGL::StaticTaskListList().ResolveAll();
    m_taskLists->Release();
    QN::CFileSystemMgr::DestroyInstance();
}

// Called again for a reload, so it uses the properties and script already there and creates
// neither. Both script roles share one Lua state, which is where the gains are recorded.
void CSerfWorld::MakeGame() {
    GGL::SGameLogicInitData init;
    init.entitiesProps = m_props.get();
    init.callbackScriptState = m_script;
    init.secondScriptState = m_script;
    game = GGL::CGLGameLogic::Create(init);
    if (!game) {
        ADD_FAILURE() << "no game logic";
        std::abort();
    }
    // Points into the game, so it has to be set again whenever the game is replaced.
    world = &game->GetEngine();
}

// Ids stay usable afterwards, but entity pointers and counters from before belong to the old game.
// The Lua state and the listener are kept, so gains and posted lines carry on. After a failed save
// the old game is still in place.
bool CSerfWorld::SaveAndReload() {
    const std::filesystem::path folder = m_dir.Path() / "Save";
    std::filesystem::create_directories(folder);
    if (!game->Save(folder.string().c_str()))
        return false;
    game->Release();
    MakeGame();
    return game->Load(folder.string().c_str());
}

uint32_t CSerfWorld::Create(uint32_t type, C2DVector at, int player, float orientation) {
    EGL::CGLEEntityCreator creator;
    creator.type = type;
    creator.position = at;
    creator.playerId = player;
    creator.orientation = orientation;
    return world->CreateEntity(creator, true);
}

// Takes the creator made for resource doodads, which carries the starting amount.
uint32_t CSerfWorld::Pile(uint32_t type, C2DVector at, uint32_t amount) {
    GGL::CResourceDoodadCreator creator;
    creator.type = type;
    creator.position = at;
    creator.resourceAmount = amount;
    return world->CreateEntity(creator, true);
}

GGL::CResourceDoodad* CSerfWorld::PileOf(uint32_t id) {
    return GGL::CResourceDoodad::FromEntity(EGL::GetEntityByID(id));
}

// A dead id skips the loop and ends at the failure. A reference cannot be empty, so the process
// stops there.
GGL::CSerfBehavior& CSerfWorld::Behavior(uint32_t serf) {
    EGL::CGLEEntity* entity = EGL::GetEntityByID(serf);
    for (size_t i = 0; entity && i < entity->GetBehaviorCount(); ++i) {
        if (auto* behavior = dynamic_cast<GGL::CSerfBehavior*>(entity->GetBehavior(i)))
            return *behavior;
    }
    ADD_FAILURE() << "no serf " << serf;
    std::abort();
}

// Counts from this call on. Each integer has its own allocation, so references handed out earlier
// stay valid when m_counts grows.
int& CSerfWorld::Count(uint32_t entity, uint32_t eventId) {
    m_counts.push_back(std::make_unique<int>(0));
    int& count = *m_counts.back();
    EGL::GetEntityByID(entity)->AddEventHandler(eventId, new CCounter(count));
    return count;
}

// The handlers run within the call, and queries leave their answer in the event, hence the
// non-const reference. The entity has to exist.
void CSerfWorld::Send(uint32_t entity, QN::CEvent& event) {
    EGL::GetEntityByID(entity)->DispatchEvent(event);
}

// Runs one task outside the serf's task list. The arguments hold just the type, so it suits tasks
// that need nothing more.
void CSerfWorld::Task(uint32_t serf, int taskId) {
    EGL::CGLETaskArgs task;
    task.taskType = static_cast<uint32_t>(taskId);
    EGL::GetEntityByID(serf)->ExecuteTask(task);
}

// Runs the state handlers once without a game turn, so the rest of the world stands still.
void CSerfWorld::RunStates(uint32_t entity) {
    EGL::GetEntityByID(entity)->RunStateHandlers();
}

float CSerfWorld::Stock(int player, int32_t good) {
    return game->GetPlayerManager().GetPlayer(player)->resources.Get(good);
}

// The text is copied before the pop, because Lua vouches for the pointer just while the value is
// on the stack.
std::string CSerfWorld::Gained() {
    lua_getglobal(m_script, "gained");
    std::string text = lua_tostring(m_script, -1);
    lua_pop(m_script, 1);
    return text;
}

void CSerfWorld::Ticks(int turns) {
    for (int i = 0; i < turns; ++i)
        game->Tick();
}

uint32_t CSerfWorld::Checksum() {
    uint32_t checksum = 0;
    game->GetSyncChecksum(&checksum);
    return checksum;
}

// Gives the first link of that type, or 0 if the entity is gone or has no such link.
uint32_t CSerfWorld::AttachedTo(uint32_t serf, uint32_t type) {
    EGL::CGLEEntity* entity = EGL::GetEntityByID(serf);
    return entity ? EGL::GetFirst(entity->GetAttachable().LinksToEntities(), type) : 0;
}

}  // namespace EntitiesTest

// Lets the class factory create the behavior from the ClassId in the serf's properties.
QN_REGISTER_CLASS(EntitiesTest::CTestWaitBehavior);
