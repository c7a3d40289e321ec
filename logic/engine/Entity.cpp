/*
 * Implements the life of a game entity, from its place in the store to its deferred deletion. The
 * constructor registers it and adds its own handlers, InitFromCreator fills in its data,
 * CreateBehaviors files it in the lists and makes its behaviours, and Announce tells scripts and
 * triggers. AttachBehaviors is the counterpart for behaviours that came from a saved game.
 * Position, orientation, blocking and region lists must change together, so moves go through
 * SetPosition. Destroy takes the entity out of the world, while the memory stays until the object
 * is deleted.
 */
#include "logic/engine/Entity.h"

#include "core/ClassFactory.h"
#include "core/Log.h"
#include "core/PlatformUtils.h"
#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/engine/EntityCallbacks.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityLandscape.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/engine/EntityVectorMap.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/MovementBehavior.h"
#include "logic/engine/Players.h"
#include "logic/engine/RegionLists.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/EngineFeedbackIds.h"
#include "script/ScriptRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace EGL {

namespace {

// Announce sets this script global to the entity's id while the entity's command line runs, and
// back to 0 afterwards.
constexpr const char* CurrentEntityIdGlobal = "__LOGIC_CREATE_CURRENT_ENTITY_ID";
constexpr size_t ScriptingValueCount = 4;

uint32_t CurrentTurn() {
    const CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    return world ? world->GetCurrentTurn() : 0;
}

CEntityVectorMap* PlayerEntities(int player) {
    CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    return world && world->GetPlayers() ? world->GetPlayers()->GetEntityVectorMap(player) : nullptr;
}

// The props when they block cells (an area or blocked points); null otherwise.
// Units block none, and every step and turn of theirs asks twice.
const CGLEEntityProps* BlockingProps(const CGLEEntityProps* props) {
    return props && (props->numBlockedPoints > 0 || !props->blockingArea.empty()) ? props : nullptr;
}

// Puts or takes off the blocking of BlockingProps' answer; nothing for null.
void SetBlocking(const CGLEEntityProps* blocking, const C2DVector& position, float orientation, bool on) {
    if (blocking)
        GetEntityLandscape().SetTypeBlocking(*blocking, position, orientation, on);
}

// The event lives on the stack for the length of the post. Without a world or a trigger system
// nothing is sent.
void PostToTriggers(uint32_t eventId, uint32_t entityId) {
    CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    if (!world || !world->GetTriggerSystem())
        return;
    CEvent1Entity event(eventId, entityId);
    world->GetTriggerSystem()->PostEvent(event);
}

}  // namespace

// One set of hooks is shared by all entities and made on first use. A hook may be unset, so each
// is tested before it is called.
CGLEEntityCallbacks& GetEntityCallbacks() {
    static CGLEEntityCallbacks callbacks;
    return callbacks;
}

CGLEEntity::CGLEEntity() : m_world(CGLEGameLogic::GetCurrent()) {
    // Registered first, so that the proxy hook and the handlers below meet an entity that already
    // has its id. Type and position are not filled in yet at this point.
    Register();
    if (GetEntityCallbacks().createProxy)
        m_displayProxy = GetEntityCallbacks().createProxy(this);
    AddTaskHandler(12, new TTaskHandler<12, CGLETaskArgs, CGLEEntity>(this, &CGLEEntity::OnResetTaskListTimer));
    AddTaskHandler(14, new TTaskHandler<14, CGLETaskArgs, CGLEEntity>(this, &CGLEEntity::OnSetModel));
    AddTaskHandler(9, new TTaskHandler<9, CGLETaskArgs, CGLEEntity>(this, &CGLEEntity::OnPlaySound));
    AddTaskHandler(11, new TTaskHandler<11, CGLETaskArgs, CGLEEntity>(this, &CGLEEntity::OnStopSound));
    AddStateHandler(PendingTaskListState,
                    new TStateHandler<CGLEEntity>(this, &CGLEEntity::OnPendingTaskListState));
}

