#include "logic/engine/Entity.h"

#include "core/ClassFactory.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityVectorMap.h"
#include "logic/engine/EventIds.h"
#include "logic/engine/EventValue.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Players.h"

namespace EGL {

namespace {

uint32_t CurrentTurn() {
    const CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    return world ? world->GetCurrentTurn() : 0;
}

CEntityVectorMap* PlayerEntities(int player) {
    CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    return world && world->GetPlayers() ? world->GetPlayers()->GetEntityVectorMap(player) : nullptr;
}

}  // namespace

CGLEEntity::CGLEEntity() {
    Register();
    // Hook: the display proxy is made, and the entity's own task handlers
    // (12, 14, 9, 11) and the state handler of task state 7 are registered.
}

CGLEEntity::~CGLEEntity() {
    // Hook: the display proxy's delete callback; the behaviours are deleted.
    Destroy(false);
}

void CGLEEntity::Register() {
    CGLEEntityManager* store = GetEntityManager();
    if (!store)
        return;
    m_id = store->Add(this);
    if (m_id != 0)
        m_flags |= RegisteredFlag;
}

void CGLEEntity::Unregister(bool /*keepLinks*/) {
    if (IsRegistered()) {
        // Hook: unless keepLinks the blocking is removed; 0x20017 goes to the trigger system.
        if (CGLEEntityManager* store = GetEntityManager())
            store->Remove(m_id);
    }
    m_flags &= ~RegisteredFlag;
}

void CGLEEntity::Destroy(bool keepLinks) {
    if (m_destroyed)
        return;
    m_destroyed = true;
    // Hook: each behaviour's OnEntityDestroyed, the entity-destroyed callback,
    // leaving the region lists.
    RemoveFromPlayerEntities();
    if (!keepLinks)
        m_attachable.DetachAll();
    m_queuedEvents.clear();
    m_taskHandlers.SetEnabled(false);
    m_eventHandlers.SetEnabled(false);
    Unregister(keepLinks);
    if (!m_name.empty()) {
        if (CGLEEntityManager* store = GetEntityManager())
            store->RemoveScriptName(m_name, m_id);
    }
}

void CGLEEntity::Kill(bool keepLinks) {
    SetTaskState(0);
    Destroy(keepLinks);
    if (CGLEGameLogic* world = CGLEGameLogic::GetCurrent())
        world->DeleteLater(this);
}

void CGLEEntity::InitFromCreator(const CGLEEntityCreator& creator) {
    m_type = creator.type;
    m_position = creator.position;
    m_orientation = creator.orientation;
    m_scale = creator.scale;
    m_player = creator.playerId;
    if (creator.flags & CGLEEntityCreator::FlagNoValidPosition) {
        // Hook: UnregisterFromRegions.
        m_validPosition = false;
    }
    m_health = creator.health;
    SetName(creator.name.c_str());
    m_scriptCommandLine = creator.scriptCommandLine;
    // Hook: the display's proxy-init callback.
}

void CGLEEntity::FillCreator(CGLEEntityCreator& creator) const {
    creator.type = m_type;
    creator.position = m_position;
    creator.orientation = m_orientation;
    creator.scale = m_scale;
    creator.playerId = m_player;
    creator.name = m_name;
    creator.scriptCommandLine = m_scriptCommandLine;
}

void CGLEEntity::CreateBehaviors() {
    // Hook: "NeedsPlayer" and "ForceNoPlayer" of the type props adjust the player here.
    if (!m_destroyed) {
        AddToPlayerEntities();
        // Hook: filing in the region lists.
    }
    // Hook: with the type props, "DoNotExecute", exploration, maximum health,
    // snapping, blocking, the behaviour slots and the behaviours are set up,
    // then the entity-created callback runs.
}

void CGLEEntity::Announce() {
    // Hook: the script command line runs in the logic's script state, then
    // 0x20016 goes to the trigger system.
}

void CGLEEntity::Tick() {
    if (CanProcessQueuedEvents())
        DeliverQueuedEvents();
    // Hook: while registered, the state handlers and the task list run here.
}

void CGLEEntity::DeliverQueuedEvents() {
    bool chain = true;
    while (chain && !m_queuedEvents.empty()) {
        CQueuedEvent entry = std::move(m_queuedEvents.front());
        m_queuedEvents.pop_front();
        chain = entry.chain;
        DispatchEvent(*entry.event);
    }
}

void CGLEEntity::DispatchEvent(QN::CEvent& event) {
    if (!IsRegistered() || m_suspended)
        return;
    m_eventHandlers.Dispatch(event);
}

void CGLEEntity::AddTaskHandler(int taskId, ITaskHandler* handler) {
    m_taskHandlers.Add(taskId, handler);
}

void CGLEEntity::AddEventHandler(uint32_t eventId, IEventHandler* handler) {
    m_eventHandlers.Add(eventId, handler);
}

void CGLEEntity::AddStateHandler(int taskState, IGLEStateHandler* handler) {
    m_stateHandlers.Add(taskState, handler);
}

void CGLEEntity::SetTaskState(int state) {
    ++m_stateChangeCounter;
    m_taskState = state;
}

bool CGLEEntity::CanProcessQueuedEvents() const {
    return m_taskState == 0 || (m_taskState >= 2 && m_taskState <= 6);
}

void CGLEEntity::QueueEvent(QN::CEvent* event, bool chain) {
    if (!event)
        return;
    std::unique_ptr<QN::CEvent> owned(event);
    // A destroyed entity delivers nothing; the event is freed at once.
    if (m_destroyed)
        return;
    m_queuedEvents.push_back({std::move(owned), chain});
}

void CGLEEntity::Suspend() {
    if (m_suspended)
        return;
    QN::CEvent suspending(EventId::Suspending);
    DispatchEvent(suspending);
    m_suspended = true;
    m_suspensionTurn = CurrentTurn();
}

void CGLEEntity::Resume() {
    if (!m_suspended)
        return;
    m_suspended = false;
    const uint32_t turns = CurrentTurn() - m_suspensionTurn;
    m_taskListStart += turns;
    CEventValueInt resumed(EventId::Resumed, static_cast<int>(turns));
    DispatchEvent(resumed);
}

void CGLEEntity::SetName(const char* name) {
    CGLEEntityManager* store = GetEntityManager();
    if (!m_name.empty() && store)
        store->RemoveScriptName(m_name, m_id);
    m_name = name ? name : "";
    if (!m_name.empty() && store && IsRegistered())
        store->SetScriptName(m_name, m_id);
}

void CGLEEntity::SetHealth(int32_t health) {
    const int32_t old = m_health;
    m_health = health;
    OnHealthChanged(old);
}

void CGLEEntity::AddToPlayerEntities() {
    if (m_inPlayerEntities || m_player == 0)
        return;
    if (CEntityVectorMap* entities = PlayerEntities(m_player)) {
        entities->Add(this);
        m_inPlayerEntities = true;
    }
}

void CGLEEntity::RemoveFromPlayerEntities() {
    if (!m_inPlayerEntities)
        return;
    if (CEntityVectorMap* entities = PlayerEntities(m_player))
        entities->Remove(this);
    m_inPlayerEntities = false;
}

}  // namespace EGL

// The registrar takes the entity's field table once the class has one.
QN_REGISTER_CLASS(EGL::CGLEEntity);
