#pragma once

#include "core/Slot.h"

#include <memory>
#include <vector>

namespace QN {

// A list of slots owned by the object that raises it. Raising calls the
// connected slots in the order they were connected. A target must stay alive
// while it is connected.
template <class... Args>
class TSignal {
public:
    // Binds the target's member function and appends it.
    template <class T>
    void Connect(T* target, void (T::*method)(Args...)) {
        m_slots.push_back(std::make_unique<TSlotEx<T, Args...>>(target, method));
    }

    // A slot connected while the signal is raised is first called by the next Raise.
    // A slot disconnected while the signal is raised is not called again.
    void Raise(Args... args) const {
        const size_t count = m_slots.size();
        for (size_t i = 0; i < count && i < m_slots.size(); ++i) {
            m_slots[i]->Invoke(args...);
        }
    }

    // Removes and deletes every slot whose target is the owner.
    void DisconnectTarget(const void* owner) {
        std::erase_if(m_slots, [owner](const auto& slot) { return slot->GetTargetAddress() == owner; });
    }

    size_t GetSlotCount() const { return m_slots.size(); }

private:
    std::vector<std::unique_ptr<TSlotBase<Args...>>> m_slots;
};

}  // namespace QN