// The proxy is deleted and cleared first, so the Destroy below skips the entityDestroyed hook for
// it. After a Kill, Destroy has already run and returns at once; the behaviours are deleted only
// here.
CGLEEntity::~CGLEEntity() {
    if (GetEntityCallbacks().deleteProxy && m_displayProxy)
        GetEntityCallbacks().deleteProxy(m_displayProxy);
    m_displayProxy = nullptr;
    Destroy(false);
    DeleteBehaviors();
}

void CGLEEntity::DeleteBehaviors() {
    // The list is emptied before the first delete, so a behaviour's destructor that looks at the
    // entity finds no half-deleted neighbours.
    std::vector<QN::IObject*> behaviors;
    behaviors.swap(m_behaviors);
    m_movementBehavior = nullptr;
    for (QN::IObject* behavior : behaviors)
        delete behavior;
    m_behaviorSlots.clear();
}

void CGLEEntity::Register() {
    CGLEEntityManager* store = GetEntityManager();
    if (!store)
        return;
    m_id = store->Add(this);
    // An id of 0 means the store did not take the entity. It then stays without the flag, gets no
    // behaviours and receives no events.
    if (m_id != 0)
        m_flags |= RegisteredFlag;
}

void CGLEEntity::Unregister(bool keepLinks) {
    if (IsRegistered()) {
        if (!keepLinks)
            RemoveBlocking();
        // Posted while the entity is still in the store, so a trigger can look it up by id. With
        // keepLinks its blocking stays on the map.
        PostToTriggers(EventId::EntityDestroyed, m_id);
        if (CGLEEntityManager* store = GetEntityManager())
            store->Remove(m_id);
    }
    m_flags &= ~RegisteredFlag;
}

// Takes the entity out of the world once. Behaviours are told first, while the entity is still
// registered and its handlers still work; after that come the lists, the attachments, the queue
// and the handlers, and the store last.
void CGLEEntity::Destroy(bool keepLinks) {
    if (m_destroyed)
        return;
    // Set before anything is called, so that a behaviour or hook that leads back here returns at
    // once.
    m_destroyed = true;
    for (size_t i = 0; i < m_behaviors.size(); ++i) {
        if (CGLEBehavior* behavior = GetBehavior(i))
            behavior->OnEntityDestroyed(keepLinks);
    }
    if (GetEntityCallbacks().entityDestroyed && m_displayProxy)
        GetEntityCallbacks().entityDestroyed(m_displayProxy);
    UnregisterFromRegions();
    RemoveFromPlayerEntities();
    if (!keepLinks)
        m_attachable.DetachAll();
    m_queuedEvents.clear();
    m_taskHandlers.SetEnabled(false);
    m_eventHandlers.SetEnabled(false);
    Unregister(keepLinks);
    // m_id keeps its value after Unregister, so the script name can still be removed for the right
    // entity.
    if (!m_name.empty()) {
        if (CGLEEntityManager* store = GetEntityManager())
            store->RemoveScriptName(m_name, m_id);
    }
}

// Takes effect at once but leaves the deletion to the world, since the caller may be a method of
// this very entity or of one of its behaviours.
void CGLEEntity::Kill(bool keepLinks) {
    SetTaskState(0);
    Destroy(keepLinks);
    // A second kill must not queue the entity for a second deletion.
    if (m_deletionQueued)
        return;
    if (CGLEGameLogic* world = GetWorld()) {
        world->DeleteLater(this);
        m_deletionQueued = true;
    }
}

