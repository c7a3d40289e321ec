#pragma once

#include "core/Event.h"
#include "core/Object.h"
#include "script/ScriptTrigger.h"
#include "script/ScriptTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace EScr {

// Reads a number from the event a trigger handles; 0 when it lacks the data.
using EventGetter = int32_t (*)(QN::CEvent* event);
// Writes a number into the event a trigger handles.
using EventSetter = void (*)(QN::CEvent* event, int32_t value);

// Walks the triggers in ascending id order for the debug view.
class ITriggerDebugDataIterator {
public:
    virtual ~ITriggerDebugDataIterator() = default;
    virtual bool IsValid() const = 0;
    virtual void Next() = 0;
    virtual const char* GetActionFunctionName() const = 0;
    virtual const char* GetConditionFunctionName() const = 0;
    virtual bool IsEnabled() const = 0;
    virtual uint32_t GetUniqueID() const = 0;
    virtual uint32_t GetEventType() const = 0;
};

// The one trigger system of a game: map scripts bind condition and action
// functions to event ids through the table "Trigger"; every posted event runs
// the triggers listening to its id. While a condition or action runs, the
// table "Event" reads the posted event.
class CScriptTriggerSystem : public QN::IObject, public QN::IPostEvent {
public:
    static constexpr uint32_t ClassId = 0x3F9B1F03;
    using CTriggerMap = std::map<uint32_t, std::unique_ptr<CScriptTrigger>>;

    // A system made by the class factory: disabled, without a state.
    CScriptTriggerSystem();
    ~CScriptTriggerSystem() override;

    // Makes the system bound to L and registers the table "Trigger"; null
    // (and no change) when a system exists.
    static CScriptTriggerSystem* CreateInstance(CLuaState* L);
    // Deletes every trigger and the system, and clears the singleton.
    void Destroy();

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // "Trigger" (rows {"UniqueID", "Data"} in id order), "UniqueTriggerID" and
    // "TriggerSystemDisabled". Triggers read wait beside the map until
    // RebindAfterLoad takes them.
    static const QN::CFieldInfo* GetFieldTable();
    void* CastToIdentifier(uint32_t /*interfaceId*/) override { return nullptr; }
    void PostEvent(const QN::CEvent& event) override;

    void RegisterEventGetter(const char* name, EventGetter getter);
    void RegisterEventSetter(const char* name, EventSetter setter);
    // Calls the global function `name` with `event` as the read and the write event.
    void CallScriptFunction(const char* name, QN::CEvent* event);
    // Takes the triggers read from a save into the map (a row that holds no
    // trigger is logged and left out), binds every trigger to the state and
    // attaches the enabled ones with an action, in id order.
    void RebindAfterLoad();
    std::unique_ptr<ITriggerDebugDataIterator> CreateDebugDataIterator() const;

    // The table "Trigger" in script terms.
    uint32_t RequestTrigger(uint32_t eventType, const char* condition, const char* action, bool enabled,
                            std::vector<CTriggerParameter> conditionParameters,
                            std::vector<CTriggerParameter> actionParameters, uint32_t* eventTypeOut);
    void UnrequestTrigger(uint32_t id);
    void EnableTrigger(uint32_t id);
    void DisableTrigger(uint32_t id);
    // 0 enables, a positive value disables, a negative one toggles.
    void DisableTriggerSystem(int32_t state);
    bool IsTriggerEnabled(uint32_t id) const;

    bool IsDisabled() const { return m_disabled; }
    uint32_t GetNextUniqueID() const { return m_nextUniqueId; }
    const CTriggerMap& GetTriggers() const { return m_triggers; }
    // Adds a trigger as read from a save (replacing one of the same id).
    void AddLoadedTrigger(std::unique_ptr<CScriptTrigger> trigger);
    void SetLoadedState(uint32_t nextUniqueId, bool disabled);

    static QN::CEvent* GetReadEvent();
    static QN::CEvent* GetWriteEvent();

    // One saved "Trigger" row.
    struct CTriggerRow {
        uint32_t uniqueId = 0;
        QN::IObject* data = nullptr;
    };

private:
    friend struct CTriggerSystemFields;

    void AdoptLoadedRows();
    bool HasFunction(const std::string& name) const;
    void Attach(CScriptTrigger* trigger);
    CScriptTrigger* Find(uint32_t id) const;
    uint32_t FreeEventType() const;
    uint32_t TakeUniqueId();
    void Run(CScriptTrigger& trigger);

    CTriggerMap m_triggers;
    std::map<uint32_t, std::vector<CScriptTrigger*>> m_listeners;
    uint32_t m_nextUniqueId = 1;
    bool m_disabled = true;
    CLuaState* m_state = nullptr;
    // Postings running; triggers removed inside a nested one are deleted when the outermost ends.
    int m_depth = 0;
    std::vector<std::unique_ptr<CScriptTrigger>> m_removed;
    // Rows read from a save, owned here until RebindAfterLoad.
    std::vector<CTriggerRow> m_loadedRows;
};

// The one system, or null.
CScriptTriggerSystem* GetScriptTriggerSystem();

}  // namespace EScr
