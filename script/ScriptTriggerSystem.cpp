/*
 * Runs Lua functions in answer to events. Scripts request triggers through the "Trigger" table;
 * m_triggers owns them by id, while m_listeners holds plain pointers by event type to those that
 * can run. PostEvent finds the listeners of an event, runs each condition and action, and then
 * removes the finished triggers. Meanwhile s_readEvent and s_writeEvent tell the "Event" functions
 * which event to use. After a load, RebindAfterLoad has to run before the loaded triggers can
 * react.
 */
#include "script/ScriptTriggerSystem.h"

#include "core/ClassFactory.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "script/LuaCompat.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"
#include "script/ScriptCallbacks.h"
#include "script/ScriptTrigger.h"

#include <algorithm>
#include <set>

namespace EScr {

namespace {

// Both ends are included, which gives 0x1001 = 4097 event types for scripts to claim.
constexpr uint32_t FirstFreeEventType = 0x60001;
constexpr uint32_t LastFreeEventType = 0x61001;

// Set by CreateInstance and reset by the destructor of that same instance.
CScriptTriggerSystem* s_system = nullptr;
// Both are null while no event is being handled; getters then answer 0 and setters do nothing.
QN::CEvent* s_readEvent = nullptr;
QN::CEvent* s_writeEvent = nullptr;

// Keeps the read and write events of an outer posting across a nested one.
class CEventScope {
public:
    // The member initialisers save the outer events before the body replaces them.
    CEventScope(QN::CEvent* read, QN::CEvent* write) : m_read(s_readEvent), m_write(s_writeEvent) {
        s_readEvent = read;
        s_writeEvent = write;
    }
    ~CEventScope() {
        s_readEvent = m_read;
        s_writeEvent = m_write;
    }
    CEventScope(const CEventScope&) = delete;
    CEventScope& operator=(const CEventScope&) = delete;

private:
    QN::CEvent* m_read;
    QN::CEvent* m_write;
};

// The values of a parameter table, in lua_next order; none when it is no table.
std::vector<CTriggerParameter> ReadParameters(CLuaState* L, int index) {
    // The index must be positive: the key and value pushed during the walk would shift what a
    // negative index refers to.
    std::vector<CTriggerParameter> parameters;
    if (!lua_istable(L, index))
        return parameters;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        CTriggerParameter parameter;
        // lua_isnumber also accepts text that reads as a number, so "12" is stored as the number
        // 12 and only other text reaches the string branch. A value of another kind, such as a
        // boolean, is still added, with type None.
        if (lua_isnumber(L, -1)) {
            parameter.type = CTriggerParameter::Number;
            parameter.value = lua_tonumber(L, -1);
        } else if (lua_isstring(L, -1)) {
            parameter.type = CTriggerParameter::String;
            parameter.text = lua_tostring(L, -1);
        }
        parameters.push_back(std::move(parameter));
        lua_pop(L, 1);
    }
    return parameters;
}

// Loaded triggers may carry any number of parameters; more than this are not passed.
constexpr size_t MaxPushedParameters = 250;

// Leaves the values on the stack and answers how many there are; the caller passes that count
// straight to CallReturningInt. If the stack cannot grow, nothing is pushed and the count is 0.
int PushParameters(CLuaState* L, const std::vector<CTriggerParameter>& parameters) {
    if (!lua_checkstack(L, static_cast<int>(MaxPushedParameters) + 1))
        return 0;
    int pushed = 0;
    for (const CTriggerParameter& parameter : parameters) {
        if (static_cast<size_t>(pushed) >= MaxPushedParameters)
            break;
        // Entries of type None are neither pushed nor counted, so later ones move up: 1, true, "x"
        // reaches the function as the two arguments 1 and "x".
        if (parameter.type == CTriggerParameter::Number) {
            lua_pushnumber(L, parameter.value);
            ++pushed;
        } else if (parameter.type == CTriggerParameter::String) {
            lua_pushlstring(L, parameter.text.data(), parameter.text.size());
            ++pushed;
        }
    }
    return pushed;
}

uint32_t ArgId(CLuaState* L, int index) {
    return static_cast<uint32_t>(LuaGetInt(L, index));
}

// Answers the id and the event type, so a script that passed 0 learns which type it was given.
// Without a system it returns no values.
int LuaFunc_RequestTrigger(CLuaState* L) {
    CScriptTriggerSystem* system = GetScriptTriggerSystem();
    if (!system)
        return 0;
    const char* condition = lua_isstring(L, 2) ? lua_tostring(L, 2) : nullptr;
    const char* action = lua_isstring(L, 3) ? lua_tostring(L, 3) : nullptr;
    std::vector<CTriggerParameter> conditionParameters;
    std::vector<CTriggerParameter> actionParameters;
    // Parameters are of use only to a named function, so with neither name given the tables are
    // not read.
    if (condition || action) {
        conditionParameters = ReadParameters(L, 5);
        actionParameters = ReadParameters(L, 6);
    }
    uint32_t eventType = 0;
    // The two names point into Lua strings, which stay valid because the arguments remain on the
    // stack during this call.
    const uint32_t id = system->RequestTrigger(ArgId(L, 1), condition, action, LuaGetInt(L, 4) != 0,
                                               std::move(conditionParameters), std::move(actionParameters),
                                               &eventType);
    lua_pushnumber(L, id);
    lua_pushnumber(L, eventType);
    return 2;
}

int LuaFunc_UnrequestTrigger(CLuaState* L) {
    if (CScriptTriggerSystem* system = GetScriptTriggerSystem())
        system->UnrequestTrigger(ArgId(L, 1));
    return 0;
}

int LuaFunc_EnableTrigger(CLuaState* L) {
    if (CScriptTriggerSystem* system = GetScriptTriggerSystem())
        system->EnableTrigger(ArgId(L, 1));
    return 0;
}

int LuaFunc_DisableTrigger(CLuaState* L) {
    if (CScriptTriggerSystem* system = GetScriptTriggerSystem())
        system->DisableTrigger(ArgId(L, 1));
    return 0;
}

int LuaFunc_DisableTriggerSystem(CLuaState* L) {
    if (CScriptTriggerSystem* system = GetScriptTriggerSystem())
        system->DisableTriggerSystem(LuaGetInt(L, 1));
    return 0;
}

// Answers 0 as well when there is no system or no trigger with this id.
int LuaFunc_IsTriggerEnabled(CLuaState* L) {
    CScriptTriggerSystem* system = GetScriptTriggerSystem();
    LuaPushInt(L, system && system->IsTriggerEnabled(ArgId(L, 1)) ? 1 : 0);
    return 1;
}

// The native getter travels as the closure's first upvalue, so this one function serves each name
// registered through RegisterEventGetter.
int LuaFunc_EventGetter(CLuaState* L) {
    const auto getter = reinterpret_cast<EventGetter>(lua_touserdata(L, lua_upvalueindex(1)));
    LuaPushInt(L, getter && s_readEvent ? getter(s_readEvent) : 0);
    return 1;
}

// PostEvent sets no write event, so a setter called from a condition or action changes nothing. It
// takes effect in functions started by CallScriptFunction.
int LuaFunc_EventSetter(CLuaState* L) {
    const auto setter = reinterpret_cast<EventSetter>(lua_touserdata(L, lua_upvalueindex(1)));
    if (setter && s_writeEvent)
        setter(s_writeEvent, LuaGetInt(L, 1));
    return 0;
}

struct CTriggerFunction {
    const char* name;
    LuaFunction function;
    const char* description;
};

// CreateInstance registers each entry in the "Trigger" table, so a new script function needs only
// a new row here.
const CTriggerFunction TriggerFunctions[] = {
    {"RequestTrigger", &LuaFunc_RequestTrigger,
     "Create wanted trigger and returns unique ID for access\nParam1: Event Type, trigger is activated for this event "
     "if zero a new event type will be created\nParam2: Condition Lua function name, this function is called after an "
     "event occurs\n        If return value of condition function is 1, trigger action is executed\nParam3: Action "
     "Lua function name, this function is executed after all conditions are fulfilled\n        If return value of "
     "action function is 1, trigger will be destroyed\nParam4: Activity State, 0 = Trigger is disabled, 1 = Trigger "
     "is enabled\nParam5: Additional Parameter-Table for condition function\nParam6: Additional Parameter-Table for "
     "action funtion\nReturn: Unique ID to allow manipulation of trigger, EventType\n"},
    {"UnrequestTrigger", &LuaFunc_UnrequestTrigger, "Destroy trigger\nParam1: Unique ID of Trigger\n"},
    {"EnableTrigger", &LuaFunc_EnableTrigger, "Activate Trigger\nParam1: UniqueID of Trigger\n"},
    {"DisableTrigger", &LuaFunc_DisableTrigger, "Disable Trigger\nParam1: UniqueID of Trigger\n"},
    {"DisableTriggerSystem", &LuaFunc_DisableTriggerSystem,
     "Enable/Disable or toggle trigger system activity state\nParam1: Disable State, 0 = Enabled, 1 = Disabled, -1 = "
     "Toggle Activity State\n"},
    {"IsTriggerEnabled", &LuaFunc_IsTriggerEnabled,
     "Check if trigger is enabled\nParam1: UniqueID of Trigger\nReturn: 0 = trigger is disabled, 1 = trigger is "
     "enabled\n"},
};

// Walks the system's own map, not a copy: it must not outlive the system, and removing the trigger
// it stands on makes its position invalid. The getters use the position unchecked, so IsValid has
// to be asked first.
class CTriggerDebugDataIterator : public ITriggerDebugDataIterator {
public:
    explicit CTriggerDebugDataIterator(const CScriptTriggerSystem::CTriggerMap& triggers)
        : m_triggers(triggers), m_position(triggers.begin()) {}
    bool IsValid() const override { return m_position != m_triggers.end(); }
    void Next() override {
        if (IsValid())
            ++m_position;
    }
    const char* GetActionFunctionName() const override { return Trigger().action.GetName().c_str(); }
    const char* GetConditionFunctionName() const override { return Trigger().condition.GetName().c_str(); }
    bool IsEnabled() const override { return Trigger().enabled; }
    uint32_t GetUniqueID() const override { return m_position->first; }
    uint32_t GetEventType() const override { return Trigger().eventType; }

private:
    const CScriptTrigger& Trigger() const { return *m_position->second; }

