/*
 * Builds and tears down an engine world for player tests and turns what happens in it into text
 * lines that a test can compare. SetUp registers two entity types, makes the world, publishes the
 * rules and runs the callback script before the feedback log starts to listen. Two logs of one
 * class take the events of the global poster and of the world's trigger system, while worker stubs
 * hooked to entities answer motivation queries and write into one shared list of changes. The ID
 * tables, accessors and poster live outside the fixture, so TearDown has to take its pointers out
 * of them again.
 */
#include "PlayerWorld.h"

#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/StaticEntry.h"
#include "logic/game/DiplomacyEvents.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/GameEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <cstdio>

namespace QNTest {

void CEventLog::PostEvent(const QN::CEvent& event) {
    auto& any = const_cast<QN::CEvent&>(event);
    char line[128];
    switch (event.GetEventType()) {
    case GGL::FeedbackEvents::QuestChanged: {
        const auto& quest = static_cast<const GGL::CFeedbackEventPlayerIDMapPositionInteger&>(event);
        std::snprintf(line, sizeof line, "quest %d (%g,%g) %d", quest.playerId, static_cast<double>(quest.position.x),
                      static_cast<double>(quest.position.y), quest.value);
        break;
    }
    case GGL::FeedbackEvents::NotEnoughResources: {
        const auto& missing = static_cast<const EGL::CNetEventPlayerIDGoodTypeAndInteger&>(event);
        std::snprintf(line, sizeof line, "missing %d %u %d", missing.playerId, missing.goodType, missing.value);
        break;
    }
    case GGL::GameEvents::TributePaid: {
        auto* players = static_cast<GGL::CEventSourceTargetPlayerID*>(&any);
        // The tribute ID sits behind a separate interface, so the event is asked for it by
        // identifier; a null answer is written as -1.
        auto* tribute = static_cast<GGL::IEventTributeUniqueID*>(
            any.CastToIdentifier(GGL::IEventTributeUniqueID::InterfaceId));
        std::snprintf(line, sizeof line, "paid %u>%u %d", players->GetSourcePlayerID(), players->GetTargetPlayerID(),
                      tribute ? tribute->GetTributeUniqueID() : -1);
        break;
    }
    default:
        // Other events keep only their number in upper-case hex: 0x13007 becomes "event 13007".
        std::snprintf(line, sizeof line, "event %X", static_cast<unsigned>(event.GetEventType()));
        break;
    }
    lines.push_back(line);
}

// A query is answered by writing into the event itself, where the sender can read it. A change is
// only noted: the stub's own motivation stays as it was, so later queries still get the old value.
void CWorkerStub::OnEvent(QN::CEvent* event) {
    if (event->GetEventType() == 0x13007) {
        static_cast<EGL::CEventGetValueFloat*>(event)->SetValue(motivation);
    } else if (event->GetEventType() == GGL::WorkerEvents::ChangeMotivation) {
        const auto* change = static_cast<GGL::CEventChangeMotivation*>(event);
        char line[64];
        std::snprintf(line, sizeof line, "%u:%g/%d", id, static_cast<double>(change->value), change->flag);
        changes->push_back(line);
    }
}

void PlayerWorld::SetUp() {
    const uint32_t worker = m_types->AddID("PU_Worker", 0);
    const uint32_t other = m_types->AddID("PU_Other", 0);
    m_categories.reset(GGL::CreateEntityCategoryIDManager());
    EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types.get());
    EGL::SetIDTable(EGL::EIDTable::EntityCategories, m_categories.get());
    m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_types.get(), m_categories.get());
    auto workerProps = std::make_unique<EGL::CGLEEntityProps>();
    workerProps->categories.push_back(GGL::CategoryWorker.GetID());
    m_props->SetProps(worker, std::move(workerProps));
    m_props->SetProps(other, std::make_unique<EGL::CGLEEntityProps>());
    EGL::CGLEGameLogicParams params;
    params.entitiesProps = m_props.get();
    m_world = EGL::CGLEGameLogic::Create(params);
    // A failed assertion here ends SetUp and skips the test body, but TearDown still runs, which
    // is why it checks m_world and m_lua for null.
    ASSERT_NE(m_world, nullptr);
    m_world->NewMap(32, 32);
    m_world->SetTriggerSystem(&m_triggers);
    ASSERT_NE(GGL::CategoryWorker.GetID(), 0u);
    m_worker = worker;
    m_other = other;

    GGL::PublishedAccessors().logicProperties = &m_rules;
    m_lua = EScr::CreateLuaState(nullptr, true);
    ASSERT_NE(m_lua, nullptr);
    const std::string script = ReadFile(TestDataDir() / "logic/game/PlayerCallbacks.lua");
    ASSERT_FALSE(script.empty());
    RunScript(script.c_str());
    // Published only after the script has run, so the callbacks are defined before the game can
    // reach this state.
    GGL::PublishedAccessors().callbackScriptState = m_lua;
    EGL::CGlobalEventPoster::GetInstance().AddListener(&m_feedback);
}

