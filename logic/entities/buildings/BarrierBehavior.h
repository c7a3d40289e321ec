#pragma once

#include "logic/engine/Behavior.h"

#include <cstdint>

namespace GGL {

// Clears the ground of a blocking entity once, on the first turn after it was
// made: every moving unit that stands in one of the type's "BlockingArea"
// cells on ground blocked for walking drowns. A game saved before that turn
// clears once after loading. Uses the type's plain behaviour props. Saved:
// "IsAreaCleared".
class CBarrierBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x310288C7;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    // At creation: sets the entity's task state to 0, where the clearing waits.
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    // After loading the task state stays as saved.
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps*) override {}
    static const QN::CFieldInfo* GetFieldTable();

    bool isAreaCleared = false;

private:
    // Task state 0; always -1 (done for this turn).
    int ClearArea(int thousandths);
};

}  // namespace GGL