    const CScriptTriggerSystem::CTriggerMap& m_triggers;
    CScriptTriggerSystem::CTriggerMap::const_iterator m_position;
};

}  // namespace

CScriptTriggerSystem* GetScriptTriggerSystem() {
    return s_system;
}

QN::CEvent* CScriptTriggerSystem::GetReadEvent() {
    return s_readEvent;
}

QN::CEvent* CScriptTriggerSystem::GetWriteEvent() {
    return s_writeEvent;
}

CScriptTriggerSystem::CScriptTriggerSystem() = default;

CScriptTriggerSystem::~CScriptTriggerSystem() {
    // The constructor does not set s_system, so an instance made without CreateInstance must leave
    // the current one in place.
    if (s_system == this)
        s_system = nullptr;
    // Rows never taken: each object once, and never the system itself.
    std::set<QN::IObject*> deleted{this};
    // insert answers false for a pointer already in the set, which covers both repeated rows and
    // the system itself.
    for (const CTriggerRow& row : m_loadedRows) {
        if (row.data && deleted.insert(row.data).second)
            delete row.data;
    }
}

// Answers null and leaves the existing system as it is when there already is one.
CScriptTriggerSystem* CScriptTriggerSystem::CreateInstance(CLuaState* L) {
    if (s_system)
        return nullptr;
    auto* system = new CScriptTriggerSystem();
    system->m_state = L;
    system->m_disabled = false;
    s_system = system;
    for (const CTriggerFunction& function : TriggerFunctions)
        RegisterTableFunction(L, "Trigger", function.name, function.function, function.description);
    return system;
}

