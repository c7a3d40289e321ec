#pragma once

#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace GGL {

// "Range": the radius the sentinel watches.
class CSentinelBehaviorProps : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x134118ED;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    float range = 0.0f;
};

// Once a second the sentinel looks for a living unit of a hostile player
// within "Range" and keeps the answer as "Urgency" (1 or 0), which scripts
// read ("SentinelGetUrgency", through 0x16019). A dead sentinel reports 0.
class CSentinelBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x05F1FFAD;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override;

    // The base's fields, then "Urgency".
    static const QN::CFieldInfo* GetFieldTable();

    int32_t urgency = 0;

private:
    void OnWatch(QN::CEvent* event);
    void OnGetUrgency(QN::CEvent* event);
    bool IsEnemyNear() const;

    const CSentinelBehaviorProps* m_props = nullptr;
};

}  // namespace GGL
