#pragma once

#include "core/FieldTable.h"
#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>

class CProjectileEffectCreator;

namespace QN {
class CEvent;
}

namespace EGL {
class CGLEEntity;
}

namespace GGL {

// The props of a defendable building: nothing of their own; the numbers
// come from the rules' "Defender*" values.
class CDefendableBuildingBehaviorProps : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x9D1FA07D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable() { return EGL::CGLEBehaviorProps::GetFieldTable(); }
};

// While its player's workers are in alarm mode, the building stands in task
// state 19 and shoots at the nearest hostile unit in range: the workers
// inside (held under ATTACHMENT_DEFENDER_BUILDING) share "DefenderMSPerShot",
// so each one more shortens the interval between shots. Time gathers in
// "RemainderMS" by 100 a turn only while someone defends. When the alarm
// ends the building returns to the task state it had when it began.
class CDefendableBuildingBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0xB663EA8D;
    static constexpr int DefendState = 19;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override;

    // The base's table, then "RemainderMS" and "OldState".
    static const QN::CFieldInfo* GetFieldTable();

    // The shots of this turn; fires them. Public for tests and benchmarks.
    int32_t Defend();
    // One shot at the nearest target; false when there is none.
    bool Fire();
    // The nearest hostile non-soldier alive in range; null when none.
    EGL::CGLEEntity* FindTarget();
    // The projectile's damage against the target, at least 1.
    static int32_t Damage(EGL::CGLEEntity& target);

    int32_t remainderMS = 0;
    int32_t oldState = 0;

private:
    bool IsIdle() const;
    void OnConstructionComplete(QN::CEvent* event);
    void OnAlarmOn(QN::CEvent* event);
    void OnAlarmOff(QN::CEvent* event);
    void OnQueryDefendable(QN::CEvent* event);
    int OnDefendState(int budget);

    const CDefendableBuildingBehaviorProps* m_props = nullptr;
};

}  // namespace GGL
