#pragma once

#include <cstdint>

namespace EGL {

// A behaviour's window for the display: the behaviour owns it, registers it
// with its entity under its slot index, and the display reads it each frame.
class ISlot {
public:
    virtual ~ISlot() = default;
};

// A slot with a snapshot record of type Args; the display finds it by SlotId.
template <class Args, uint32_t Id>
class TSlot : public ISlot {
public:
    static constexpr uint32_t SlotId = Id;
    // Copies the behaviour's current state into the record.
    virtual void GetArgs(Args* args) = 0;
};

}  // namespace EGL
