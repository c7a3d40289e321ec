#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/HandlerTables.h"
#include "logic/interfaces/C2DVector.h"
#include "logic/interfaces/EntityDisplay.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace QN {
class CEvent;
}

namespace EGL {

class CGLEBehavior;
class CGLEEntityCreator;
class CGLEGameLogic;
class CGLEEntityProps;
class CGLETaskArgs;
class CGLETaskList;
class CMovementBehavior;
class CMovingEntity;
class ISlot;

// The base of every thing that stands in the world. An entity registers itself
// in the world's entity store while it is constructed (that gives its id),
// keeps its behaviours (owned), its three handler tables (event, task, state)
// and a queue of deferred events, runs its task list each turn (Tick), and is
// destroyed in steps: Destroy unregisters it (its id stops resolving at once),
// Kill also queues it for deletion at the end of the turn. Health is in points,
// positions in world units, angles in radians, turns in 100 ms.
// The landscape (blocking, water, sectors) is reached through
// IEntityLandscape; the region lists join at RegisterInRegions and
// UnregisterFromRegions, the trigger system through the world.
class CGLEEntity : public QN::IObject, public IEntityDisplay {
public:
    static constexpr uint32_t ClassId = 0x3F2913E0;

    // Entity states set by the game.
    static constexpr uint32_t StateDefault = 0x10000;
    static constexpr uint32_t StateMoving = 0x10001;
    static constexpr uint32_t StateDying = 0x10003;
    static constexpr uint32_t StateDead = 0x10004;
    // The task state in which a pending task list is started.
    static constexpr int PendingTaskListState = 7;

    CGLEEntity();
    ~CGLEEntity() override;
    CGLEEntity(const CGLEEntity&) = delete;
    CGLEEntity& operator=(const CGLEEntity&) = delete;

    uint32_t GetClassIdentifier() const override { return ClassId; }

    // Unregisters the entity once; keepLinks leaves blocking and attachments.
    virtual void Destroy(bool keepLinks);
    // Task state 0, Destroy, then deletion by the world at the end of the turn.
    virtual void Kill(bool keepLinks);
    virtual void InitFromCreator(const CGLEEntityCreator& creator);
    // Writes type, position, orientation, scale, player and both names.
    virtual void FillCreator(CGLEEntityCreator& creator) const;
    // Applies the type's player rules, files the entity, sets health, blocking
    // and flags from the type and makes the type's behaviours.
    virtual void CreateBehaviors();
    // After loading: the behaviours read with the entity are attached again.
    virtual void AttachBehaviors();
    // Runs the script command line and tells the trigger system (0x20016).
    virtual void Announce();
    virtual void SetPosition(const C2DVector& position);
    virtual void SetOrientation(float angle);
    // The landscape's sector at the position.
    virtual int32_t GetSector();
    virtual bool IsInSector(int32_t sector);
    // Delivers the oldest deferred event (and those chained to it), then runs
    // the task states.
    virtual void Tick();
    // 0 (go on), 1 (destroyed, or the task changed the task state) or 2 (it
    // changed the task list).
    virtual int ExecuteTask(CGLETaskArgs& task);
    // Calls the handlers of the event's id; dropped while the entity is not
    // registered or is suspended.
    virtual void DispatchEvent(QN::CEvent& event);
    const CEventHandlerTable& GetEventHandlers() const { return m_eventHandlers; }
    // Takes the behaviour and calls its AddHandlers; refused (and freed) when
    // one of the same class is there.
    virtual void AddBehavior(CGLEBehavior* behavior);
    // Stores the slot under the index; ignored out of the type's slot range.
    virtual void SetBehaviorSlot(ISlot* slot, uint32_t index);
    // The tables own what is added; a task handler replaces an earlier one of its id.
    virtual void AddTaskHandler(int taskId, ITaskHandler* handler);
    virtual void AddEventHandler(uint32_t eventId, IEventHandler* handler);
    virtual void AddStateHandler(int taskState, IGLEStateHandler* handler);
    // The type's "ApproachPos" (relative to the entity, not turned).
    virtual C2DVector GetApproachPos() const;
    virtual float GetApproachR() const;
    virtual void SetTaskState(int state);
    virtual bool IsComplete() const { return true; }
    // Told by a building that is about to be handed to another player.
    virtual void OnAttachedBuildingChangesPlayer() {}
    // Called by the world before the entity is replaced for another player.
    virtual void OnBeforePlayerChange() {}
    // The exploration range in cells; 0 or less explores nothing.
    virtual float GetExplorationValue() const { return m_exploration; }
    virtual float GetUserSelectableValue() const { return m_userSelectable ? 1.0f : 0.0f; }
    virtual float GetUserControlableValue() const { return m_userControllable ? 1.0f : 0.0f; }
    virtual void ReapplyBlocking() { UpdateBlocking(); }
    // Unless blocking is off, applies the type's blocking at the position.
    virtual void UpdateBlocking();
    // True in task states 0 and 2 to 6.
    virtual bool CanProcessQueuedEvents() const;
    // Called after a task list (re)starts.
    virtual void OnTaskListStarted() {}
    // Takes over the state of an entity this one replaces.
    virtual void CopyStateFrom(CGLEEntity& other);
    virtual void OnHealthChanged(int32_t /*oldHealth*/) {}
    // The entity as a moving entity; null for other classes. Answers as
    // dynamic_cast does, without comparing type names on every call.
    virtual CMovingEntity* AsMovingEntity() { return nullptr; }
    virtual const CMovingEntity* AsMovingEntity() const { return nullptr; }

