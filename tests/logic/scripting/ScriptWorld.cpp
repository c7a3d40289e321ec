/*
 * Builds a small but complete game world around one Lua state, so that script functions can be
 * tested against real entities and players. SetUp writes a few config files to a temporary
 * directory, fills the id tables, describes a handful of entity types and then creates the game
 * logic with a map. The order matters, because the game logic is created from the properties and
 * the Lua state, and the properties from the id tables. TearDown takes it all down again and
 * clears the global tables. The remaining methods run script text, create entities and let a test
 * answer the events sent to an entity.
 */
#include "ScriptWorld.h"

#include "ScriptingTestSupport.h"

#include "core/ClassFactory.h"
#include "core/FileSystemMgr.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/StaticEntry.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/GameLogicInterface.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "script/LuaState.h"

#include <cstdlib>

namespace ScriptingTest {

namespace {

// Both task lists get this same content, a single waiting task.
constexpr const char* WaitList =
    "<CGLETaskList><Task classname=\"EGL::CGLETaskArgsThousandths\"><TaskType>TASK_WAIT</TaskType>"
    "</Task></CGLETaskList>";

// Adapts a plain function to the handler interface, so that a test can pass a lambda where a
// handler object is expected.
class CFunctionHandler : public EGL::IEventHandler {
public:
    explicit CFunctionHandler(std::function<void(QN::CEvent&)> function) : m_function(std::move(function)) {}
    void Handle(QN::CEvent* event) override { m_function(*event); }

private:
    std::function<void(QN::CEvent&)> m_function;
};

// A class derived from the person unit, which counts as none of its class.
class CDerivedUnit : public GGL::CDorvain {
public:
    // An id of its own lets the class factory tell this class from its base, and makes a
    // comparison by class id fail for it although a cast to the base succeeds.
    static constexpr uint32_t ClassId = 0x7E57D011;
    uint32_t GetClassIdentifier() const override { return ClassId; }
};

// Gives the values the unit types have in common; the caller changes what differs before handing
// the object over. Category 0 stands for none and is left out of the list.
std::unique_ptr<GGL::CGLDorvainProps> UnitProps(uint32_t category) {
    auto props = std::make_unique<GGL::CGLDorvainProps>();
    props->entityClass = GGL::CDorvain::ClassId;
    props->accessCategory = 1;
    props->maxHealth = 100;
    if (category != 0)
        props->categories.push_back(category);
    return props;
}

}  // namespace

void ScriptWorld::SetUp() {
    for (const char* name : {"TL_IDLE", "TL_BUSY"}) {
        // The ids are always read back by name, so no test depends on the numbers given out here.
        m_taskLists->AddID(name, 0);
        m_dir.WriteFile(std::string("Data/Config/TaskLists/") + name + ".xml", WaitList);
    }
    EGL::SetIDTable(EGL::EIDTable::TaskLists, m_taskLists.get());
    m_dir.WriteFile("Data/Config/Logic.xml", "<root/>");
    // An instance left from earlier would keep its own directories, so it is dropped before a new
    // one is made that looks in the temporary directory.
    QN::CFileSystemMgr::DestroyInstance();
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.Path().string().c_str(), false, {});

    for (const char* name : {"PU_Serf", "PU_Worker", "PU_Leader", "PU_Hero", "PU_Swordsman1", "PU_Swordsman2",
                             "PU_Swordsman3", "XD_Rock", "PU_Derived"})
        m_types->AddID(name, 0);
    m_categories.reset(GGL::CreateEntityCategoryIDManager());
    EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types.get());
    EGL::SetIDTable(EGL::EIDTable::EntityCategories, m_categories.get());
    m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_types.get(), m_categories.get());

    auto serf = UnitProps(0);
    serf->idleTaskList = m_taskLists->GetIDByName("TL_IDLE");
    // Each good gets a cost of its own, 10 for good 1 up to 170 for good 17, so a mix-up of two
    // goods shows in the result.
    for (int good = 1; good <= 17; ++good)
        serf->cost.Set(good, static_cast<float>(good * 10));
    m_props->SetProps(Type("PU_Serf"), std::move(serf));
    auto worker = UnitProps(GGL::CategoryWorker.GetID());
    worker->attractionSlots = 2;
    m_props->SetProps(Type("PU_Worker"), std::move(worker));
    m_props->SetProps(Type("PU_Leader"), UnitProps(GGL::CategoryLeader.GetID()));
    m_props->SetProps(Type("PU_Hero"), UnitProps(GGL::CategoryHero.GetID()));
    // The three levels form a chain: level 1 becomes 2 for 100 of good 1, level 2 becomes 3 for
    // 200, and level 3 has no next type. All three share upgrade category 1.
    for (int level = 1; level <= 3; ++level) {
        auto sword = UnitProps(0);
        if (level < 3) {
            sword->upgrade.type = Type(("PU_Swordsman" + std::to_string(level + 1)).c_str());
            sword->upgrade.cost.Set(1, 100.0f * static_cast<float>(level));
        }
        sword->upgrade.category = 1;
        m_props->SetProps(Type(("PU_Swordsman" + std::to_string(level)).c_str()), std::move(sword));
    }
    auto derived = UnitProps(0);
    derived->entityClass = CDerivedUnit::ClassId;
    m_props->SetProps(Type("PU_Derived"), std::move(derived));
    // The rock uses the engine's base properties, which gives tests an entity type that is not a
    // unit.
    auto rock = std::make_unique<EGL::CGLEEntityProps>();
    rock->accessCategory = 2;
    m_props->SetProps(Type("XD_Rock"), std::move(rock));

    m_lua = EScr::CreateLuaState(nullptr, true);
    // A fatal failure leaves SetUp early, but GoogleTest still calls TearDown, which is why that
    // method checks its pointers.
    ASSERT_NE(m_lua, nullptr);
    GGL::SGameLogicInitData init;
    init.entitiesProps = m_props.get();
    // One state takes both roles, so queries and commands can be mixed in the same piece of
    // script.
    init.callbackScriptState = m_lua;
    init.secondScriptState = m_lua;
    m_logic = GGL::CGLGameLogic::Create(init);
    ASSERT_NE(m_logic, nullptr);
    m_world = &m_logic->GetEngine();
    m_world->NewMap(64, 64);
}

