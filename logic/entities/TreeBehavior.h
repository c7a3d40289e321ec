#pragma once

#include "core/FieldTable.h"
#include "logic/engine/Behavior.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>

namespace QN {
class CEvent;
}


namespace GGL {

// The tree a wood pile stands for: takes the tree over (0x1000C: its type,
// place and blocking, the tree's second model), shows the low state when half
// the wood is gone (0x1000D: third model and the season's effect), keeps the
// tree's blocking instead of the pile's own (0x1000E), and clears it with
// "FXDestroyTree" when the pile goes.
class CTreeBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x74CA1CA7;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps*) override {}
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps*) override {}
    // The pile goes: the tree's blocking is cleared and "FXDestroyTree" made.
    void OnEntityDestroyed(bool keepLinks) override;

    static const QN::CFieldInfo* GetFieldTable();

    uint32_t originalEntityType = 0;
    EGL::C2DVector position;
    float orientation = 0.0f;

private:
    void OnTakeOver(QN::CEvent* event);
    void OnWoodLow(QN::CEvent* event);
    void OnApplyOwnBlocking(QN::CEvent* event);
    void SetTreeBlocking(bool block) const;
};

}  // namespace GGL
