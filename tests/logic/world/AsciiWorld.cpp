/*
 * Builds a running game logic from rows of characters and lets a test drive it. The constructor
 * publishes the id tables, fills a data folder, makes the script state and the logic, then sizes
 * the map and draws the rows on it. Types and entities are added afterwards and addressed by id,
 * moves start as events, and Ticks carries them out. A save and load replaces the logic object but
 * keeps the id tables, props and script state.
 */
#include "logic/world/AsciiWorld.h"

#include "logic/world/TestTypes.h"

#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/Players.h"
#include "logic/engine/StaticEntry.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/GameLogicInterface.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "script/LuaState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace LogicTest {

namespace {

constexpr uint32_t PathMove = 0x1100D;
// Below the new terrain's water level (1500); land stays at the new height 2000.
constexpr uint16_t WaterGround = 1000;

}  // namespace

// The order matters: the props are built over the id managers, and MakeLogic takes pointers to the
// props and the script state, so all of these must exist before it runs.
CAsciiWorld::CAsciiWorld(const std::vector<std::string>& rows, const std::vector<std::string>& taskLists)
    : m_rows(rows) {
    m_height = static_cast<int32_t>(rows.size());
    for (const std::string& row : rows)
        m_width = std::max(m_width, static_cast<int32_t>(row.size()));
    EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types.get());
    m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_types.get(), m_categories.get());
    m_effects = std::make_unique<EGL::CGLEEffectsProps>(m_effectTypes.get());
    m_dir.WriteFile("Data/Config/Logic.xml", "<root/>");
    for (const std::string& list : taskLists) {
        m_taskLists->AddID(list.c_str(), 0);
        m_dir.WriteFile("Data/Config/TaskLists/" + list + ".xml", "<CGLETaskList><Script></Script></CGLETaskList>");
    }
    EGL::SetIDTable(EGL::EIDTable::TaskLists, m_taskLists.get());
    // An instance left from before is dropped, so that files are looked up in this world's own
    // folder.
    QN::CFileSystemMgr::DestroyInstance();
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.Path().string().c_str(), false, {});
    m_script = EScr::CreateLuaState(nullptr, true);
    MakeLogic();
    // The tiling covers whole blocks of 32 cells.
    const int32_t side = (std::max(m_width, m_height) + 1 + 31) / 32 * 32;
    // One cell is added before rounding up to a multiple of 32: a longest side of 7 or 31 gives
    // 32, while 32 already gives 64.
    Engine().NewMap(side, side);
    for (int player = 1; player <= 8; ++player)
        Engine().GetPlayers()->AddPlayer(player);
    DrawMap();
}

CAsciiWorld::~CAsciiWorld() {
    // The logic goes first because it was given raw pointers to the script state and the props,
    // which are closed and freed after it.
    if (m_logic)
        m_logic->Release();
    if (m_script)
        EScr::CloseLuaState(m_script);
    QN::CFileSystemMgr::DestroyInstance();
    EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
    EGL::SetIDTable(EGL::EIDTable::TaskLists, nullptr);
    // Withdrawn only if AddEffectType published it; otherwise whatever table is set there is left
    // alone.
    if (m_effectTypesPublished)
        EGL::SetIDTable(EGL::EIDTable::EffectTypes, nullptr);
    m_props.reset();
    // Resolved once more with the tables withdrawn, so that static ids are not left with those of
    // this world.
    EGL::ResolveStaticIDs();
}

// SaveAndLoad calls this again, so it uses only members that outlive a logic. ADD_FAILURE merely
// records the failure; the abort is there because nothing else in the class works without a logic.
void CAsciiWorld::MakeLogic() {
    GGL::SGameLogicInitData init;
    init.entitiesProps = m_props.get();
    init.effectTypeProps = m_effects.get();
    init.callbackScriptState = m_script;
    init.secondScriptState = m_script;
    m_logic = GGL::CGLGameLogic::Create(init);
    if (!m_logic) {
        ADD_FAILURE() << "no game logic";
        std::abort();
    }
}

