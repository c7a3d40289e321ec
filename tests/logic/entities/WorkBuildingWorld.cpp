/*
 * Builds a small running game logic for tests of buildings and takes it down again afterwards.
 * SetUp makes the file system, the ID tables, the entity props, the Lua state and the logic in
 * this order, because later steps are given what earlier ones made; TearDown lets go of them. In
 * between, a test adds types, creates entities of them and sends them events. It reads the outcome
 * from the Lua string Calls or from two logs, one listening to the global event poster and one set
 * as the engine's trigger system.
 */
#include "WorkBuildingWorld.h"

#include "core/FileSystemMgr.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/engine/CategoryTable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/StaticEntry.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/MarketBehavior.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/TradeManager.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"

#include <cstdio>

namespace EntitiesTest {

// Tries the trade event before the entity event and falls back to the bare id, so an event leaves
// exactly one line whatever its class. Entity 5 selling 10 of good 2 for 4 of good 3 reads "5 2 10
// 3 4" after the hex id.
void CNoteLog::PostEvent(const QN::CEvent& event) {
    char line[160];
    if (const auto* traded = dynamic_cast<const GGL::CEventGoodsTraded*>(&event)) {
        std::snprintf(line, sizeof line, "%X %u %u %g %u %g", static_cast<unsigned>(event.GetEventType()),
                      traded->GetEntityID(), traded->sellGood, static_cast<double>(traded->sellAmount),
                      traded->buyGood, static_cast<double>(traded->amount));
    } else if (const auto* entity = dynamic_cast<const EGL::CNetEventEntityID*>(&event)) {
        std::snprintf(line, sizeof line, "%X %u", static_cast<unsigned>(event.GetEventType()), entity->entityId);
    } else {
        std::snprintf(line, sizeof line, "%X", static_cast<unsigned>(event.GetEventType()));
    }
    lines.push_back(line);
}

void WorkBuildingWorld::SetUp() {
    m_dir.WriteFile("Data/Config/Logic.xml", "<root/>");
    // Drops an instance that may be left from before, so that the file manager starts with the
    // temporary directory alone.
    QN::CFileSystemMgr::DestroyInstance();
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.Path().string().c_str(), false, {});
    m_categories.reset(GGL::CreateEntityCategoryIDManager());
    // The tables are global and get raw pointers to objects owned by this fixture, so TearDown
    // sets them back to null before the members are destroyed.
    EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types.get());
    EGL::SetIDTable(EGL::EIDTable::EntityCategories, m_categories.get());
    m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_types.get(), m_categories.get());
    m_lua = EScr::CreateLuaState(nullptr, true);
    ASSERT_NE(m_lua, nullptr);
    // Calls must start as a string: the callbacks append to it with "..", which raises an error on
    // nil.
    ASSERT_EQ(lua_dostring(m_lua, "Calls = ''\n"
                                  "function GameCallback_OnTransactionComplete(a, b)\n"
                                  "  Calls = Calls .. 'traded ' .. a .. ',' .. b .. ';'\n"
                                  "end\n"
                                  "function GameCallback_GainedResources(p, g, n)\n"
                                  "  Calls = Calls .. 'gained ' .. p .. ',' .. g .. ',' .. n .. ';'\n"
                                  "end\n"),
              0);
    GGL::SGameLogicInitData init;
    init.entitiesProps = m_props.get();
    // Both script states are one Lua state, so a callback run in either adds to the same Calls
    // string.
    init.callbackScriptState = m_lua;
    init.secondScriptState = m_lua;
    m_logic = GGL::CGLGameLogic::Create(init);
    ASSERT_NE(m_logic, nullptr);
    m_logic->GetEngine().NewMap(64, 64);
    m_logic->GetEngine().SetTriggerSystem(&m_triggers);
    // The poster is a singleton that outlives the test while m_posted is a member, so TearDown has
    // to remove the listener again.
    EGL::CGlobalEventPoster::GetInstance().AddListener(&m_posted);
}

