#include "logic/engine/HandlerTables.h"

#include "core/Event.h"

#include <algorithm>

namespace EGL {

CEventHandlerTable::CEventHandlerTable() = default;

CEventHandlerTable::~CEventHandlerTable() {
    for (IEventHandler* handler : m_handlers)
        delete handler;
}

void CEventHandlerTable::Add(uint32_t eventId, IEventHandler* handler) {
    if (!handler)
        return;
    if (!m_enabled) {
        delete handler;
        return;
    }
    // After the equal ids, which keeps the registration order.
    const size_t at = static_cast<size_t>(std::upper_bound(m_ids.begin(), m_ids.end(), eventId) - m_ids.begin());
    CDirectCall call;
    handler->GetDirectCall(call);
    m_ids.insert(m_ids.begin() + static_cast<std::ptrdiff_t>(at), eventId);
    m_calls.insert(m_calls.begin() + static_cast<std::ptrdiff_t>(at), call);
    m_handlers.insert(m_handlers.begin() + static_cast<std::ptrdiff_t>(at), handler);
    m_index.reset();
}

size_t CEventHandlerTable::First(uint32_t eventId) const {
    return static_cast<size_t>(std::lower_bound(m_ids.begin(), m_ids.end(), eventId) - m_ids.begin());
}

size_t CEventHandlerTable::Count(uint32_t eventId) const {
    const auto range = std::equal_range(m_ids.begin(), m_ids.end(), eventId);
    return static_cast<size_t>(range.second - range.first);
}

void CEventHandlerTable::UseIndexFrom(CEventIndexCache& cache) {
    BuildIndex(&cache);
}

void CEventHandlerTable::BuildIndex(CEventIndexCache* cache) {
    if (cache) {
        if ((m_index = cache->Find(m_ids)))
            return;
    }
    m_index = std::make_shared<const CEventIndex>(m_ids);
    if (cache)
        cache->Keep(m_index);
}

void CEventHandlerTable::Dispatch(QN::CEvent& event) {
    if (!m_enabled)
        return;
    if (!m_index)
        BuildIndex(nullptr);
    const uint32_t eventId = event.GetEventType();
    const CEventIndex::CRange range = m_index->Find(eventId);
    size_t first = range.first;
    // A handler may add handlers: those of other ids can move this id's
    // entries, those of this id go behind them and wait for the next dispatch.
    for (size_t k = 0; k < range.count; ++k) {
        const size_t size = m_calls.size();
        const CDirectCall call = m_calls[first + k];
        call(&event);
        if (m_calls.size() != size)
            first = First(eventId);
    }
}

CTaskHandlerTable::~CTaskHandlerTable() {
    for (ITaskHandler* handler : m_handlers)
        delete handler;
}

size_t CTaskHandlerTable::Find(int taskId) const {
    const auto it = std::lower_bound(m_ids.begin(), m_ids.end(), taskId);
    return it != m_ids.end() && *it == taskId ? static_cast<size_t>(it - m_ids.begin()) : m_ids.size();
}

void CTaskHandlerTable::Add(int taskId, ITaskHandler* handler) {
    if (!handler)
        return;
    if (!m_enabled) {
        delete handler;
        return;
    }
    CCall call;
    handler->GetDirectCall(call);
    const size_t at = static_cast<size_t>(std::lower_bound(m_ids.begin(), m_ids.end(), taskId) - m_ids.begin());
    if (at < m_ids.size() && m_ids[at] == taskId) {
        delete m_handlers[at];
        m_handlers[at] = handler;
        m_calls[at] = call;
        return;
    }
    const auto offset = static_cast<std::ptrdiff_t>(at);
    m_ids.insert(m_ids.begin() + offset, taskId);
    m_calls.insert(m_calls.begin() + offset, call);
    m_handlers.insert(m_handlers.begin() + offset, handler);
}

int CTaskHandlerTable::Call(int taskId, CGLETaskArgs* arguments) {
    CCall call;
    return FindCall(taskId, call) ? call(arguments) : 0;
}

CStateHandlerTable::~CStateHandlerTable() {
    for (IGLEStateHandler* handler : m_small)
        delete handler;
    for (auto& entry : m_handlers)
        delete entry.second;
}

void CStateHandlerTable::Add(int taskState, IGLEStateHandler* handler) {
    if (!handler)
        return;
    if (taskState >= 0 && static_cast<size_t>(taskState) < SmallStates) {
        if (m_small.empty()) {
            m_small.resize(SmallStates, nullptr);
            m_smallCalls.resize(SmallStates);
        }
        const size_t at = static_cast<size_t>(taskState);
        delete m_small[at];
        m_small[at] = handler;
        handler->GetDirectCall(m_smallCalls[at]);
        return;
    }
    IGLEStateHandler*& slot = m_handlers[taskState];
    delete slot;
    slot = handler;
}

IGLEStateHandler* CStateHandlerTable::FindLarge(int taskState) const {
    const auto it = m_handlers.find(taskState);
    return it == m_handlers.end() ? nullptr : it->second;
}

}  // namespace EGL