// The listener lists go first because they point to triggers owned by the map. The object deletes
// itself, so it must come from new and must not be used after this call.
void CScriptTriggerSystem::Destroy() {
    m_listeners.clear();
    m_triggers.clear();
    delete this;
}

// The lookup is raw, so a metatable on the globals cannot run code or supply a function. The name
// is looked up on each call, so the answer follows what the scripts have defined by then. The
// stack ends as it began.
bool CScriptTriggerSystem::HasFunction(const std::string& name) const {
    if (!m_state || name.empty())
        return false;
    lua_pushlstring(m_state, name.data(), name.size());
    lua_rawget(m_state, LUA_GLOBALSINDEX);
    const bool isFunction = lua_isfunction(m_state, -1);
    lua_pop(m_state, 1);
    return isFunction;
}

// The list for a new event type is created on first use. PostEvent runs the listeners in the order
// they were attached.
void CScriptTriggerSystem::Attach(CScriptTrigger* trigger) {
    m_listeners[trigger->eventType].push_back(trigger);
}

CScriptTrigger* CScriptTriggerSystem::Find(uint32_t id) const {
    const auto it = m_triggers.find(id);
    return it != m_triggers.end() ? it->second.get() : nullptr;
}

// A type counts as taken once m_listeners has a key for it, even if its list has become empty,
// since DisableTrigger and PostEvent leave the key in place. The answer is 0 when the whole range
// is taken.
uint32_t CScriptTriggerSystem::FreeEventType() const {
    for (uint32_t type = FirstFreeEventType; type <= LastFreeEventType; ++type) {
        if (!m_listeners.contains(type))
            return type;
    }
    return 0;
}

