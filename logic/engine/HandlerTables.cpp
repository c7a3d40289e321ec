#include "logic/engine/HandlerTables.h"

#include "core/Event.h"

namespace EGL {

uint32_t CHandlerOwners::SlotOf(void* owner) {
    for (uint32_t slot = 0; slot < m_count; ++slot) {
        if ((*this)[slot] == owner)
            return slot;
    }
    if (m_count < NearCount)
        m_near[m_count] = owner;
    else
        m_far.push_back(owner);
    return m_count++;
}

void CEventHandlerTable::Add(uint32_t eventId, IEventHandler* handler) {
    if (!handler)
        return;
    if (!m_enabled) {
        delete handler;
        return;
    }
    // After the equal ids, which keeps the registration order.
    m_calls.Add(eventId, handler, false);
}

void CEventHandlerTable::Dispatch(QN::CEvent& event) {
    if (!m_enabled)
        return;
    const uint32_t eventId = event.GetEventType();
    const CEventIndex::CRange range = m_calls.Find(eventId);
    size_t first = range.first;
    // A handler may add handlers: those of other ids can move this id's
    // entries, those of this id go behind them and wait for the next dispatch.
    for (size_t k = 0; k < range.count; ++k) {
        const size_t size = m_calls.Size();
        const CDirectCall call = m_calls.CallAt(first + k);
        call(&event);
        if (m_calls.Size() != size)
            first = m_calls.Find(eventId).first;
    }
}

void CTaskHandlerTable::Add(int taskId, ITaskHandler* handler) {
    if (!handler)
        return;
    if (!m_enabled) {
        delete handler;
        return;
    }
    m_calls.Add(Key(taskId), handler, true);
}

int CTaskHandlerTable::Call(int taskId, CGLETaskArgs* arguments) {
    CCall call;
    return FindCall(taskId, call) ? call(arguments) : 0;
}

void CStateHandlerTable::Add(int taskState, IGLEStateHandler* handler) {
    if (!handler)
        return;
    m_calls.Add(Key(taskState), handler, true);
    if (m_kept)
        *m_kept = {};
}

}  // namespace EGL