// Expects a registered entity, as SetName puts the name into the store only then. The proxy hook
// comes last and sees all fields filled in.
void CGLEEntity::InitFromCreator(const CGLEEntityCreator& creator) {
    m_type = creator.type;
    m_position = creator.position;
    m_orientation = creator.orientation;
    m_scale = creator.scale;
    m_player = creator.playerId;
    // The entity is not filed yet; the call serves to clear m_validPosition, which later keeps
    // CreateBehaviors from filing it.
    if (creator.flags & CGLEEntityCreator::FlagNoValidPosition)
        UnregisterFromRegions();
    m_health = creator.health;
    SetName(creator.name.c_str());
    m_scriptCommandLine = creator.scriptCommandLine;
    if (GetEntityCallbacks().initProxy)
        GetEntityCallbacks().initProxy(m_displayProxy, creator);
}

// Health and flags are not written, so the creator keeps whatever it held for them.
void CGLEEntity::FillCreator(CGLEEntityCreator& creator) const {
    creator.type = m_type;
    creator.position = m_position;
    creator.orientation = m_orientation;
    creator.scale = m_scale;
    creator.playerId = m_player;
    creator.name = m_name;
    creator.scriptCommandLine = m_scriptCommandLine;
}

const CGLEEntityProps* CGLEEntity::GetTypeProps() const {
    return GetEntityTypeProps(m_type);
}

// Completes an entity after InitFromCreator: it settles the player, files the entity, snaps and
// blocks its cells, then makes the behaviours its type names. An entity without a place in the
// store stops after the filing.
void CGLEEntity::CreateBehaviors() {
    const CGLEEntityProps* props = GetTypeProps();
    // The player is settled before the entity goes into that player's list. A type with both
    // settings ends up with player 0, as the second test overrides the first.
    if (props && props->needsPlayer && m_player == 0)
        m_player = 1;
    if (props && props->forceNoPlayer)
        m_player = 0;
    if (!m_destroyed) {
        AddToPlayerEntities();
        // An entity made without a valid position stays out of the region lists.
        if (m_validPosition)
            RegisterInRegions();
    }
    if (!IsRegistered())
        return;
    if (props && props->doNotExecute) {
        if (CGLEEntityManager* store = GetEntityManager())
            store->SetNoTick(m_id);
    }
    m_exploration = props ? static_cast<float>(props->exploration) : 0.0f;
    // A health of -1 from the creator stands for the type's maximum.
    if (m_health == -1)
        m_health = GetMaxHealth();
    // Snapping has to come before UpdateBlocking, so that the cells are blocked where the entity
    // finally stands.
    if (props && props->numBlockedPoints > 0) {
        const C2DVector filedAt = m_position;
        m_position = GetEntityLandscape().SnapAndClamp(props->numBlockedPoints, m_position, props->snapTolerance);
        // Filed before the snap: the region and cell lists follow it (the
        // snapped position is on the grid, so it stays on the regions).
        if (CRegionArray* regions = m_filedInRegions ? GetRegionArray() : nullptr)
            regions->Move(*this, filedAt, props->accessCategory);
    }
    UpdateBlocking();
    m_onWater = props && props->canFloat;
    // SetBehaviorSlot ignores an index past the end, so the slots must exist before a behaviour
    // can claim one.
    MakeBehaviorSlots();
    m_visible = props && props->visible;
    if (props) {
        const auto& behaviorProps = props->GetBehaviorProps();
        for (size_t i = 0; i < behaviorProps.size(); ++i) {
            const CGLEBehaviorProps& bp = *behaviorProps[i];
            if (bp.behaviorClass == 0)
                continue;
            CGLEBehavior* behavior = AsBehavior(QN::GetClassFactory()->CreateObject(bp.behaviorClass));
            if (!behavior) {
                QN::Log("Entity type %u: behaviour class 0x%08X cannot be made.\n", static_cast<unsigned>(m_type),
                        static_cast<unsigned>(bp.behaviorClass));
                continue;
            }
            // A negative slotIndex falls back to the place in the list: the third entry gets slot
            // 2.
            behavior->SetSlotIndex(bp.slotIndex >= 0 ? static_cast<uint32_t>(bp.slotIndex) : static_cast<uint32_t>(i));
            // AddBehavior deletes a behaviour whose class is already present. Only a longer list
            // proves that the pointer is still alive, so the props are set in that case alone.
            const size_t before = m_behaviors.size();
            AddBehavior(behavior);
            if (m_behaviors.size() > before)
                behavior->SetProps(&bp);
        }
    }
    if (GetEntityCallbacks().entityCreated)
        GetEntityCallbacks().entityCreated(m_displayProxy);
}

