/*
 * A complete game logic is set up for building tests, with id tables, entity properties, a few
 * data files in a temporary directory and a Lua state that records callbacks. SetUp prepares all
 * of these before the logic is created, and TearDown releases the logic before taking them away.
 * In between, tests add types to the shared properties, create entities of them, advance the game
 * by ticks and read results from the entities or from Lua globals.
 */
#include "GameBuildingWorld.h"

#include "BuildingTestSupport.h"

#include "core/FileSystemMgr.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/StaticEntry.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/EvadingEntity.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/GameLogicInterface.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"

#include <cstdlib>

namespace EntitiesTest {

void GameBuildings::SetUp() {
    m_types->AddID("PU_Serf", 1);
    m_types->AddID("PB_GenericMine", 2);
    m_categories.reset(GGL::CreateEntityCategoryIDManager());
    m_technologies->AddID("T_Test", 0);
    GGlue::SetGlueIDTable(GGlue::EGlueIDTable::Technologies, m_technologies.get());
    EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types.get());
    EGL::SetIDTable(EGL::EIDTable::EntityCategories, m_categories.get());
    // The properties are given both id tables by pointer, so the tables have to be filled and kept
    // alive for as long as these are used.
    m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_types.get(), m_categories.get());
    auto serf = std::make_unique<GGL::CGLDorvainProps>();
    serf->entityClass = GGL::CEvadingEntity::ClassId;
    serf->accessCategory = 1;
    serf->buildFactor = 1.0f;
    serf->repairFactor = 1.0f;
    // Index 1 has to match the id given to "PU_Serf" above.
    m_props->SetProps(1, std::move(serf));

    m_dir.WriteFile("Data/Config/Logic.xml", "<root/>");
    m_dir.WriteFile("Data/Config/Technologies/T_Test.xml",
                    "<root><TimeToResearch>100</TimeToResearch><AutomaticResearch>false</AutomaticResearch></root>");
    // The file system manager is a single shared instance. Any earlier one is dropped, so that
    // just this test's directory is searched for the files written above.
    QN::CFileSystemMgr::DestroyInstance();
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.Path().string().c_str(), false, {});

    m_lua = EScr::CreateLuaState(nullptr, true);
    ASSERT_NE(m_lua, nullptr);
    // The callbacks leave their results in globals that ScriptInt and ScriptString read.
    // "completed" counts finished buildings; "upgrades" collects pairs in order, so that replacing
    // 12 by 15 adds "12>15;".
    ASSERT_EQ(lua_dostring(m_lua, "completed = 0\n"
                                  "upgrades = ''\n"
                                  "function GameCallback_OnBuildingConstructionComplete(id, p) completed = completed + 1 end\n"
                                  "function GameCallback_OnBuildingUpgradeComplete(old, new)\n"
                                  "  upgrades = upgrades .. old .. '>' .. new .. ';'\n"
                                  "end\n"),
              0);
    GGL::SGameLogicInitData init;
    init.entitiesProps = m_props.get();
    // One Lua state serves both roles, so the recording functions are found through either.
    init.callbackScriptState = m_lua;
    init.secondScriptState = m_lua;
    m_logic = GGL::CGLGameLogic::Create(init);
    ASSERT_NE(m_logic, nullptr);
    // The engine belongs to the game logic and is not released separately.
    m_world = &m_logic->GetEngine();
    m_world->NewMap(64, 64);
}

// Copes with a SetUp that stopped at a failed assertion, hence the null tests. The logic goes
// first because it was given the Lua state and the properties; the global tables are then unset
// before the fixture's own objects are destroyed.
void GameBuildings::TearDown() {
    if (m_logic)
        m_logic->Release();
    m_logic = nullptr;
    if (m_lua)
        EScr::CloseLuaState(m_lua);
    QN::CFileSystemMgr::DestroyInstance();
    EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
    EGL::SetIDTable(EGL::EIDTable::EntityCategories, nullptr);
    GGlue::SetGlueIDTable(GGlue::EGlueIDTable::Technologies, nullptr);
    m_props.reset();
    GGL::PublishEntityCategoryIDs(nullptr);
    // Runs once the tables are unset, so that the static ids are resolved again without the ones
    // this fixture supplied.
    EGL::ResolveStaticIDs();
}

// The type is registered before the caller has filled it in. The returned reference stays usable
// because moving the unique_ptr leaves the object where it is; m_props owns it from then on.
// Behaviors should be added before an entity of the type is created.
GGL::CGLBuildingProps& GameBuildings::NewBuildingType(uint32_t& type) {
    auto building = TestBuildingProps();
    GGL::CGLBuildingProps& result = *building;
    type = m_nextType++;
    m_props->SetProps(type, std::move(building));
    return result;
}

uint32_t GameBuildings::UnitType() {
    const uint32_t type = m_nextType++;
    m_props->SetProps(type, TestUnitProps());
    return type;
}

uint32_t GameBuildings::ObjectType() {
    const uint32_t type = m_nextType++;
    m_props->SetProps(type, TestObjectProps());
    return type;
}

uint32_t GameBuildings::Create(uint32_t type, EGL::C2DVector position, uint32_t flags, int player) {
    EGL::CGLEEntityCreator creator;
    creator.type = type;
    creator.playerId = player;
    creator.position = position;
    creator.flags = flags;
    return m_world->CreateEntity(creator, true);
}

// A missing entity and one of another class both end up as null here. As a reference cannot report
// that, the failure is recorded and the process stops.
GGL::CBuilding& GameBuildings::Building(uint32_t id) {
    auto* building = dynamic_cast<GGL::CBuilding*>(EGL::GetEntityByID(id));
    if (!building) {
        ADD_FAILURE() << "no building " << id;
        std::abort();
    }
    return *building;
}

GGL::CPlayerStatus& GameBuildings::Player(int player) {
    GGL::CPlayerStatus* status = m_logic->GetPlayerManager().GetPlayer(player);
    if (!status) {
        ADD_FAILURE() << "no player " << player;
        std::abort();
    }
    return *status;
}

// Advances the whole game logic, not the engine alone.
void GameBuildings::Ticks(int turns) {
    for (int i = 0; i < turns; ++i)
        m_logic->Tick();
}

std::string GameBuildings::ScriptString(const char* global) {
    lua_getglobal(m_lua, global);
    const char* text = lua_tostring(m_lua, -1);
    // The text belongs to Lua and is certain to last just while the value is on the stack, so it
    // is copied before the pop. A global that is nil gives an empty string.
    std::string result = text ? text : "";
    lua_pop(m_lua, 1);
    return result;
}

int GameBuildings::ScriptInt(const char* global) {
    lua_getglobal(m_lua, global);
    // A global that is not a number reads as 0, and a fraction is cut off.
    const int value = static_cast<int>(lua_tonumber(m_lua, -1));
    lua_pop(m_lua, 1);
    return value;
}

}  // namespace EntitiesTest
