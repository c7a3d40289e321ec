#pragma once

#include "logic/engine/EventIndex.h"
#include "logic/engine/Handlers.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace EGL {

// Event id to event handlers, several per id, called in registration order.
// Owns its handlers. While disabled, adding frees the handler and dispatching
// does nothing.
class CEventHandlerTable {
public:
    CEventHandlerTable();
    ~CEventHandlerTable();
    CEventHandlerTable(const CEventHandlerTable&) = delete;
    CEventHandlerTable& operator=(const CEventHandlerTable&) = delete;

    void Add(uint32_t eventId, IEventHandler* handler);
    // Calls the handlers of the event's id. Their number is taken before the
    // first call, so handlers added meanwhile wait for the next dispatch.
    void Dispatch(QN::CEvent& event);
    size_t Count(uint32_t eventId) const;
    // The number of handlers of all ids; it only grows.
    size_t Size() const { return m_handlers.size(); }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    // False after a change until the next dispatch or UseIndexFrom.
    bool HasIndex() const { return m_index != nullptr; }
    // Takes the cache's index of the table's ids, or builds one and keeps it there.
    void UseIndexFrom(CEventIndexCache& cache);

private:
    using CDirectCall = TDirectCall<void, QN::CEvent*>;

    // The entries of the id from the sorted ids.
    size_t First(uint32_t eventId) const;
    void BuildIndex(CEventIndexCache* cache);

    // Three arrays of one entry each, sorted by id, each id's handlers in
    // registration order. A dispatch looks the id up in the index and reads
    // only the calls: neither the handlers nor the other arrays.
    std::vector<uint32_t> m_ids;
    std::vector<CDirectCall> m_calls;
    std::vector<IEventHandler*> m_handlers;
    std::shared_ptr<const CEventIndex> m_index;
    bool m_enabled = true;
};

// Task id to one task handler; a second registration frees and replaces the
// first. Owns its handlers; while disabled, adding frees the handler.
class CTaskHandlerTable {
public:
    using CCall = TDirectCall<int, CGLETaskArgs*>;

    CTaskHandlerTable() = default;
    ~CTaskHandlerTable();
    CTaskHandlerTable(const CTaskHandlerTable&) = delete;
    CTaskHandlerTable& operator=(const CTaskHandlerTable&) = delete;

    void Add(int taskId, ITaskHandler* handler);
    // The handler's answer; 0 (go on with the next task) when the id has none.
    int Call(int taskId, CGLETaskArgs* arguments);
    bool Has(int taskId) const { return Find(taskId) < m_ids.size(); }
    // Copies the call of the id's handler; false when it has none.
    bool FindCall(int taskId, CCall& call) const {
        const size_t at = Find(taskId);
        if (at >= m_ids.size())
            return false;
        call = m_calls[at];
        return true;
    }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }

private:
    // The entry of the id; the size when it has none.
    size_t Find(int taskId) const;

    // Sorted by id, one entry each: the ids, the calls read on every task and the owned handlers.
    std::vector<int> m_ids;
    std::vector<CCall> m_calls;
    std::vector<ITaskHandler*> m_handlers;
    bool m_enabled = true;
};

// Task state to one state handler; a second registration replaces the first.
class CStateHandlerTable {
public:
    using CCall = TDirectCall<int, int>;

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
    // Copies the call of the state's handler; false when it has none.
    bool FindCall(int taskState, CCall& call) const {
        if (taskState >= 0 && static_cast<size_t>(taskState) < m_smallCalls.size()) {
            call = m_smallCalls[static_cast<size_t>(taskState)];
            return call.thunk != nullptr;
        }
        IGLEStateHandler* handler = FindLarge(taskState);
        if (handler)
            handler->GetDirectCall(call);
        return handler != nullptr;
    }

private:
    IGLEStateHandler* FindLarge(int taskState) const;

    // Looked up on every state run: the usual small states in flat tables
    // (the handlers and their calls), any others in the map.
    static constexpr size_t SmallStates = 64;
    std::vector<IGLEStateHandler*> m_small;
    std::vector<CCall> m_smallCalls;
    std::map<int, IGLEStateHandler*> m_handlers;
};

}  // namespace EGL
