/*
 * Builds a small running game for damage tests and turns what happens in it into lines of text
 * that a test can compare. SetUp makes the entity props, damage table, Lua state and game logic,
 * and then hooks in the two event logs. Create adds entities whose events go to a CUnitStub, which
 * answers queries from its fields and notes what it is told in the shared m_told list. TearDown
 * takes the game apart while the objects it was given still exist, and Restart runs both with the
 * recorded state emptied in between.
 */
#include "DamageWorld.h"

#include "core/FileSystemMgr.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"
#include "support/Paths.h"

#include <cstdio>

namespace QNTest {

namespace {

// Building types are told apart by the class of their props.
class CTowerProps : public EGL::CGLEEntityProps {
public:
    uint32_t GetClassIdentifier() const override { return 0x3A4D8B20; }
};

std::unique_ptr<EGL::CGLEEntityProps> Props(int32_t experience, int32_t access) {
    auto props = std::make_unique<EGL::CGLEEntityProps>();
    props->experiencePoints = experience;
    props->accessCategory = access;
    props->maxHealth = 100;
    return props;
}

}  // namespace

void CDamageEventLog::PostEvent(const QN::CEvent& event) {
    // CastToIdentifier is called on a non-const event below, so the const is dropped here; the
    // event's values are still just read.
    auto& any = const_cast<QN::CEvent&>(event);
    char line[128];
    switch (event.GetEventType()) {
    case 0x13005: {
        const auto& battling = static_cast<const GGL::CFeedbackEventBattling&>(event);
        std::snprintf(line, sizeof line, "battling %d %u (%g,%g) %d", battling.playerId, battling.entityId,
                      static_cast<double>(battling.position.x), static_cast<double>(battling.position.y),
                      battling.targetPlayerId);
        break;
    }
    case 0x23004: {
        const auto& hurt = static_cast<const EGL::CNetEventEntityIDAndInteger&>(event);
        std::snprintf(line, sizeof line, "hurt %u %d", hurt.entityId, hurt.value);
        break;
    }
    case 0x1C007: {
        // The two ids are read through an interface, not a concrete event class. An event without
        // that interface is noted as "hurt-entity 0 0".
        auto* entities = static_cast<EGL::IEvent2Entities*>(any.CastToIdentifier(EGL::IEvent2Entities::InterfaceId));
        std::snprintf(line, sizeof line, "hurt-entity %u %u", entities ? entities->GetEntityID1() : 0u,
                      entities ? entities->GetEntityID2() : 0u);
        break;
    }
    default:
        // The id is printed in upper-case hex without a prefix, so 0x1502b would read "event
        // 1502B".
        std::snprintf(line, sizeof line, "event %X", static_cast<unsigned>(event.GetEventType()));
        break;
    }
    lines.push_back(line);
}

void CUnitStub::OnEvent(QN::CEvent* event) {
    // An empty line means there is nothing to note: query cases break without writing to it, and
    // the check at the end then skips the log.
    char line[64] = "";
    // The answer is written into the event itself, where the sender can read it back after the
    // handler returns.
    auto answer = [event](bool value) { static_cast<EGL::CEventGetValueBool*>(event)->SetValue(value); };
    switch (event->GetEventType()) {
    case 0x18003: answer(worker); break;
    case 0x18005: answer(soldier); break;
    case 0x18007: answer(groupFighter); break;
    case 0x18008: answer(canBeHurt); break;
    case 0x18009: answer(workerInBattle); break;
    case 0x15020:
        // Counted so that a test can tell how often the armour class was asked for, even when the
        // answer stays the same.
        ++armorQueries;
        static_cast<EGL::CEventGetValueInt*>(event)->SetValue(armorClass);
        break;
    case 0x1503E: static_cast<EGL::CEventGetValueInt*>(event)->SetValue(armorAmount); break;
    case 0x1502A: static_cast<EGL::CEventGetValueInt*>(event)->SetValue(experience); break;
    case 0x1500E:
        std::snprintf(line, sizeof line, "attacked %u %u", id, static_cast<EGL::CEvent1Entity*>(event)->GetEntityID());
        break;
    case 0x15039:
        std::snprintf(line, sizeof line, "guarded %u %u", id, static_cast<EGL::CEvent1Entity*>(event)->GetEntityID());
        break;
    case 0x1502B:
        // The new total is kept, so a later 0x1502A query answers with it: after "xp 7 30" the
        // stub reports 30.
        experience = static_cast<EGL::CEventValueInt*>(event)->GetValue();
        std::snprintf(line, sizeof line, "xp %u %d", id, experience);
        break;
    case 0x15023: {
        const int32_t damage = static_cast<EGL::CEventValueInt*>(event)->GetValue();
        std::snprintf(line, sizeof line, "group %u %d", id, damage);
        // Logged before the callback runs, so lines the callback causes come after this one. The
        // case returns instead of breaking because the push at the end would note the line twice.
        log->push_back(line);
        if (onGroupDamage)
            onGroupDamage(damage);
        return;
    }
    case EGL::EventId::HealthReachedZero:
        if (onHealthZero)
            onHealthZero();
        return;
    default: return;
    }
    if (line[0])
        log->push_back(line);
}

void DamageWorld::SetUp() {
    m_dir.WriteFile("Data/Config/Logic.xml", "<root/>");
    // Replacing the singleton drops directories registered by earlier tests, leaving the temporary
    // one.
    QN::CFileSystemMgr::DestroyInstance();
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.Path().string().c_str(), false, {});