void CGLEEntity::MakeBehaviorSlots() {
    const CGLEEntityProps* props = GetTypeProps();
    // The larger number wins: 3 behaviour props with a slot count of 5 make 5 empty slots.
    const size_t count = props ? std::max<size_t>(props->GetBehaviorProps().size(), props->behaviorSlotCount) : 0;
    m_behaviorSlots.assign(count, nullptr);
}

// Joins behaviours that already exist to the props of the type, by order and class. With prop
// classes A, 0, B and saved behaviours A, B, the entry with 0 is skipped without using up a
// behaviour, so B meets B. A mismatch does use one up, and the walk goes on with the next pair.
void CGLEEntity::AttachBehaviors() {
    MakeBehaviorSlots();
    const CGLEEntityProps* props = GetTypeProps();
    if (props) {
        const auto& behaviorProps = props->GetBehaviorProps();
        // Behaviours were made only for props with a class, in their order.
        size_t next = 0;
        for (size_t i = 0; i < behaviorProps.size(); ++i) {
            if (behaviorProps[i]->behaviorClass == 0)
                continue;
            // A saved game may hold fewer behaviours, or others, than the type names.
            CGLEBehavior* behavior = GetBehavior(next++);
            if (!behavior || behavior->GetClassIdentifier() != behaviorProps[i]->behaviorClass) {
                QN::Log("Entity %u: saved behaviour %u does not match its type; left out.\n",
                        static_cast<unsigned>(m_id), static_cast<unsigned>(i));
                continue;
            }
            behavior->AddHandlers(m_id);
            behavior->SetPropsAfterLoad(behaviorProps[i].get());
        }
    }
    if (GetEntityCallbacks().entityCreated)
        GetEntityCallbacks().entityCreated(m_displayProxy);
}

// Runs the entity's command line, if it has one and there is a script state, and then posts the
// creation event. Triggers therefore see the entity after its script has changed it.
void CGLEEntity::Announce() {
    CGLEGameLogic* world = GetWorld();
    EScr::CLuaState* state = world ? world->GetParams().logicScriptState : nullptr;
    if (!m_scriptCommandLine.empty() && state) {
        char statement[96];
        std::snprintf(statement, sizeof statement, "%s = %d", CurrentEntityIdGlobal, static_cast<int>(m_id));
        EScr::RunString(state, statement, "ScriptCommandLine");
        EScr::RunString(state, m_scriptCommandLine.c_str(), "ScriptCommandLine");
        std::snprintf(statement, sizeof statement, "%s = 0", CurrentEntityIdGlobal);
        EScr::RunString(state, statement, "ScriptCommandLine");
        // Scripts may change the floating-point mode; the logic's is set again.
        QN::SetFloatingPointMode();
    }
    PostToTriggers(EventId::EntityCreated, m_id);
}

void CGLEEntity::SetPosition(const C2DVector& position) {
    // Every step of a unit comes here: the type's props are looked up once
    // for the blocking taken off and for the region lists.
    const CGLEEntityProps* props = GetTypeProps();
    if (!m_blockingOff) {
        // The old cells are freed with the flag already set, for the same reason as in
        // RemoveBlocking. Clearing it below also puts the blocking back on an entity that had it
        // switched off before the move.
        m_blockingOff = true;
        SetBlocking(BlockingProps(props), m_position, m_orientation, false);
    }
    const C2DVector old = m_position;
    m_position = position;
    m_blockingOff = false;
    UpdateBlocking();
    CRegionArray* regions = m_filedInRegions ? GetRegionArray() : nullptr;
    // The region lists find the entity by its old position, which is why that is kept. A failed
    // move ends in Kill, and the entityMoved hook is not called.
    if (regions && !regions->Move(*this, old, props ? props->accessCategory : 0)) {
        // Off the regions: the entity goes back and dies there.
        RemoveBlocking();
        m_position = old;
        m_blockingOff = false;
        UpdateBlocking();
        Kill(false);
        return;
    }
    if (GetEntityCallbacks().entityMoved)
        GetEntityCallbacks().entityMoved(this, old);
}

