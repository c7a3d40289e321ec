#pragma once

#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace GGL {

// "NumSerfs": the most serfs a player may have for a new one to be bought at the keep.
class CKeepBehaviorProperties : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x37D0B437;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();
    int32_t numSerfs = 0;
};

// Lets the player buy serfs at its keep (event 0x14004): a "PU_Serf" is made
// at the door, inside the keep, sent out by "TL_LEAVE_KEEP", and paid for
// once it exists.
class CKeepBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x995E7AF7;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    // 0 when the props are not keep props.
    int32_t GetNumSerfs() const;
    void BuySerf(QN::CEvent* event);

private:
    const CKeepBehaviorProperties* m_props = nullptr;
};

}  // namespace GGL