    m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_types.get(), m_categories.get());
    m_props->SetProps(m_types->AddID("PU_Unit", 0), Props(10, 1));
    m_props->SetProps(m_types->AddID("PU_Soldier", 0), Props(3, 1));
    m_props->SetProps(m_types->AddID("PU_Leader", 0), Props(20, 1));
    auto tower = std::make_unique<CTowerProps>();
    tower->experiencePoints = 50;
    tower->accessCategory = 3;
    tower->maxHealth = 100;
    m_props->SetProps(m_types->AddID("PB_Tower", 0), std::move(tower));

    // A default entry takes index 0 so that the configured one lands at index 1, the damage class
    // the tests use. The factor index is one less than the armour class.
    m_damageClasses.props.push_back(std::make_unique<GGL::CDamageClassProps>());
    auto& damage = *m_damageClasses.props.emplace_back(std::make_unique<GGL::CDamageClassProps>());
    damage.factors[0] = 2.0f;
    damage.factors[1] = 0.5f;

    m_lua = EScr::CreateLuaState(nullptr, true);
    ASSERT_NE(m_lua, nullptr);
    const std::string script = ReadFile(TestDataDir() / "logic/game/DamageCallbacks.lua");
    ASSERT_FALSE(script.empty());
    RunScript(script.c_str());

    GGL::SGameLogicInitData init;
    init.entitiesProps = m_props.get();
    init.damageClassTable = &m_damageClasses;
    init.callbackScriptState = m_lua;
    init.secondScriptState = m_lua;
    m_logic = GGL::CGLGameLogic::Create(init);
    ASSERT_NE(m_logic, nullptr);
    m_logic->GetEngine().NewMap(32, 32);
    // The engine's own trigger system is kept so that TearDown can put it back. Both logs are
    // hooked in after NewMap, so they start without events from making the map.
    m_ownTriggers = m_logic->GetEngine().GetTriggerSystem();
    m_logic->GetEngine().SetTriggerSystem(&m_triggers);
    EGL::CGlobalEventPoster::GetInstance().AddListener(&m_feedback);
}

void DamageWorld::TearDown() {
    EGL::CGlobalEventPoster::GetInstance().RemoveListener(&m_feedback);
    // SetUp can stop early at a failed assertion and TearDown still runs, hence the null checks.
    // The logic is released before the Lua state is closed because it was given that state for its
    // callbacks.
    if (m_logic) {
        m_logic->GetEngine().SetTriggerSystem(m_ownTriggers);
        m_logic->Release();
    }
    m_logic = nullptr;
    if (m_lua)
        EScr::CloseLuaState(m_lua);
    m_lua = nullptr;
    QN::CFileSystemMgr::DestroyInstance();
}

