/*
 * Builds a small playable game around a temporary folder, for tests of buildings that make units.
 * The constructor writes the data files, publishes the id tables, and prepares props and script
 * before MakeGame creates the logic from them; the destructor takes this down again. Tests add
 * entity types, create entities and run turns, then read the outcome from the posted lines, the
 * script's Calls string or the checksum. The tables, file system and event poster are global, so
 * whatever the constructor sets there the destructor has to withdraw.
 */
#include "UnitMakerWorld.h"

#include "core/FileSystemMgr.h"
#include "logic/engine/CategoryTable.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/StaticEntry.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace EntitiesTest {

namespace {

// Each name becomes both an id and a file name, so a list added here needs no other change.
const char* const TaskListNames[] = {"TL_TRAIN_A",       "TL_TRAIN_B", "TL_TRAIN_C", "TL_LEAVE",
                                     "TL_SOLDIER_LEAVE_BARRACKS", "TL_LEAVE_FOUNDRY", "TL_CAST", "TL_IDLE"};

// The same content serves for all the lists: a single task that ends the list.
std::string IdleList() {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CGLETaskList>\n"
           "<Task classname=\"EGL::CGLETaskArgs\"><TaskType>TASK_LIST_DONE</TaskType></Task>\n"
           "</CGLETaskList>\n";
}

}  // namespace

// The goods class is tried first, so an event that is of both classes gets the longer line. The
// type is in hex without a prefix: type 0x12004 for player 1 reads "12004 1".
void CFeedbackLog::PostEvent(const QN::CEvent& event) {
    char line[128];
    if (const auto* goods = dynamic_cast<const EGL::CNetEventPlayerIDGoodTypeAndInteger*>(&event))
        std::snprintf(line, sizeof line, "%X %d %u %d", event.GetEventType(), goods->playerId, goods->goodType,
                      goods->value);
    else if (const auto* player = dynamic_cast<const EGL::CNetEventPlayerID*>(&event))
        std::snprintf(line, sizeof line, "%X %d", event.GetEventType(), player->playerId);
    else
        std::snprintf(line, sizeof line, "%X", event.GetEventType());
    lines.emplace_back(line);
}

CUnitMakerWorld::CUnitMakerWorld() {
    m_dir.WriteFile("Data/Config/Logic.xml", "<root/>");
    m_taskLists = QN::CIDManagerEx::Create();
    for (const char* name : TaskListNames) {
        m_taskLists->AddID(name, 0);
        m_dir.WriteFile(std::string("Data/Config/TaskLists/") + name + ".xml", IdleList());
    }
    EGL::SetIDTable(EGL::EIDTable::TaskLists, m_taskLists);
    // Has to follow SetIDTable, since the static task list ids are resolved from the names in that
    // table.
    EGL::StaticTaskListList().ResolveAll();
    // Drops an instance left by earlier code, so that the new one starts with this world's folder.
    QN::CFileSystemMgr::DestroyInstance();
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.Path().string().c_str(), false, {});
    m_types = QN::CIDManagerEx::Create();
    m_categories = GGL::CreateEntityCategoryIDManager();
    EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types);
    EGL::SetIDTable(EGL::EIDTable::EntityCategories, m_categories);
    m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_types, m_categories);
    m_script = EScr::CreateLuaState(nullptr, false);
    // Calls starts as an empty string because Lua can't append to nil. Arguments 3 and 4 add
    // "3,4;".
    EScr::RunString(m_script,
                    "Calls = ''\n"
                    "function GameCallback_OnCannonConstructionComplete(a, b)\n"
                    "    Calls = Calls .. a .. ',' .. b .. ';'\n"
                    "end\n",
                    "UnitMakerTest");
    MakeGame();
    // Only a new world needs this; after a reload, Load takes its place.
    world->NewMap(64, 64);
    EGL::CGlobalEventPoster::GetInstance().AddListener(&posted);
}