    // IEntityDisplay
    ISlot* GetBehaviorSlot(uint32_t index) const override;
    void GetDisplayIdentity(CEntityDisplayIdentity& out) const override;
    void GetEntityInfo(CEntityInfo& out) const override;
    void GetPlacement(CEntityPlacement& out) const override;

    // Task lists (the list ids are those of the world's task-list manager).
    // Starts a list now; nothing for null, or with onlyWhenAlive while dying or dead.
    void SetTaskList(CGLETaskList* list, bool onlyWhenAlive);
    void SetTaskListByID(uint32_t listId, bool onlyWhenAlive);
    // Starts the list at the next state-handler run (task state 7).
    void SetPendingTaskList(uint32_t listId, bool onlyWhenAlive);
    void StartTaskList();
    // Executes tasks from the current one until one changes the state or the list.
    void ContinueTaskList();
    // The current task, the index clamped to the list; null without tasks.
    CGLETaskArgs* GetCurrentTask();
    // Moves the index to the next task of the id, or to the list's end.
    void SkipToTask(uint32_t taskId);
    void RunStateHandlers();
    // The list of the current id; null when none or unknown.
    CGLETaskList* GetCurrentTaskList() const;

    // Takes an allocated event, delivered at a later tick and then freed. A
    // chained event goes out in the same tick as the one before it.
    void QueueEvent(QN::CEvent* event, bool chain);
    // Sends 0x20015 and stops ticks and events until Resume.
    void Suspend();
    // Moves the task-list start by the turns suspended and sends them in 0x20014.
    void Resume();
    // Replaces the script name; a non-empty name maps to this entity's id.
    void SetName(const char* name);
    void SetHealth(int32_t health);
    // True when the health went from above 0 to 0 (0x2000A sent); false when
    // invulnerable or already at 0.
    bool Hurt(int32_t amount);
    // Up to the type's maximum; true when the maximum is reached.
    bool Heal(int32_t amount);
    // The type's "MaxHealth"; 0 without props.
    int32_t GetMaxHealth() const;
    // The type's "AccessCategory" (0-6).
    int32_t GetAccessCategory() const;
    bool IsInCategory(uint32_t category) const;
    void SetEntityState(uint32_t state) { m_entityState = state; }
    // Copies the task-list start, list, index, task state and entity state.
    void CopyTaskState(const CGLEEntity& other);
    // 0 for i outside 0..3.
    uint32_t GetScriptingValue(int i) const;
    void SetScriptingValue(int i, uint32_t value);
    void RemoveBlocking();
    // Moves the entity off a blocked cell within its cell; false when stuck
    // (then killed when killWhenStuck and not in water).
    bool PushAwayFromBlockedCells(bool killWhenStuck);
    // The cell under the entity is under water and blocked for walking.
    bool IsInWater() const;
    // Posts feedback 0x23003 {player, id, a, b} through the global event poster.
    void PostFeedbackEventSimple(uint32_t a, uint32_t b);
    void RegisterInRegions();
    void UnregisterFromRegions();
    // After loading: joins its player's entity vectors (once; nothing without a player).
    void RelinkPlayerEntities() { AddToPlayerEntities(); }
    // The type's logic props; null without them.
    const CGLEEntityProps* GetTypeProps() const;

