#pragma once

#include "logic/engine/Handlers.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace EGL {

// Event id to event handlers, several per id, called in registration order.
// Owns its handlers. While disabled, adding frees the handler and dispatching
// does nothing.
class CEventHandlerTable {
public:
    CEventHandlerTable() = default;
    ~CEventHandlerTable();
    CEventHandlerTable(const CEventHandlerTable&) = delete;
    CEventHandlerTable& operator=(const CEventHandlerTable&) = delete;

    void Add(uint32_t eventId, IEventHandler* handler);
    // Calls the handlers of the event's id. Their number is taken before the
    // first call, so handlers added meanwhile wait for the next dispatch.
    void Dispatch(QN::CEvent& event);
    size_t Count(uint32_t eventId) const;
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }

private:
    using Entry = std::pair<uint32_t, IEventHandler*>;
    size_t First(uint32_t eventId) const;
    // The number of entries of the id from `first` on.
    size_t CountFrom(size_t first, uint32_t eventId) const;

    // Sorted by id, each id's handlers in registration order: a dispatch is
    // one binary search over a flat array, not a walk through tree nodes.
    std::vector<Entry> m_handlers;
    bool m_enabled = true;
};

// Task id to one task handler; a second registration frees and replaces the
// first. Owns its handlers; while disabled, adding frees the handler.
class CTaskHandlerTable {
public:
    CTaskHandlerTable() = default;
    ~CTaskHandlerTable();
    CTaskHandlerTable(const CTaskHandlerTable&) = delete;
    CTaskHandlerTable& operator=(const CTaskHandlerTable&) = delete;

    void Add(int taskId, ITaskHandler* handler);
    // The handler's answer; 0 (go on with the next task) when the id has none.
    int Call(int taskId, CGLETaskArgs* arguments);
    bool Has(int taskId) const { return m_handlers.count(taskId) != 0; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }

private:
    std::map<int, ITaskHandler*> m_handlers;
    bool m_enabled = true;
};

// Task state to one state handler; a second registration replaces the first.
class CStateHandlerTable {
public:
    CStateHandlerTable() = default;
    ~CStateHandlerTable();
    CStateHandlerTable(const CStateHandlerTable&) = delete;
    CStateHandlerTable& operator=(const CStateHandlerTable&) = delete;

    void Add(int taskState, IGLEStateHandler* handler);
    // The handler of the state; null when there is none.
    IGLEStateHandler* Find(int taskState) const {
        if (taskState >= 0 && static_cast<size_t>(taskState) < m_small.size())
            return m_small[static_cast<size_t>(taskState)];
        return FindLarge(taskState);
    }

private:
    IGLEStateHandler* FindLarge(int taskState) const;

    // Looked up on every state run: the usual small states in a flat table,
    // any others in the map.
    static constexpr size_t SmallStates = 64;
    std::vector<IGLEStateHandler*> m_small;
    std::map<int, IGLEStateHandler*> m_handlers;
};

}  // namespace EGL