// Order matters: the listener goes before the member it points to, and the game before the script
// and props it was given as raw pointers. The tables are cleared before their managers are
// released, so no global entry refers to a released manager.
CUnitMakerWorld::~CUnitMakerWorld() {
    EGL::CGlobalEventPoster::GetInstance().RemoveListener(&posted);
    game->Release();
    EScr::CloseLuaState(m_script);
    m_props.reset();
    EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
    EGL::SetIDTable(EGL::EIDTable::TaskLists, nullptr);
    EGL::SetIDTable(EGL::EIDTable::EntityCategories, nullptr);
    // Run after the tables are cleared, so static ids don't keep numbers from this world's tables.
    EGL::ResolveStaticIDs();
    m_types->Release();
    m_categories->Release();
    m_taskLists->Release();
    QN::CFileSystemMgr::DestroyInstance();
}

void CUnitMakerWorld::MakeGame() {
    GGL::SGameLogicInitData init;
    init.entitiesProps = m_props.get();
    init.callbackScriptState = m_script;
    init.secondScriptState = m_script;
    game = GGL::CGLGameLogic::Create(init);
    // ADD_FAILURE only records the failure and lets the code go on, so abort stops the process
    // before the null pointer is used below.
    if (!game) {
        ADD_FAILURE() << "no game logic";
        std::abort();
    }
    // Points into the game, so it must be set anew whenever the game is replaced.
    world = &game->GetEngine();
}

// The returned number is the one the manager gave the name. Props are stored under it before the
// category table is rebuilt from them, and static ids are resolved last, when the new name is
// known.
uint32_t CUnitMakerWorld::AddType(const char* name, std::unique_ptr<EGL::CGLEEntityProps> props) {
    const uint32_t type = m_types->AddID(name, 0);
    m_props->SetProps(type, std::move(props));
    EGL::RebuildCategoryTable(m_props.get());
    EGL::ResolveStaticIDs();
    return type;
}

uint32_t CUnitMakerWorld::TaskList(const char* name) const { return m_taskLists->GetIDByName(name); }

uint32_t CUnitMakerWorld::Create(uint32_t type, EGL::C2DVector position, int player, float orientation) {
    EGL::CGLEEntityCreator creator;
    creator.type = type;
    creator.position = position;
    creator.playerId = player;
    creator.orientation = orientation;
    return world->CreateEntity(creator, true);
}

EGL::CGLEEntity* CUnitMakerWorld::Entity(uint32_t id) const { return EGL::GetEntityByID(id); }

// The number must belong to an existing player, since the pointer is dereferenced at once.
GGL::CPlayerStatus& CUnitMakerWorld::Player(int player) { return *game->GetPlayerManager().GetPlayer(player); }

// The text is copied before the pop, because the pointer belongs to the value on the Lua stack.
// Notes pile up over the world's life, across reloads too, as the script state is kept.
std::string CUnitMakerWorld::Calls() {
    lua_getglobal(m_script, "Calls");
    std::string calls = lua_tostring(m_script, -1);
    lua_pop(m_script, 1);
    return calls;
}

void CUnitMakerWorld::Ticks(int turns) {
    for (int i = 0; i < turns; ++i)
        game->Tick();
}

uint32_t CUnitMakerWorld::Checksum() {
    uint32_t checksum = 0;
    game->GetSyncChecksum(&checksum);
    return checksum;
}

bool CUnitMakerWorld::SaveAndReload() {
    const std::filesystem::path folder = m_dir.Path() / "Save";
    std::filesystem::create_directories(folder);
    // A refused save leaves the running game as it was.
    if (!game->Save(folder.string().c_str()))
        return false;
    // From here pointers to entities, players or the old engine are invalid; fetch them again by
    // id. Types, props, script and the listener carry over. If Load fails, the fresh game stays in
    // place.
    game->Release();
    MakeGame();
    return game->Load(folder.string().c_str());
}

}  // namespace EntitiesTest
