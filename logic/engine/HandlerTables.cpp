#include "logic/engine/HandlerTables.h"

#include "core/Event.h"

#include <iterator>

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
    // A multimap inserts after the equal keys, which keeps the registration order.
    m_handlers.emplace(eventId, handler);
}

void CEventHandlerTable::Dispatch(QN::CEvent& event) {
    if (!m_enabled)
        return;
    const uint32_t eventId = event.GetEventType();
    const auto [first, last] = m_handlers.equal_range(eventId);
    size_t count = static_cast<size_t>(std::distance(first, last));
    // Handlers are never removed singly, so the iterator outlives the calls.
    for (auto it = first; count > 0; --count, ++it)
        it->second->Handle(&event);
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
