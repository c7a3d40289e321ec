#pragma once

#include "core/Object.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/C2DVector.h"
#include "logic/engine/HandlerTables.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace QN {
class CEvent;
}

namespace EGL {

class CGLEEntityCreator;

// The base of every thing that stands in the world. An entity registers itself
// in the world's entity store while it is constructed (that gives its id),
// keeps its three handler tables (event, task, state) and a queue of deferred
// events, and is destroyed in steps: Destroy unregisters it (its id stops
// resolving at once), Kill also queues it for deletion at the end of the turn.
// Steps that need the type props, behaviours, region lists, blocking, display
// callbacks or the trigger system are marked as hooks below.
class CGLEEntity : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x3F2913E0;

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
    virtual void CreateBehaviors();
    virtual void Announce();
    // Delivers the oldest deferred event (and those chained to it), then runs
    // the task states.
    virtual void Tick();
    // Calls the handlers of the event's id; dropped while the entity is not
    // registered or is suspended.
    virtual void DispatchEvent(QN::CEvent& event);
    // The tables own what is added; a task handler replaces an earlier one of its id.
    virtual void AddTaskHandler(int taskId, ITaskHandler* handler);
    virtual void AddEventHandler(uint32_t eventId, IEventHandler* handler);
    virtual void AddStateHandler(int taskState, IGLEStateHandler* handler);
    virtual void SetTaskState(int state);
    // True in task states 0 and 2 to 6.
    virtual bool CanProcessQueuedEvents() const;
    // Called by the world before the entity is replaced for another player.
    virtual void OnBeforePlayerChange() {}
    virtual void OnHealthChanged(int32_t /*oldHealth*/) {}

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

    uint32_t GetID() const { return m_id; }
    bool IsRegistered() const { return (m_flags & RegisteredFlag) != 0; }
    bool IsDestroyed() const { return m_destroyed; }
    bool IsSuspended() const { return m_suspended; }
    uint32_t GetType() const { return m_type; }
    int32_t GetPlayer() const { return m_player; }
    const C2DVector& GetPosition() const { return m_position; }
    float GetOrientation() const { return m_orientation; }
    // False while the entity is not filed in the region lists.
    bool HasValidPosition() const { return m_validPosition; }
    int32_t GetHealth() const { return m_health; }
    int GetTaskState() const { return m_taskState; }
    uint32_t GetTaskListStart() const { return m_taskListStart; }
    const std::string& GetName() const { return m_name; }
    // The entity's attachments (links to and from other entities and effects).
    CGLEAttachableBase& GetAttachable() { return m_attachable; }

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
    int32_t m_player = 0;
    C2DVector m_position;
    float m_orientation = 0.0f;
    float m_scale = 0.0f;
    bool m_destroyed = false;
    bool m_validPosition = true;
    bool m_inPlayerEntities = false;
    int m_taskState = 0;
    uint32_t m_stateChangeCounter = 0;
    uint32_t m_taskListStart = 0;
    int32_t m_health = 0;
    std::string m_name;
    std::string m_scriptCommandLine;
    bool m_suspended = false;
    uint32_t m_suspensionTurn = 0;

private:
    struct CQueuedEvent {
        std::unique_ptr<QN::CEvent> event;
        bool chain;
    };

    CStateHandlerTable m_stateHandlers;
    CTaskHandlerTable m_taskHandlers;
    CEventHandlerTable m_eventHandlers;
    std::deque<CQueuedEvent> m_queuedEvents;
    CEntityAttachable m_attachable{*this};
};

}  // namespace EGL