uint32_t CScriptTriggerSystem::TakeUniqueId() {
    // Ids wrap after 0xFFFFFFFF; one still in use (a saved counter may have
    // come round to it) is skipped.
    for (;;) {
        // With the counter at 0xFFFFFFFF that id is given out and the counter goes to 1. A counter
        // of 0, which a load could bring in, is passed over, as 0 is not a valid id.
        const uint32_t id = m_nextUniqueId;
        m_nextUniqueId = m_nextUniqueId == 0xFFFFFFFFu ? 1 : m_nextUniqueId + 1;
        if (id != 0 && !m_triggers.contains(id))
            return id;
    }
}

// Creates the trigger and stores it under a new id. It is kept even if its action is not yet a
// function; it then waits outside the listener lists until EnableTrigger or RebindAfterLoad finds
// the function.
uint32_t CScriptTriggerSystem::RequestTrigger(uint32_t eventType, const char* condition, const char* action,
                                              bool enabled, std::vector<CTriggerParameter> conditionParameters,
                                              std::vector<CTriggerParameter> actionParameters,
                                              uint32_t* eventTypeOut) {
    if (eventType == 0)
        eventType = FreeEventType();
    auto trigger = std::make_unique<CScriptTrigger>(m_state);
    trigger->eventType = eventType;
    trigger->enabled = enabled;
    trigger->condition.SetName(condition);
    trigger->action.SetName(action);
    trigger->conditionParameters = std::move(conditionParameters);
    trigger->actionParameters = std::move(actionParameters);
    const uint32_t id = TakeUniqueId();
    trigger->uniqueId = id;
    // The pointer is taken before the move, which leaves the local unique_ptr empty.
    CScriptTrigger* raw = trigger.get();
    m_triggers[id] = std::move(trigger);
    if (enabled && HasFunction(raw->action.GetName()))
        Attach(raw);
    if (eventTypeOut)
        *eventTypeOut = eventType;
    return id;
}

// Only marks the trigger, because it may be the very one whose action is calling this. PostEvent
// skips marked triggers and takes them out after its walk.
void CScriptTriggerSystem::UnrequestTrigger(uint32_t id) {
    if (CScriptTrigger* trigger = Find(id))
        trigger->finished = true;
}

void CScriptTriggerSystem::EnableTrigger(uint32_t id) {
    CScriptTrigger* trigger = Find(id);
    if (!trigger)
        return;
    // A trigger without a callable action stays out of the lists, so PostEvent does not reach it.
    if (HasFunction(trigger->action.GetName()))
        Attach(trigger);
    trigger->enabled = true;
}

// The trigger stays in the map with its id and parameters, so EnableTrigger can bring it back.
void CScriptTriggerSystem::DisableTrigger(uint32_t id) {
    CScriptTrigger* trigger = Find(id);
    if (!trigger)
        return;
    const auto it = m_listeners.find(trigger->eventType);
    if (it != m_listeners.end()) {
        auto& list = it->second;
        const auto found = std::find(list.begin(), list.end(), trigger);
        if (found != list.end())
            list.erase(found);
    }
    trigger->enabled = false;
}