void CGLEEntity::SetOrientation(float angle) {
    // The blocked cells depend on the angle, so they must be freed before it changes. As in
    // SetPosition, blocking is on again afterwards even if it was off.
    RemoveBlocking();
    m_orientation = angle;
    m_blockingOff = false;
    UpdateBlocking();
}

int32_t CGLEEntity::GetSector() {
    return GetEntityLandscape().GetSector(m_position);
}

// A type that divides two sectors counts as being in both. Its approach offset is turned with the
// entity and tried on either side: at (500, 500) with offset (100, 0) and angle 0, the points
// (600, 500) and (400, 500) are tested.
bool CGLEEntity::IsInSector(int32_t sector) {
    const CGLEEntityProps* props = GetTypeProps();
    if (!props || !props->dividesTwoSectors)
        return GetSector() == sector;
    const C2DVector offset = GetApproachPos().Rotated(m_orientation);
    const IEntityLandscape& landscape = GetEntityLandscape();
    const C2DVector front{m_position.x + offset.x, m_position.y + offset.y};
    return landscape.GetSector(front) == sector || landscape.GetSector(m_position - offset) == sector;
}

// Keeps no record of blocking that is already on, so a change of position or angle must take the
// old blocking off first.
void CGLEEntity::UpdateBlocking() {
    if (m_blockingOff)
        return;
    SetBlocking(BlockingProps(GetTypeProps()), m_position, m_orientation, true);
}

void CGLEEntity::RemoveBlocking() {
    if (m_blockingOff)
        return;
    // Off first: the removal makes the world re-apply the blocking around, which must skip this entity.
    m_blockingOff = true;
    SetBlocking(BlockingProps(GetTypeProps()), m_position, m_orientation, false);
}

// Tries to free the entity inside its own cell of 100 units, first by x alone and then by x and y,
// each time to a point 5 units beyond the middle. From (1230, 480) it tries (1255, 480) and then
// (1255, 445). It answers true as soon as the place can be walked on.
bool CGLEEntity::PushAwayFromBlockedCells(bool killWhenStuck) {
    const IEntityLandscape& landscape = GetEntityLandscape();
    const float cellX = std::floor(m_position.x * 0.01f) * 100.0f;
    const float cellY = std::floor(m_position.y * 0.01f) * 100.0f;
    const float fx = m_position.x - cellX;
    const float fy = m_position.y - cellY;
    const float nx = fx <= 50.0f ? 55.0f : 45.0f;
    const float ny = fy <= 50.0f ? 55.0f : 45.0f;
    SetPosition({cellX + nx, m_position.y});
    if (!landscape.IsBlockedForWalking(m_position))
        return true;
    SetPosition({cellX + nx, cellY + ny});
    if (!landscape.IsBlockedForWalking(m_position))
        return true;
    // An entity that is stuck under water is left alive even when killing is asked for.
    if (killWhenStuck && !landscape.IsUnderWater(m_position))
        Kill(false);
    return false;
}

bool CGLEEntity::IsInWater() const {
    const IEntityLandscape& landscape = GetEntityLandscape();
    return landscape.IsUnderWater(m_position) && landscape.IsBlockedForWalking(m_position);
}

void CGLEEntity::DispatchEvent(QN::CEvent& event) {
    if (!IsRegistered() || m_suspended)
        return;
    // Done at the first event rather than in the constructor, where handlers are added before the
    // type is known.
    if (!m_eventHandlers.IsShared()) {
        if (const CGLEEntityProps* props = GetTypeProps())
            m_eventHandlers.Share(props->handlerLayouts.events);
    }
    m_eventHandlers.Dispatch(event);
}