uint32_t CAsciiWorld::AddEffectType(const char* name, std::unique_ptr<EGL::CGLEEffectProps> props) {
    if (!m_effectTypesPublished) {
        EGL::SetIDTable(EGL::EIDTable::EffectTypes, m_effectTypes.get());
        m_effectTypesPublished = true;
    }
    const uint32_t id = m_effectTypes->AddID(name, 0);
    // Must come before the move below, which leaves props empty.
    props->ComputeDurationTurns();
    m_effects->SetProps(id, std::move(props));
    return id;
}

// The steps build on each other: heights decide the terrain blocking, and the tiling is built from
// the finished blocking. Walls set before the rebuild could be lost in it, and walls set after
// BuildTiling would be missing from the tiling.
void CAsciiWorld::DrawMap() {
    EGL::CGLELandscape& land = Landscape();
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x)
            if (Drawn(x, y) == '~')
                land.GetTerrainHiRes().SetHeight(x, y, WaterGround);
    // Terrain blocking from the heights, the entities' blocking again, then the walls.
    land.RebuildBlocking(true);
    // This pass covers the whole grid and not just the rows, because Drawn answers '#' outside
    // them and so walls off the rest of the square.
    const int32_t side = static_cast<int32_t>(land.GetGrid().GetSize());
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            if (Drawn(x, y) == '#')
                land.SetCellBlocking(x, y, EGL::CGrid::Blocked);
    land.BuildTiling();
}

// Rows may differ in length: with "#####" above "#.", cell (3, 1) lies past the end of the second
// row and counts as a wall.
char CAsciiWorld::Drawn(int32_t x, int32_t y) const {
    if (y < 0 || y >= m_height || x < 0)
        return '#';
    const std::string& row = m_rows[static_cast<size_t>(y)];
    return static_cast<size_t>(x) < row.size() ? row[static_cast<size_t>(x)] : '#';
}

EGL::C2DVector CAsciiWorld::CellPoint(int32_t x, int32_t y) {
    return {static_cast<float>(x) * 100.0f, static_cast<float>(y) * 100.0f};
}

// Searches from row 0 down and each row from the left, so a letter drawn twice gives the one with
// the smaller y. An 'A' at index 1 of row 1 gives (100, 100).
EGL::C2DVector CAsciiWorld::Place(char letter) const {
    for (int32_t y = 0; y < m_height; ++y) {
        const size_t x = m_rows[static_cast<size_t>(y)].find(letter);
        if (x != std::string::npos)
            return CellPoint(static_cast<int32_t>(x), y);
    }
    return {-1.0f, -1.0f};
}

// Each player keeps a separate view of the other, so setting just one would leave the relation
// one-sided.
void CAsciiWorld::SetDiplomacy(int playerA, int playerB, int32_t state) {
    Player(playerA).GetDiplomacy().SetState(playerB, state);
    Player(playerB).GetDiplomacy().SetState(playerA, state);
}

// A reference cannot stand for a missing player, so an unknown number records a failure and ends
// the process.
GGL::CPlayerStatus& CAsciiWorld::Player(int player) {
    GGL::CPlayerStatus* status = m_logic->GetPlayerManager().GetPlayer(player);
    if (!status) {
        ADD_FAILURE() << "no player " << player;
        std::abort();
    }
    return *status;
}

// Ids count up from 1, and the same id keys both the name and the props. The props are moved in,
// so the caller's pointer is empty afterwards.
uint32_t CAsciiWorld::AddType(const char* name, std::unique_ptr<EGL::CGLEEntityProps> props) {
    const uint32_t type = m_nextType++;
    m_types->AddID(name, type);
    m_props->SetProps(type, std::move(props));
    return type;
}