// Googletest also calls this after a failed ASSERT in SetUp, hence the null checks. The logic is
// released before the Lua state is closed, since it was created with pointers to that state.
void WorkBuildingWorld::TearDown() {
    EGL::CGlobalEventPoster::GetInstance().RemoveListener(&m_posted);
    if (m_logic)
        m_logic->Release();
    m_logic = nullptr;
    if (m_lua)
        EScr::CloseLuaState(m_lua);
    EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
    EGL::SetIDTable(EGL::EIDTable::EntityCategories, nullptr);
    EGL::ResolveStaticIDs();
    QN::CFileSystemMgr::DestroyInstance();
}

uint32_t WorkBuildingWorld::AddType(const char* name, std::unique_ptr<EGL::CGLEBehaviorProps> behavior,
                                    std::vector<uint32_t> categories) {
    const uint32_t type = m_types->AddID(name, 0);
    auto props = std::make_unique<EGL::CGLEEntityProps>();
    props->categories = std::move(categories);
    if (behavior)
        props->AddBehaviorProps(std::move(behavior));
    m_props->SetProps(type, std::move(props));
    // Rebuilt at every call, after the props are stored, so that the table takes in the categories
    // of the new type.
    EGL::RebuildCategoryTable(m_props.get());
    return type;
}

uint32_t WorkBuildingWorld::AddBuildingType(const char* name, std::unique_ptr<EGL::CGLEBehaviorProps> behavior,
                                            std::vector<uint32_t> categories) {
    const uint32_t type = m_types->AddID(name, 0);
    auto building = std::make_unique<GGL::CGLBuildingProps>();
    building->entityClass = GGL::CBuilding::ClassId;
    building->accessCategory = 3;
    building->maxHealth = 1000;
    building->terrainPos1 = {-300.0f, -300.0f};
    building->terrainPos2 = {300.0f, 300.0f};
    building->blockingArea.push_back({{-200.0f, -200.0f}, {200.0f, 200.0f}});
    building->approachPos = {0.0f, -400.0f};
    building->categories = std::move(categories);
    if (behavior)
        building->AddBehaviorProps(std::move(behavior));
    m_props->SetProps(type, std::move(building));
    EGL::RebuildCategoryTable(m_props.get());
    return type;
}

// A building gets full progress at once, so tests need no construction site. For other entities,
// or none, the dynamic_cast yields null and nothing is set.
uint32_t WorkBuildingWorld::Create(uint32_t type, EGL::C2DVector position, int player) {
    EGL::CGLEEntityCreator creator;
    creator.type = type;
    creator.playerId = player;
    creator.position = position;
    const uint32_t id = m_logic->GetEngine().CreateEntity(creator, true);
    if (auto* building = dynamic_cast<GGL::CBuilding*>(EGL::GetEntityByID(id)))
        building->SetConstructionProgress(1.0f);
    return id;
}

GGL::CPlayerStatus& WorkBuildingWorld::Player(int player) {
    return *m_logic->GetPlayerManager().GetPlayer(player);
}

void WorkBuildingWorld::SetTradeResource(int32_t good, float price, float min, float max, float inflation,
                                         float deflation, float work) {
    GGL::CLogicProperties::STradeResource record;
    record.resourceType = static_cast<uint32_t>(good);
    record.basePrice = price;
    record.minPrice = min;
    record.maxPrice = max;
    record.inflation = inflation;
    record.deflation = deflation;
    record.workAmount = work;
    GGL::GetLogicProperties()->tradeResources.push_back(record);
    // Each call appends one record and replaces all eight managers, so whatever the old ones held
    // is lost and pointers to them dangle. Set the resources before trading starts.
    for (int player = 1; player <= 8; ++player) {
        GGL::CPlayerStatus& status = Player(player);
        delete status.tradeManager;
        status.tradeManager = new GGL::CTradeManager(player);
    }
}

std::string WorkBuildingWorld::Calls() {
    lua_getglobal(m_lua, "Calls");
    // The text is copied before the pop, because Lua may free the string once it has left the
    // stack. The pop keeps the stack at the same height from call to call.
    std::string calls = lua_tostring(m_lua, -1);
    lua_pop(m_lua, 1);
    return calls;
}

// Sends an event that carries nothing but its id, so it suits handlers that read no further
// fields. The entity must exist.
void WorkBuildingWorld::Send(uint32_t entity, uint32_t eventId) {
    QN::CEvent event(eventId);
    EGL::GetEntityByID(entity)->DispatchEvent(event);
}

}  // namespace EntitiesTest