bool CGLEEntity::HasLeftStartPosition() const {
    // Asked of every unit a path search passes: no event, as DispatchEvent would answer.
    if (!IsRegistered() || m_suspended || !m_movementBehavior)
        return false;
    return CMovementBehavior::IsOffTurnStart(m_position, m_turnStart);
}

CGLEBehavior* CGLEEntity::GetBehavior(size_t index) const {
    // The list holds plain objects, so an entry that is no behaviour gives null, just as an index
    // past the end does.
    return index < m_behaviors.size() ? AsBehavior(m_behaviors[index]) : nullptr;
}

// Deletes the entries that are not behaviours and answers how many there were. One left in the
// list would use up a turn in AttachBehaviors and shift all later matches.
size_t CGLEEntity::RemoveForeignBehaviors() {
    size_t removed = 0;
    for (auto it = m_behaviors.begin(); it != m_behaviors.end();) {
        if (AsBehavior(*it)) {
            ++it;
            continue;
        }
        delete *it;
        it = m_behaviors.erase(it);
        ++removed;
    }
    return removed;
}

// Takes ownership in every case. An entity has at most one behaviour of a class: a second one is
// deleted here, so the caller must not use the pointer without checking.
void CGLEEntity::AddBehavior(CGLEBehavior* behavior) {
    if (!behavior)
        return;
    for (size_t i = 0; i < m_behaviors.size(); ++i) {
        if (m_behaviors[i] && m_behaviors[i]->GetClassIdentifier() == behavior->GetClassIdentifier()) {
            delete behavior;
            return;
        }
    }
    m_behaviors.push_back(behavior);
    behavior->AddHandlers(m_id);
}

void CGLEEntity::SetBehaviorSlot(ISlot* slot, uint32_t index) {
    if (index < m_behaviorSlots.size())
        m_behaviorSlots[index] = slot;
}

ISlot* CGLEEntity::GetBehaviorSlot(uint32_t index) const {
    return index < m_behaviorSlots.size() ? m_behaviorSlots[index] : nullptr;
}

void CGLEEntity::GetDisplayIdentity(CEntityDisplayIdentity& out) const {
    out = {m_id, m_type, m_model, m_position.x, m_position.y};
}

void CGLEEntity::GetEntityInfo(CEntityInfo& out) const {
    out = {m_type, m_id, m_player, m_model};
}