// A negative state toggles, 0 switches the system on and a positive state switches it off.
void CScriptTriggerSystem::DisableTriggerSystem(int32_t state) {
    m_disabled = state < 0 ? !m_disabled : state > 0;
}

bool CScriptTriggerSystem::IsTriggerEnabled(uint32_t id) const {
    const CScriptTrigger* trigger = Find(id);
    return trigger && trigger->enabled;
}

// A condition that names no function counts as met. Otherwise it must return exactly 1; a result
// of 2 stops the trigger just as 0 does. An action that returns 1 marks the trigger finished, and
// PostEvent removes it later.
void CScriptTriggerSystem::Run(CScriptTrigger& trigger) {
    if (HasFunction(trigger.condition.GetName())) {
        const int count = PushParameters(m_state, trigger.conditionParameters);
        if (trigger.condition.CallReturningInt(count) != 1)
            return;
    }
    const int count = PushParameters(m_state, trigger.actionParameters);
    if (trigger.action.CallReturningInt(count) == 1)
        trigger.finished = true;
}

void CScriptTriggerSystem::PostEvent(const QN::CEvent& event) {
    if (m_disabled || !m_state)
        return;
    // Restores the events of an outer posting when this one ends, so that its
    // action still reads its own event after a nested posting.
    CEventScope scope(const_cast<QN::CEvent*>(&event), nullptr);
    const uint32_t eventType = event.GetEventType();
    const auto it = m_listeners.find(eventType);
    if (it == m_listeners.end() || it->second.empty())
        return;
    // A trigger whose action is still running outside may be removed by a
    // nested posting: it is deleted only when the outermost posting ends.
    ++m_depth;
    // A destructor does the counting down, so the depth is right again however the function is
    // left. Only the outermost posting frees the removed triggers.
    struct CDepth {
        CScriptTriggerSystem& system;
        ~CDepth() {
            if (--system.m_depth == 0)
                system.m_removed.clear();
        }
    } depth{*this};
    // Actions may request, enable or disable triggers: walk a copy, and keep
    // the triggers alive until the walk is over.
    // By id, as a nested posting may delete a trigger of the copy.
    std::vector<uint32_t> listeners;
    listeners.reserve(it->second.size());
    for (const CScriptTrigger* trigger : it->second)
        listeners.push_back(trigger->uniqueId);
    for (uint32_t id : listeners) {
        // Checked before each listener, so an action that disables the system also stops the rest
        // of this posting.
        if (m_disabled)
            break;
        // Find answers null for a trigger that a nested posting has removed, and the flag skips
        // one that an earlier listener unrequested.
        CScriptTrigger* trigger = Find(id);
        if (trigger && !trigger->finished)
            Run(*trigger);
    }
    // Looked up again because the scripts may have changed m_listeners since the first lookup.
    auto& live = m_listeners[eventType];
    for (auto entry = live.begin(); entry != live.end();) {
        CScriptTrigger* trigger = *entry;
        if (!trigger->finished) {
            ++entry;
            continue;
        }
        // Every occurrence goes (EnableTrigger may have attached it more than once).
        const uint32_t id = trigger->uniqueId;
        // Erasing invalidates the iterators, so the walk starts again at the front. With A
        // finished, the list A, B, A becomes B, and the second pass finds nothing more to remove.
        live.erase(std::remove(live.begin(), live.end(), trigger), live.end());
        entry = live.begin();
        // Ownership moves to m_removed before the map entry is erased. Erasing the entry alone
        // would delete a trigger that an outer Run may still be using. The pointer check makes
        // sure the id still belongs to this trigger.
        const auto owned = m_triggers.find(id);
        if (owned != m_triggers.end() && owned->second.get() == trigger) {
            m_removed.push_back(std::move(owned->second));
            m_triggers.erase(owned);
        }
    }
}

// The function pointer is passed as a plain pointer and cast back to EventGetter in
// LuaFunc_EventGetter, so the two types must stay in step.
void CScriptTriggerSystem::RegisterEventGetter(const char* name, EventGetter getter) {
    if (m_state)
        RegisterTableFunctionWithUpvalue(m_state, "Event", name, &LuaFunc_EventGetter,
                                         reinterpret_cast<void*>(getter));
}