void PlayerWorld::TearDown() {
    // Taken out first, so events posted by the steps below no longer reach the log.
    EGL::CGlobalEventPoster::GetInstance().RemoveListener(&m_feedback);
    for (int player = 1; player <= GGL::CPlayerManager::MaxPlayer; ++player)
        m_players.DeletePlayerStatus(player);
    if (m_world)
        EGL::IGLEGameLogic::Release(m_world);
    m_world = nullptr;
    // Clears the pointers to m_rules and m_lua before the script state is closed.
    GGL::PublishedAccessors() = GGL::CGameLogicAccessors();
    if (m_lua)
        EScr::CloseLuaState(m_lua);
    // The tables point at managers the fixture owns. They are cleared before the static IDs are
    // resolved again, so that the resolving no longer sees this fixture's managers.
    EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
    EGL::SetIDTable(EGL::EIDTable::EntityCategories, nullptr);
    GGL::PublishEntityCategoryIDs(nullptr);
    EGL::ResolveStaticIDs();
}

uint32_t PlayerWorld::CreateWorker(int player, float motivation) {
    EGL::CGLEEntityCreator creator;
    creator.type = m_worker;
    creator.playerId = player;
    creator.position = {500.0f, 500.0f};
    const uint32_t id = m_world->CreateEntity(creator, true);
    EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
    if (!entity)
        return 0;
    // The handlers keep the stub's address. Each stub is allocated on its own, so growth of
    // m_stubs does not move it, and the vector outlives the world, which TearDown releases.
    auto& stub = *m_stubs.emplace_back(std::make_unique<CWorkerStub>());
    stub.motivation = motivation;
    stub.id = id;
    stub.changes = &m_changes;
    for (uint32_t eventId : {0x13007u, GGL::WorkerEvents::ChangeMotivation})
        entity->AddEventHandler(eventId, new EGL::TEventHandler<0, QN::CEvent, CWorkerStub>(&stub, &CWorkerStub::OnEvent));
    return id;
}

uint32_t PlayerWorld::CreateOther(int player) {
    EGL::CGLEEntityCreator creator;
    creator.type = m_other;
    creator.playerId = player;
    creator.position = {700.0f, 700.0f};
    return m_world->CreateEntity(creator, true);
}

// A failed assertion leaves only this helper: the caller runs on with the test marked as failed.
void PlayerWorld::RunScript(const char* text) {
    ASSERT_EQ(lua_dostring(m_lua, text), 0) << text;
}

std::string PlayerWorld::ScriptCalls() {
    lua_getglobal(m_lua, "Calls");
    const char* calls = lua_tostring(m_lua, -1);
    // Copied before the pop, since Lua may free the string once it is off the stack. A nil Calls
    // gives an empty text.
    std::string text = calls ? calls : "";
    lua_pop(m_lua, 1);
    return text;
}

}  // namespace QNTest