void ScriptWorld::TearDown() {
    // The game logic goes first, while the Lua state and the properties it was created with still
    // exist.
    if (m_logic)
        m_logic->Release();
    m_logic = nullptr;
    if (m_lua)
        EScr::CloseLuaState(m_lua);
    QN::CFileSystemMgr::DestroyInstance();
    EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
    EGL::SetIDTable(EGL::EIDTable::EntityCategories, nullptr);
    EGL::SetIDTable(EGL::EIDTable::TaskLists, nullptr);
    m_props.reset();
    // The static category ids outlive the fixture, so their table is withdrawn and they are
    // resolved again without it.
    GGL::PublishEntityCategoryIDs(nullptr);
    EGL::ResolveStaticIDs();
}

uint32_t ScriptWorld::Type(const char* name) const {
    return m_types->GetIDByName(name);
}

uint32_t ScriptWorld::Create(const char* type, int player, EGL::C2DVector position) {
    EGL::CGLEEntityCreator creator;
    creator.type = Type(type);
    creator.playerId = player;
    creator.position = position;
    const uint32_t id = m_world->CreateEntity(creator, true);
    // Id 0 means that nothing was created. The check is not fatal, so the caller still gets the 0
    // back.
    EXPECT_NE(id, 0u) << type;
    return id;
}

EGL::CGLEEntity* ScriptWorld::Entity(uint32_t id) const {
    return EGL::GetEntityByID(id);
}

GGL::CPlayerStatus& ScriptWorld::Player(int player) {
    GGL::CPlayerStatus* status = m_logic->GetPlayerManager().GetPlayer(player);
    if (!status) {
        ADD_FAILURE() << "no player " << player;
        // A reference has to be returned and there is no player to refer to, so the whole test
        // program ends here.
        std::abort();
    }
    return *status;
}

std::string ScriptWorld::Eval(const std::string& expression) {
    return ScriptingTest::Eval(m_lua, expression);
}

void ScriptWorld::Run(const std::string& chunk) {
    // Running a chunk gives back the error text, which is empty on success; a failure also shows
    // the chunk.
    EXPECT_EQ(ScriptingTest::Run(m_lua, chunk), "") << chunk;
}

void ScriptWorld::AnswerBool(uint32_t id, uint32_t eventId, bool value) {
    // The value is captured by copy, because the handler is called long after this method has
    // returned. Events of another class fail the cast and are left alone.
    OnEvent(id, eventId, [value](QN::CEvent& event) {
        if (auto* query = dynamic_cast<EGL::CEventGetValueBool*>(&event))
            query->SetValue(value);
    });
}

void ScriptWorld::AnswerInt(uint32_t id, uint32_t eventId, int32_t value) {
    OnEvent(id, eventId, [value](QN::CEvent& event) {
        if (auto* query = dynamic_cast<EGL::CEventGetValueInt*>(&event))
            query->SetValue(value);
    });
}

void ScriptWorld::OnEvent(uint32_t id, uint32_t eventId, std::function<void(QN::CEvent&)> function) {
    EGL::CGLEEntity* entity = Entity(id);
    // Stops only this helper and not the test that called it; without it a wrong id would end in a
    // null pointer on the next line.
    ASSERT_NE(entity, nullptr) << id;
    entity->AddEventHandler(eventId, new CFunctionHandler(std::move(function)));
}

}  // namespace ScriptingTest

// Lets the class factory create the unit from its class id, which is all that the PU_Derived
// properties hold. It stands outside the namespaces and so uses the full name.
QN_REGISTER_CLASS(ScriptingTest::CDerivedUnit);
