/*
 * Builds a small running game logic for script tests and takes it down after each one. SetUp
 * publishes id tables through global setters, writes configuration to a temporary directory, opens
 * a Lua state and a trigger system, and creates the logic on top of them. A test then adds types,
 * creates entities of them, hangs handlers on entities or on the logic, and drives it all through
 * Run and Eval on the same Lua state. TearDown releases the logic before the things it was given
 * and clears the published tables.
 */
#include "LogicGameWorld.h"
#include "ScriptingTestSupport.h"

#include "core/FileSystemMgr.h"
#include "logic/engine/CategoryTable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/StaticEntry.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/EvadingEntity.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/TradeManager.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "script/LuaState.h"
#include "script/ScriptTriggerSystem.h"

#include <cstdlib>

namespace ScriptingTest {

namespace {

// Adapts a callable to the engine's handler interface, so that a test can pass a lambda. The event
// must not be null. It is handed on as a mutable reference, which lets a handler write its answer
// into a query event.
class CFunctionHandler final : public EGL::IEventHandler {
public:
    explicit CFunctionHandler(std::function<void(QN::CEvent&)> handle) : m_handle(std::move(handle)) {}
    void Handle(QN::CEvent* event) override { m_handle(*event); }

private:
    std::function<void(QN::CEvent&)> m_handle;
};

// Adds one good to the global price list with a price range of 0 to 10. The lower bound of 0
// leaves room for the base price of 0 that SetUp gives good 7.
void AddTradeResource(int32_t good, float price) {
    GGL::CLogicProperties::STradeResource record;
    record.resourceType = static_cast<uint32_t>(good);
    record.basePrice = price;
    record.minPrice = 0.0f;
    record.maxPrice = 10.0f;
    record.inflation = 0.1f;
    record.deflation = 0.1f;
    GGL::GetLogicProperties()->tradeResources.push_back(record);
}

}  // namespace

void LogicGameWorld::SetUp() {
    m_categories.reset(GGL::CreateEntityCategoryIDManager());
    // The name matches the file T_Test.xml written below; change both together.
    m_technologies->AddID("T_Test", 0);
    GGlue::SetGlueIDTable(GGlue::EGlueIDTable::Technologies, m_technologies.get());
    EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types.get());
    EGL::SetIDTable(EGL::EIDTable::EntityCategories, m_categories.get());
    m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_types.get(), m_categories.get());
    m_dir.WriteFile("Data/Config/Logic.xml", "<root/>");
    m_dir.WriteFile("Data/Config/Technologies/T_Test.xml",
                    "<root><TimeToResearch>10</TimeToResearch><AutomaticResearch>false</AutomaticResearch>"
                    "<ResourceCosts><Gold>5</Gold></ResourceCosts>"
                    "<ArmorModifier><Value>2</Value><Operation>*</Operation></ArmorModifier>"
                    "<ExplorationModifier><Value>500</Value><Operation>+</Operation></ExplorationModifier></root>");
    QN::CFileSystemMgr::DestroyInstance();
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.Path().string().c_str(), false, {});
    m_lua = EScr::CreateLuaState(nullptr, true);
    // A failed ASSERT leaves SetUp at once. The test body is then skipped but TearDown still runs,
    // which is why TearDown checks these pointers for null.
    ASSERT_NE(m_lua, nullptr);
    m_triggers = EScr::CScriptTriggerSystem::CreateInstance(m_lua);
    ASSERT_NE(m_triggers, nullptr);
    // The variable starts as an empty string because Lua raises an error when nil is concatenated.
    // Player 2 with technology 1 would append "2,1;".
    Run("researched = ''\n"
        "function GameCallback_OnTechnologyResearched(p, t) researched = researched .. p .. ',' .. t .. ';' end\n");
    GGL::SGameLogicInitData init;
    init.entitiesProps = m_props.get();
    init.callbackScriptState = m_lua;
    init.secondScriptState = m_lua;
    m_logic = GGL::CGLGameLogic::Create(init);
    ASSERT_NE(m_logic, nullptr);
    m_logic->GetEngine().NewMap(64, 64);
    m_logic->GetEngine().SetTriggerSystem(m_triggers);
    AddTradeResource(1, 1.0f);
    AddTradeResource(5, 1.0f);
    AddTradeResource(7, 0.0f);
    for (int player = 1; player <= 8; ++player) {
        GGL::CPlayerStatus& status = Player(player);
        // Each manager is built anew once the three goods are in the price list; the one it
        // replaces dates from before they were added. The status holds it by raw pointer, so the
        // old object has to be deleted by hand.
        delete status.tradeManager;
        status.tradeManager = new GGL::CTradeManager(player);
    }
}