void DamageWorld::Restart() {
    TearDown();
    // Entity handlers hold raw pointers to the stubs, so these go after TearDown has released the
    // game. References returned by Create before a Restart are no longer valid.
    m_stubs.clear();
    m_told.clear();
    m_feedback.lines.clear();
    m_triggers.lines.clear();
    // The props were built with raw pointers to the two id managers, so they are destroyed before
    // the managers are replaced.
    m_props.reset();
    // SetUp appends to this table; without clearing, a second run would leave four entries instead
    // of two.
    m_damageClasses.props.clear();
    m_types.reset(QN::CIDManagerEx::Create());
    m_categories.reset(QN::CIDManagerEx::Create());
    SetUp();
}

CUnitStub& DamageWorld::Create(const char* type, int player, EGL::C2DVector position) {
    EGL::CGLEEntityCreator creator;
    creator.type = m_types->GetIDByName(type);
    creator.playerId = player;
    creator.position = position;
    // Each stub is allocated on its own, so its address, held by the handlers and by the caller,
    // stays the same when the vector grows.
    auto& stub = *m_stubs.emplace_back(std::make_unique<CUnitStub>());
    stub.id = m_logic->GetEngine().CreateEntity(creator, true);
    // OnEvent uses the log without a null check, so it is set before any handler is added.
    stub.log = &m_told;
    EGL::CGLEEntity* entity = Entity(stub.id);
    EXPECT_NE(entity, nullptr) << type;
    if (!entity)
        return stub;
    // This list must match the cases in CUnitStub::OnEvent; an id missing here never reaches the
    // stub.
    for (uint32_t eventId : {0x18003u, 0x18005u, 0x18007u, 0x18008u, 0x18009u, 0x15020u, 0x1503Eu, 0x1502Au,
                             0x1500Eu, 0x15039u, 0x1502Bu, 0x15023u, EGL::EventId::HealthReachedZero})
        entity->AddEventHandler(eventId, new EGL::TEventHandler<0, QN::CEvent, CUnitStub>(&stub, &CUnitStub::OnEvent));
    return stub;
}

EGL::CGLEEntity* DamageWorld::Entity(uint32_t id) {
    return EGL::GetEntityByID(id);
}

GGL::CPlayerStatus& DamageWorld::Status(int player) {
    return *m_logic->GetPlayerManager().GetPlayer(player);
}

void DamageWorld::SetDiplomacy(int player, int other, int32_t state) {
    // Each player's record holds just that player's own view, so both are set to make the relation
    // mutual.
    Status(player).GetDiplomacy().SetState(other, state);
    Status(other).GetDiplomacy().SetState(player, state);
}

void DamageWorld::Attach(uint32_t from, uint32_t type, uint32_t to) {
    EGL::AttachEntity(EGL::AttachmentProxyOf(Entity(from)), type, to, 0, 0);
}

void DamageWorld::RunScript(const char* text) {
    ASSERT_EQ(lua_dostring(m_lua, text), 0) << text;
}

std::string DamageWorld::Calls() {
    lua_getglobal(m_lua, "Calls");
    const char* calls = lua_tostring(m_lua, -1);
    // The text is copied before the pop, since Lua may collect the string once it leaves the
    // stack. A nil Calls gives an empty string.
    std::string text = calls ? calls : "";
    lua_pop(m_lua, 1);
    return text;
}

// Empties the recorded text, including the script's own, but leaves stub fields such as
// armorQueries as they are.
void DamageWorld::ClearLogs() {
    m_feedback.lines.clear();
    m_triggers.lines.clear();
    m_told.clear();
    RunScript("Calls = ''");
}

}  // namespace QNTest
