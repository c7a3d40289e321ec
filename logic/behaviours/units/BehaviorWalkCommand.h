#pragma once

#include "logic/engine/Behavior.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace EGL {
class CGLETaskArgs;
}

namespace GGL {

// Carries out the order to walk to a point (0x11002): a point already aimed
// at (another unit's movement target within 40 of it) gives way to the
// nearest free cell, so units sent to one spot spread out; then the unit's
// move task list starts, whose TASK_WALK hands "WalkTarget" to the movement.
// Terrorised units and blocked points ignore the order.
class CBehaviorWalkCommand : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0xE23732C7;
    static constexpr int WalkTask = 44;
    static constexpr float SearchRadius = 4000.0f;
    static constexpr float TakenDistanceSquared = 1600.0f;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    // An upgraded unit keeps walking where the one it replaces was going.
    void CopyStateFrom(EGL::CGLEEntity* oldEntity) override;

    // The order itself; nothing for a point that is not finite.
    void WalkTo(const EGL::C2DVector& point);

    // The base's fields, then "WalkTarget".
    static const QN::CFieldInfo* GetFieldTable();

    EGL::C2DVector walkTarget{0.0f, 0.0f};

private:
    void OnWalkOrder(QN::CEvent* event);
    int OnWalk(EGL::CGLETaskArgs* task);
    // Another moving unit already heads for within 40 of the point.
    bool IsPointTaken(const EGL::CGLEEntity& self, const EGL::C2DVector& point) const;
};

}  // namespace GGL