// The logic was given the Lua state and the trigger system, and the trigger system was made on the
// Lua state, so each goes before what it uses.
void LogicGameWorld::TearDown() {
    if (m_logic)
        m_logic->Release();
    m_logic = nullptr;
    if (m_triggers)
        m_triggers->Destroy();
    m_triggers = nullptr;
    if (m_lua)
        EScr::CloseLuaState(m_lua);
    QN::CFileSystemMgr::DestroyInstance();
    // The setters took raw pointers to tables that this fixture owns, so the pointers are cleared
    // while the tables still exist.
    EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
    EGL::SetIDTable(EGL::EIDTable::EntityCategories, nullptr);
    GGlue::SetGlueIDTable(GGlue::EGlueIDTable::Technologies, nullptr);
    m_props.reset();
    GGL::PublishEntityCategoryIDs(nullptr);
    EGL::ResolveStaticIDs();
}

// Takes ownership of props, or starts from defaults when it is null. A caller's class, access
// category, health, terrain box and approach position are overwritten, while the blocking box is
// appended to the areas already in props. The approach point at y = -400 lies outside both the
// blocking box, which ends at -200, and the terrain box, which ends at -300.
uint32_t LogicGameWorld::AddBuildingType(const char* name, std::unique_ptr<GGL::CGLBuildingProps> props) {
    const uint32_t type = m_types->AddID(name, 0);
    auto building = props ? std::move(props) : std::make_unique<GGL::CGLBuildingProps>();
    building->entityClass = GGL::CBuilding::ClassId;
    building->accessCategory = 3;
    building->maxHealth = 1000;
    building->terrainPos1 = {-300.0f, -300.0f};
    building->terrainPos2 = {300.0f, 300.0f};
    building->blockingArea.push_back({{-200.0f, -200.0f}, {200.0f, 200.0f}});
    building->approachPos = {0.0f, -400.0f};
    m_props->SetProps(type, std::move(building));
    // Rebuilt after every new type, so that the category table is made with the properties just
    // set.
    EGL::RebuildCategoryTable(m_props.get());
    return type;
}

uint32_t LogicGameWorld::AddUnitType(const char* name, float gold) {
    const uint32_t type = m_types->AddID(name, 0);
    auto unit = std::make_unique<GGL::CGLDorvainProps>();
    unit->cost.Set(1, gold);
    unit->entityClass = GGL::CEvadingEntity::ClassId;
    unit->accessCategory = 1;
    m_props->SetProps(type, std::move(unit));
    EGL::RebuildCategoryTable(m_props.get());
    return type;
}

uint32_t LogicGameWorld::Create(uint32_t type, EGL::C2DVector position, int player) {
    EGL::CGLEEntityCreator creator;
    creator.type = type;
    creator.playerId = player;
    creator.position = position;
    const uint32_t id = m_logic->GetEngine().CreateEntity(creator, true);
    // Buildings go straight to full construction progress, so tests meet a finished one; for other
    // entities the step is skipped.
    if (auto* building = GGL::CBuilding::FromEntity(EGL::GetEntityByID(id)))
        building->SetConstructionProgress(1.0f);
    return id;
}

// A reference cannot express a miss, and ADD_FAILURE alone would let the code run on to a null
// dereference, so a wrong id ends the whole test program.
GGL::CBuilding& LogicGameWorld::Building(uint32_t id) {
    GGL::CBuilding* building = GGL::CBuilding::FromEntity(EGL::GetEntityByID(id));
    if (!building) {
        ADD_FAILURE() << "no building " << id;
        std::abort();
    }
    return *building;
}

GGL::CPlayerStatus& LogicGameWorld::Player(int player) {
    GGL::CPlayerStatus* status = m_logic->GetPlayerManager().GetPlayer(player);
    if (!status) {
        ADD_FAILURE() << "no player " << player;
        std::abort();
    }
    return *status;
}

// The ASSERT returns from this helper and not from the calling test, which goes on without the
// handler. Whatever handle captures by reference must stay valid for as long as such events can
// arrive.
void LogicGameWorld::On(uint32_t entity, uint32_t eventId, std::function<void(QN::CEvent&)> handle) {
    EGL::CGLEEntity* target = EGL::GetEntityByID(entity);
    ASSERT_NE(target, nullptr);
    target->AddEventHandler(eventId, new CFunctionHandler(std::move(handle)));
}

void LogicGameWorld::OnCommand(uint32_t commandId, std::function<void(QN::CEvent&)> handle) {
    m_logic->AddEventHandler(commandId, new CFunctionHandler(std::move(handle)));
}

// The free function returns the error text, which is empty on success. It has to be qualified,
// because a plain Run here would name this member. A failure is recorded but does not stop the
// test.
void LogicGameWorld::Run(const std::string& chunk) {
    EXPECT_EQ(ScriptingTest::Run(m_lua, chunk), "") << chunk;
}

std::string LogicGameWorld::Eval(const std::string& expression) {
    return ScriptingTest::Eval(m_lua, expression);
}

}  // namespace ScriptingTest