void CGLEEntity::GetPlacement(CEntityPlacement& out) const {
    out = {m_position.x, m_position.y, m_orientation, m_scale, m_numberOfAuras};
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

C2DVector CGLEEntity::GetApproachPos() const {
    const CGLEEntityProps* props = GetTypeProps();
    return props ? props->approachPos : C2DVector{};
}

float CGLEEntity::GetApproachR() const {
    const CGLEEntityProps* props = GetTypeProps();
    return props ? props->approachR : 0.0f;
}

void CGLEEntity::SetTaskState(int state) {
    // Counts every call, even one that sets the same state again, so a changed counter shows that
    // the state was set in the meantime.
    ++m_stateChangeCounter;
    m_taskState = state;
}

bool CGLEEntity::CanProcessQueuedEvents() const {
    // States 0 and 2 to 6 let queued events through; 1, 7 and above, and negative ones hold them
    // back.
    return m_taskState == 0 || (m_taskState >= 2 && m_taskState <= 6);
}

void CGLEEntity::QueueEvent(QN::CEvent* event, bool chain) {
    if (!event)
        return;
    // Owned from here on, so the event is freed on the early return as well.
    std::unique_ptr<QN::CEvent> owned(event);
    // A destroyed entity delivers nothing; the event is freed at once.
    if (m_destroyed)
        return;
    m_queuedEvents.push_back({std::move(owned), chain});
}

void CGLEEntity::Suspend() {
    if (m_suspended)
        return;
    // Sent before the flag is set, because DispatchEvent drops events for a suspended entity.
    // Resume clears the flag first for the same reason.
    QN::CEvent suspending(EventId::Suspending);
    DispatchEvent(suspending);
    m_suspended = true;
    // HasLeftStartPosition depends on m_suspended, so the region lists are refreshed right after
    // each change of the flag.
    RefreshHasLeftInRegions(*this);
    m_suspensionTurn = CurrentTurn();
}

void CGLEEntity::Resume() {
    if (!m_suspended)
        return;
    m_suspended = false;
    RefreshHasLeftInRegions(*this);
    // The start of the task list moves on by the pause, so its age does not grow. Started at turn
    // 80, suspended at 100 and resumed at 130, it now starts at 110 and is still 20 turns old.
    const uint32_t turns = CurrentTurn() - m_suspensionTurn;
    m_taskListStart += turns;
    CEventValueInt resumed(EventId::Resumed, static_cast<int>(turns));
    DispatchEvent(resumed);
}

void CGLEEntity::SetName(const char* name) {
    CGLEEntityManager* store = GetEntityManager();
    // The old name leaves the store before it is overwritten, as it is the key for the removal. An
    // entity that is not registered keeps the new name only for itself; null counts as empty.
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

bool CGLEEntity::Hurt(int32_t amount) {
    if (m_invulnerable)
        return false;
    // Calculated in 64 bits so that extreme amounts cannot overflow.
    const int64_t left = static_cast<int64_t>(m_health) - amount;
    if (left > 0) {
        SetHealth(static_cast<int32_t>(left));
        return false;
    }
    // Only the blow that brings health down to 0 answers true and sends the event. With health 50,
    // an amount of 80 leaves 0 and answers true; the next blow answers false.
    if (m_health <= 0)
        return false;
    SetHealth(0);
    QN::CEvent reachedZero(EventId::HealthReachedZero);
    DispatchEvent(reachedZero);
    return true;
}

bool CGLEEntity::Heal(int32_t amount) {
    const int32_t maximum = GetMaxHealth();
    const int64_t healed = static_cast<int64_t>(m_health) + amount;
    // Capped at the type's maximum: health 90 plus 30 with a maximum of 100 gives 100 and answers
    // true.
    SetHealth(static_cast<int32_t>(healed < maximum ? healed : maximum));
    return m_health >= maximum;
}

int32_t CGLEEntity::GetMaxHealth() const {
    const CGLEEntityProps* props = GetTypeProps();
    return props ? props->maxHealth : 0;
}

int32_t CGLEEntity::GetAccessCategory() const {
    const CGLEEntityProps* props = GetTypeProps();
    return props ? props->accessCategory : 0;
}

bool CGLEEntity::IsInCategory(uint32_t category) const {
    const CGLEEntityProps* props = GetTypeProps();
    return props && props->IsInCategory(category);
}

// The fields are assigned directly, so the state change counter does not move as it would through
// SetTaskState.
void CGLEEntity::CopyTaskState(const CGLEEntity& other) {
    m_taskListStart = other.m_taskListStart;
    m_taskList = other.m_taskList;
    m_taskIndex = other.m_taskIndex;
    m_taskState = other.m_taskState;
    m_entityState = other.m_entityState;
}

uint32_t CGLEEntity::GetScriptingValue(int i) const {
    // Values are stored only after the first SetScriptingValue; until then each index reads as 0.
    return i >= 0 && static_cast<size_t>(i) < m_scriptingValues.size() ? m_scriptingValues[i] : 0;
}

void CGLEEntity::SetScriptingValue(int i, uint32_t value) {
    // Valid indices are 0 to 3; others are ignored. The first accepted value makes room for all
    // four, with the rest at 0.
    if (i < 0 || static_cast<size_t>(i) >= ScriptingValueCount)
        return;
    if (m_scriptingValues.size() < ScriptingValueCount)
        m_scriptingValues.resize(ScriptingValueCount, 0);
    m_scriptingValues[i] = value;
}

// Takes over the state of another entity, possibly of a different type. The queued events are
// moved, not copied, which leaves the other's queue empty. Task list and task state are not part
// of this; CopyTaskState handles those.
void CGLEEntity::CopyStateFrom(CGLEEntity& other) {
    if (other.m_validPosition)
        RegisterInRegions();
    else
        UnregisterFromRegions();
    m_standardBehaviorActive = other.m_standardBehaviorActive;
    m_onWater = other.m_onWater;
    m_invulnerable = other.m_invulnerable;
    m_userSelectable = other.m_userSelectable;
    m_userControllable = other.m_userControllable;
    m_visible = other.m_visible;
    m_scriptCommandLine = other.m_scriptCommandLine;
    m_exploration = other.m_exploration;
    m_scale = other.m_scale;
    m_onlyWhenAlive = other.m_onlyWhenAlive;
    m_pendingTaskList = other.m_pendingTaskList;
    // Copied together with the suspension turn and without a Suspending event, so a later Resume
    // counts the pause from the other entity's start.
    m_suspended = other.m_suspended;
    RefreshHasLeftInRegions(*this);
    m_suspensionTurn = other.m_suspensionTurn;
    m_scriptingValues = other.m_scriptingValues;
    m_stateChangeCounter = other.m_stateChangeCounter;
    m_taskListChangeCounter = other.m_taskListChangeCounter;
    m_numberOfAuras = other.m_numberOfAuras;
    m_blockingOff = false;
    while (!other.m_queuedEvents.empty()) {
        m_queuedEvents.push_back(std::move(other.m_queuedEvents.front()));
        other.m_queuedEvents.pop_front();
    }
    SetName(other.m_name.c_str());
    // A type without a maximum would divide by 0: the health is kept then.
    const int32_t otherMaximum = other.GetMaxHealth();
    if (otherMaximum != 0) {
        // Health carries over as a share of the maximum: 150 of 200 is 0.75 and becomes 300 for a
        // type with 400. The fraction is cut off.
        const float share = static_cast<float>(other.m_health) / static_cast<float>(otherMaximum);
        SetHealth(static_cast<int32_t>(share * static_cast<float>(GetMaxHealth())));
    }
    // Behaviours come last, when the entity's own fields already hold the copied state.
    for (size_t i = 0; i < m_behaviors.size(); ++i) {
        if (CGLEBehavior* behavior = GetBehavior(i))
            behavior->CopyStateFrom(&other);
    }
}

void CGLEEntity::PostFeedbackEventSimple(uint32_t a, uint32_t b) {
    CFeedbackEventSimple feedback(FeedbackEvents::Simple);
    feedback.playerId = m_player;
    feedback.entityId = m_id;
    feedback.value1 = a;
    feedback.value2 = b;
    CGlobalEventPoster::GetInstance().Post(feedback);
}

void CGLEEntity::RegisterInRegions() {
    // Set even when there is no region array, so the flag speaks of the position and not of being
    // filed.
    m_validPosition = true;
    if (CRegionArray* regions = GetRegionArray())
        regions->Add(*this);
}

// Also clears m_validPosition on an entity that was never filed, which InitFromCreator relies on.
void CGLEEntity::UnregisterFromRegions() {
    if (m_filedInRegions) {
        if (CRegionArray* regions = GetRegionArray())
            regions->Remove(*this);
        m_filedInRegions = false;
    }
    m_validPosition = false;
}

void CGLEEntity::AddToPlayerEntities() {
    // Player 0 has no list here, and the flag keeps an entity from being added twice.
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
    // The list is found through m_player, so the player must not change while the entity is filed;
    // otherwise its pointer would stay in the old player's list.
    if (CEntityVectorMap* entities = PlayerEntities(m_player))
        entities->Remove(this);
    m_inPlayerEntities = false;
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::CGLEEntity);