    uint32_t GetID() const { return m_id; }
    bool IsRegistered() const { return (m_flags & RegisteredFlag) != 0; }
    bool IsDestroyed() const { return m_destroyed; }
    bool IsSuspended() const { return m_suspended; }
    uint32_t GetType() const { return m_type; }
    int32_t GetPlayer() const { return m_player; }
    uint32_t GetModel() const { return m_model; }
    void SetModel(uint32_t model) { m_model = model; }
    const C2DVector& GetPosition() const { return m_position; }
    float GetOrientation() const { return m_orientation; }
    float GetScale() const { return m_scale; }
    void SetScale(float scale) { m_scale = scale; }
    // False while the entity is not filed in the region lists.
    bool HasValidPosition() const { return m_validPosition; }
    // True while the entity stands in a list of the region lists (set by them).
    bool IsFiledInRegions() const { return m_filedInRegions; }
    void SetFiledInRegions(bool filed) { m_filedInRegions = filed; }
    bool IsOnWater() const { return m_onWater; }
    bool IsVisible() const { return m_visible; }
    int32_t GetHealth() const { return m_health; }
    bool IsInvulnerable() const { return m_invulnerable; }
    void SetInvulnerable(bool invulnerable) { m_invulnerable = invulnerable; }
    // The flags and the exploration range scripts set.
    bool IsStandardBehaviorActive() const { return m_standardBehaviorActive; }
    void SetStandardBehaviorActive(bool active) { m_standardBehaviorActive = active; }
    void SetUserSelectable(bool selectable) { m_userSelectable = selectable; }
    void SetUserControllable(bool controllable) { m_userControllable = controllable; }
    void SetExplorationRange(float range) { m_exploration = range; }
    int GetTaskState() const { return m_taskState; }
    const CStateHandlerTable& GetStateHandlers() const { return m_stateHandlers; }
    // The call of the task state's handler as the entity keeps it (thunk null:
    // none); null when none is kept for the current task state.
    const CStateHandlerTable::CCall* GetKeptStateCall() const {
        return m_stateCall.Holds(m_taskState) ? &m_stateCall.call : nullptr;
    }
    uint32_t GetEntityState() const { return m_entityState; }
    uint32_t GetTaskListID() const { return m_taskList; }
    uint32_t GetTaskIndex() const { return m_taskIndex; }
    int32_t GetTaskListDepth() const { return m_taskListDepth; }
    uint32_t GetTaskListStart() const { return m_taskListStart; }
    uint32_t GetStateChangeCounter() const { return m_stateChangeCounter; }
    uint32_t GetTaskListChangeCounter() const { return m_taskListChangeCounter; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetScriptCommandLine() const { return m_scriptCommandLine; }
    void* GetDisplayProxy() const { return m_displayProxy; }
    // The world the entity was made or loaded in; null when there was none.
    CGLEGameLogic* GetWorld() const { return m_world; }
    size_t GetBehaviorCount() const { return m_behaviors.size(); }
    // The behaviour at the index; null past the end or for a foreign object.
    CGLEBehavior* GetBehavior(size_t index) const;
    // The behaviour objects as stored, unchecked: for fetching them ahead of a tick.
    const std::vector<QN::IObject*>& GetBehaviorObjects() const { return m_behaviors; }
    // After reading a saved entity: deletes what its "Behaviours" hold that is
    // no behaviour (a saved game names each object's class) and answers how
    // many there were; a load that finds any is refused.
    size_t RemoveForeignBehaviors();
    // True when the entity has left the place where its movement started this
    // turn: the answer of its movement behaviour to 0x20009 without the event
    // (false while unregistered or suspended, or without such a behaviour).
    bool HasLeftStartPosition() const;
    // Set by the movement behaviour whose handler answers 0x20009 (the last
    // one added answers, as with the event), with its turn-start position.
    void SetMovementBehavior(const CMovementBehavior* behavior, const C2DVector& turnStart) {
        m_movementBehavior = behavior;
        m_turnStart = turnStart;
    }
    // Keeps a copy of the answering behaviour's turn-start position; others are ignored.
    void SetTurnStart(const CMovementBehavior* behavior, const C2DVector& turnStart) {
        if (behavior == m_movementBehavior)
            m_turnStart = turnStart;
    }

    // The entity's attachments (links to and from other entities and effects).
    CGLEAttachableBase& GetAttachable() { return m_attachable; }

    // The saved fields, the attachments first.
    static const QN::CFieldInfo* GetFieldTable();

protected:
    static constexpr uint32_t RegisteredFlag = 0x80000000;

    // Takes an id from the entity store when there is one.
    void Register();
    void Unregister(bool keepLinks);
    void DeliverQueuedEvents();
    void AddToPlayerEntities();
    void RemoveFromPlayerEntities();

    CTaskHandlerTable& TaskHandlers() { return m_taskHandlers; }
    CStateHandlerTable& StateHandlers() { return m_stateHandlers; }

    uint32_t m_id = 0;
    uint32_t m_flags = 0;
    uint32_t m_type = 0;
    uint32_t m_model = 0;
    int32_t m_player = 0;
    int32_t m_taskListDepth = 0;
    C2DVector m_position;
    // The movement behaviour's turn-start position, kept beside the position
    // so that HasLeftStartPosition reads no behaviour.
    C2DVector m_turnStart;
    float m_orientation = 0.0f;
    float m_scale = 0.0f;
    void* m_displayProxy = nullptr;
    CGLEGameLogic* m_world = nullptr;  // not owned; set on construction, not saved
    const CMovementBehavior* m_movementBehavior = nullptr;  // owned in m_behaviors
    bool m_suspended = false;
    bool m_standardBehaviorActive = true;
    bool m_destroyed = false;
    bool m_validPosition = true;
    bool m_filedInRegions = false;
    bool m_onWater = false;
    bool m_userSelectable = true;
    bool m_userControllable = true;
    bool m_visible = true;
    bool m_onlyWhenAlive = false;
    uint32_t m_pendingTaskList = 0;
    // Owned; objects as read from saves, so each is checked (GetBehavior).
    std::vector<QN::IObject*> m_behaviors;
    int m_taskState = 0;
    // Kept by RunStateHandlers beside the state it is checked against.
    CKeptStateCall m_stateCall;
    uint32_t m_entityState = StateDefault;
    uint32_t m_taskList = 0;
    uint32_t m_taskIndex = 0;
    std::vector<ISlot*> m_behaviorSlots;  // not owned: the behaviours own their slots
    int32_t m_health = 0;
    std::string m_name;
    std::string m_scriptCommandLine;
    float m_exploration = 0.0f;
    uint32_t m_taskListStart = 0;
    bool m_blockingOff = false;
    bool m_invulnerable = false;
    uint32_t m_suspensionTurn = 0;
    std::vector<uint32_t> m_scriptingValues;  // at most 4; missing ones are 0
    uint32_t m_stateChangeCounter = 0;
    uint32_t m_taskListChangeCounter = 0;
    uint32_t m_numberOfAuras = 0;
    bool m_inPlayerEntities = false;

private:
    friend struct CEntityFields;

    struct CQueuedEvent {
        std::unique_ptr<QN::CEvent> event;
        bool chain;
    };

    // The entity's own task and state handlers.
    int OnResetTaskListTimer(CGLETaskArgs* task);
    int OnSetModel(CGLETaskArgs* task);
    int OnPlaySound(CGLETaskArgs* task);
    int OnStopSound(CGLETaskArgs* task);
    int OnPendingTaskListState(int thousandths);
    void PostSound(uint32_t eventId, CGLETaskArgs* task);
    // Makes the behaviour-slot array for the type's slot count, all null.
    void MakeBehaviorSlots();
    void DeleteBehaviors();
    // Logs once per list that a full pass of it changed nothing.
    void ReportIdleList(uint32_t listId);

    // The entity and its behaviours, as the three tables' calls name them.
    CHandlerOwners m_handlerOwners;
    CStateHandlerTable m_stateHandlers{&m_handlerOwners, &m_stateCall};
    CTaskHandlerTable m_taskHandlers{&m_handlerOwners};
    CEventHandlerTable m_eventHandlers{&m_handlerOwners};
    std::deque<CQueuedEvent> m_queuedEvents;
    CEntityAttachable m_attachable{*this};
    uint32_t m_reportedIdleList = 0;
    bool m_deletionQueued = false;
};

}  // namespace EGL