// The name carries the number AddType is about to hand out: if this is the first type made, it is
// "PU_Test1" with id 1. A speed of 0 or below selects plain behaviour props that hold just the
// class.
uint32_t CAsciiWorld::UnitType(uint32_t movementClass, float speed) {
    auto props = EntitiesTest::TestUnitProps();
    if (speed > 0.0f) {
        auto movement = std::make_unique<EGL::CMovementBehaviorProps>();
        movement->behaviorClass = movementClass;
        movement->speed = speed;
        movement->rotationSpeed = 18.0f;
        props->AddBehaviorProps(std::move(movement));
    } else {
        auto movement = std::make_unique<EGL::CGLEBehaviorProps>();
        movement->behaviorClass = movementClass;
        props->AddBehaviorProps(std::move(movement));
    }
    const std::string name = "PU_Test" + std::to_string(m_nextType);
    return AddType(name.c_str(), std::move(props));
}

uint32_t CAsciiWorld::ObjectType() {
    const std::string name = "XD_Test" + std::to_string(m_nextType);
    return AddType(name.c_str(), EntitiesTest::TestObjectProps());
}

uint32_t CAsciiWorld::Create(uint32_t type, EGL::C2DVector position, int player) {
    EGL::CGLEEntityCreator creator;
    creator.type = type;
    creator.playerId = player;
    creator.position = position;
    return Engine().CreateEntity(creator, true);
}

// An id without an entity is ignored and records no failure, so a test that expects movement
// should check the id itself.
void CAsciiWorld::Walk(uint32_t id, EGL::C2DVector target) {
    EGL::CEventPosition move(PathMove, target);
    if (EGL::CGLEEntity* entity = Entity(id))
        entity->DispatchEvent(move);
}

EGL::CGLEEntity* CAsciiWorld::Entity(uint32_t id) const {
    return EGL::GetEntityByID(id);
}

// Each id takes two slots even when its entity is gone: the i-th id is at 2i and 2i + 1, so lists
// taken at different times line up.
std::vector<float> CAsciiWorld::Positions(const std::vector<uint32_t>& ids) const {
    std::vector<float> out;
    out.reserve(ids.size() * 2);
    for (uint32_t id : ids) {
        const EGL::CGLEEntity* entity = Entity(id);
        out.push_back(entity ? entity->GetPosition().x : -1.0f);
        out.push_back(entity ? entity->GetPosition().y : -1.0f);
    }
    return out;
}

void CAsciiWorld::Ticks(int turns) {
    for (int i = 0; i < turns; ++i)
        m_logic->Tick();
}

uint32_t CAsciiWorld::Checksum() {
    uint32_t checksum = 0;
    m_logic->GetSyncChecksum(&checksum);
    return checksum;
}

// The logic is swapped only after a good save. If Save fails, the old logic stays in use; if Load
// fails, m_logic is already the new one and its map is not drawn. Pointers and references into the
// old logic are dead after the swap, so fetch entities again by id.
bool CAsciiWorld::SaveAndLoad(std::string* log) {
    // The counter gives each call its own folder and log, starting with Save1 and load1.log.
    const std::filesystem::path folder = m_dir.Path() / ("Save" + std::to_string(++m_saves));
    std::filesystem::create_directories(folder);
    const std::filesystem::path logFile = m_dir.Path() / ("load" + std::to_string(m_saves) + ".log");
    if (log)
        QN::InitLog(logFile.c_str(), 0);
    bool done = m_logic->Save(folder.string().c_str());
    if (done) {
        // A game loads into a logic made for it.
        m_logic->Release();
        MakeLogic();
        done = m_logic->Load(folder.string().c_str());
    }
    if (log) {
        // Closed before reading, so that the file holds the whole text of both save and load.
        QN::CloseLogFile();
        std::ifstream file(logFile, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        *log = text.str();
    }
    if (done)
        DrawMap();
    return done;
}

EGL::CGLEGameLogic& CAsciiWorld::Engine() {
    return m_logic->GetEngine();
}

EGL::CGLELandscape& CAsciiWorld::Landscape() {
    return *Engine().GetLandscape();
}

}  // namespace LogicTest
