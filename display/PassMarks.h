#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ED {

// Pointers seen in the current pass: an open-addressed table stamped with the
// pass, so a new pass empties it without touching it. It grows (and only
// then allocates) when more than half full.
class CPassMarks {
public:
    CPassMarks() { m_slots.resize(1024); }

    void NewPass() {
        ++m_pass;
        m_used = 0;
    }

    // True the first time the pointer is seen in this pass.
    bool MarkOnce(const void* pointer) {
        if ((m_used + 1) * 2 > m_slots.size())
            Grow();
        return Insert(pointer);
    }

private:
    struct SSlot {
        const void* pointer = nullptr;
        uint32_t pass = 0;
    };

    bool Insert(const void* pointer) {
        const size_t mask = m_slots.size() - 1;
        size_t index = (reinterpret_cast<uintptr_t>(pointer) >> 4) * 0x9E3779B97F4A7C15ull >> 20 & mask;
        while (m_slots[index].pass == m_pass) {
            if (m_slots[index].pointer == pointer)
                return false;
            index = (index + 1) & mask;
        }
        m_slots[index] = {pointer, m_pass};
        ++m_used;
        return true;
    }

    void Grow() {
        std::vector<SSlot> old(m_slots.size() * 2);
        old.swap(m_slots);
        m_used = 0;
        for (const SSlot& slot : old) {
            if (slot.pass == m_pass)
                Insert(slot.pointer);
        }
    }

    std::vector<SSlot> m_slots;
    uint32_t m_pass = 1;
    size_t m_used = 0;
};

}  // namespace ED
