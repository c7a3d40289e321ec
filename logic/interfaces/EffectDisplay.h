#pragma once

#include "logic/interfaces/C2DVector.h"

#include <cstdint>

namespace EGL {

class ISlot;

// What the display reads of an effect.
class IEffectDisplay {
public:
    virtual ~IEffectDisplay() = default;
    virtual uint32_t GetDisplayEffectType() const = 0;
    virtual void GetDisplayTypeAndID(uint32_t& type, uint32_t& id) const = 0;
    virtual void GetDisplayTimeAndPosition(uint32_t& startTurn, int32_t& extra, C2DVector& position) const = 0;
    virtual int32_t GetDisplayPlayer() const = 0;
    virtual uint32_t GetDisplayReserved() const { return 0; }
    // The slot the effect publishes for the display (a flying effect's flight); null when none.
    virtual ISlot* GetDisplaySlot() { return nullptr; }
};

}  // namespace EGL