void CScriptTriggerSystem::RegisterEventSetter(const char* name, EventSetter setter) {
    if (m_state)
        RegisterTableFunctionWithUpvalue(m_state, "Event", name, &LuaFunc_EventSetter,
                                         reinterpret_cast<void*>(setter));
}

// Runs one global function directly, without triggers and whether or not the system is disabled.
// The event is set for both reading and writing, so unlike a trigger's action the function can
// change it.
void CScriptTriggerSystem::CallScriptFunction(const char* name, QN::CEvent* event) {
    if (!name || !*name || !m_state)
        return;
    CEventScope scope(event, event);
    CallFunction(m_state, name);
}

void CScriptTriggerSystem::AdoptLoadedRows() {
    std::vector<CTriggerRow> rows;
    // Emptying m_loadedRows first hands these objects to this function: the destructor will not
    // delete them again, and the field iterator goes back to walking the map.
    rows.swap(m_loadedRows);
    // A damaged save may name one object in two rows, or the system itself.
    std::set<QN::IObject*> taken{this};
    for (const CTriggerRow& row : rows) {
        if (!row.data || !taken.insert(row.data).second)
            continue;
        // On a match the unique_ptr becomes the owner. On a mismatch it is empty, so the object is
        // deleted through the row's pointer instead.
        std::unique_ptr<CScriptTrigger> trigger(QN::CastByClassId<CScriptTrigger>(row.data));
        if (!trigger) {
            QN::Log("Trigger system: saved trigger %u is an object of class 0x%08X and is left out\n", row.uniqueId,
                    row.data->GetClassIdentifier());
            delete row.data;
            continue;
        }
        // Leaving the loop step here frees the trigger, which the unique_ptr already owns.
        if (row.uniqueId == 0) {
            QN::Log("Trigger system: a saved trigger without an id is left out\n");
            continue;
        }
        // The row's id is the trigger's key in the map.
        trigger->uniqueId = row.uniqueId;
        trigger->finished = false;
        AddLoadedTrigger(std::move(trigger));
    }
}

// A saved trigger has only the names of its functions, so each one gets the current Lua state and
// the listener lists are built afresh. The scripts must have defined their functions by now, as a
// trigger whose action is not found is not attached. Clearing the lists first keeps triggers that
// were already attached from being listed twice.
void CScriptTriggerSystem::RebindAfterLoad() {
    AdoptLoadedRows();
    m_listeners.clear();
    for (auto& [id, trigger] : m_triggers) {
        trigger->condition.SetLuaState(m_state);
        trigger->action.SetLuaState(m_state);
        if (trigger->enabled && HasFunction(trigger->action.GetName()))
            Attach(trigger.get());
    }
}

std::unique_ptr<ITriggerDebugDataIterator> CScriptTriggerSystem::CreateDebugDataIterator() const {
    return std::make_unique<CTriggerDebugDataIterator>(m_triggers);
}

// Stores the trigger under its own id but does not attach it; RebindAfterLoad does that. A trigger
// already stored under the same id is replaced, so of two rows with one id the later wins.
void CScriptTriggerSystem::AddLoadedTrigger(std::unique_ptr<CScriptTrigger> trigger) {
    if (!trigger)
        return;
    const uint32_t id = trigger->uniqueId;
    // The old trigger has to leave the lists before the assignment below deletes it. If there is
    // none, Find answers null, which matches no entry.
    for (auto& [type, list] : m_listeners)
        list.erase(std::remove(list.begin(), list.end(), Find(id)), list.end());
    m_triggers[id] = std::move(trigger);
}

// A counter of 0 is raised to 1, the first valid id.
void CScriptTriggerSystem::SetLoadedState(uint32_t nextUniqueId, bool disabled) {
    m_nextUniqueId = nextUniqueId == 0 ? 1 : nextUniqueId;
    m_disabled = disabled;
}

}  // namespace EScr

QN_REGISTER_CLASS(EScr::CScriptTrigger);
QN_REGISTER_CLASS(EScr::CScriptTriggerSystem);
