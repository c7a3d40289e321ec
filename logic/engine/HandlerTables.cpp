#include "logic/engine/HandlerTables.h"

#include "core/Event.h"

#include <algorithm>

namespace EGL {

CEventHandlerTable::~CEventHandlerTable() {
    for (auto& entry : m_handlers)
        delete entry.second;
}

void CEventHandlerTable::Add(uint32_t eventId, IEventHandler* handler) {
    if (!handler)
        return;
    if (!m_enabled) {
        delete handler;
        return;
    }
    // After the equal ids, which keeps the registration order.
    const auto at = std::upper_bound(m_handlers.begin(), m_handlers.end(), eventId,
                                     [](uint32_t id, const Entry& entry) { return id < entry.first; });
    m_handlers.insert(at, Entry{eventId, handler});
}

size_t CEventHandlerTable::First(uint32_t eventId) const {
    const auto at = std::lower_bound(m_handlers.begin(), m_handlers.end(), eventId,
                                     [](const Entry& entry, uint32_t id) { return entry.first < id; });
    return static_cast<size_t>(at - m_handlers.begin());
}

size_t CEventHandlerTable::CountFrom(size_t first, uint32_t eventId) const {
    size_t count = 0;
    while (first + count < m_handlers.size() && m_handlers[first + count].first == eventId)
        ++count;
    return count;
}

size_t CEventHandlerTable::Count(uint32_t eventId) const {
    return CountFrom(First(eventId), eventId);
}

void CEventHandlerTable::Dispatch(QN::CEvent& event) {
    if (!m_enabled)
        return;
    const uint32_t eventId = event.GetEventType();
    size_t first = First(eventId);
    const size_t count = CountFrom(first, eventId);
    // A handler may add handlers: those of other ids can move this id's
    // entries, those of this id go behind them and wait for the next dispatch.
    for (size_t k = 0; k < count; ++k) {
        const size_t size = m_handlers.size();
        m_handlers[first + k].second->Handle(&event);
        if (m_handlers.size() != size)
            first = First(eventId);
    }
}

CTaskHandlerTable::~CTaskHandlerTable() {
    for (auto& entry : m_handlers)
        delete entry.second;
}

void CTaskHandlerTable::Add(int taskId, ITaskHandler* handler) {
    if (!handler)
        return;
    if (!m_enabled) {
        delete handler;
        return;
    }
    ITaskHandler*& slot = m_handlers[taskId];
    delete slot;
    slot = handler;
}

int CTaskHandlerTable::Call(int taskId, CGLETaskArgs* arguments) {
    const auto it = m_handlers.find(taskId);
    return it == m_handlers.end() ? 0 : it->second->Handle(arguments);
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
        if (m_small.empty())
            m_small.resize(SmallStates, nullptr);
        IGLEStateHandler*& slot = m_small[static_cast<size_t>(taskState)];
        delete slot;
        slot = handler;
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
