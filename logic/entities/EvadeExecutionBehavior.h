#pragma once

#include "core/FieldTable.h"
#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>

namespace EGL {
class CEvent1Entity;
}

namespace QN {
class CEvent;
}

namespace GGL {

class CEventGetEvadeStateAndPriority;

// "BasePriority" (1) and "ShouldEvade" (true) of the evasion behaviour.
class CEvadeExecutionBehaviorProps : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x1854B733;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t basePriority = 1;
    bool shouldEvade = true;
};

// Carries out evasion for its unit: steps aside for a unit (0x11012: the
// movement steps aside, the unit made way for attaches this one under type 50
// and the wait begins), raises the priority when others make way (0x11010),
// resumes when the last wait ended (0x11011), drops the priority back to its
// base when no unit waits for this one any more (0x11016), and answers its
// state and priority (0x11019) and whether it takes part (0x1101D). While
// "CanEvade" is false only the two queries are answered.
class CEvadeExecutionBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x4C0F7C53;
    // Added to the priority of a standing worker.
    static constexpr int32_t WorkerPriorityBonus = 150;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    // Priority = "BasePriority", CanEvade = "ShouldEvade".
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    // Keeps the props only.
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    // Takes state, priority and CanEvade from the old entity's answers.
    void CopyStateFrom(EGL::CGLEEntity* oldEntity) override;

    // The behaviour's table, then "State", "Priority", "CanEvade".
    static const QN::CFieldInfo* GetFieldTable();

    int32_t state = 0;  // 0 free, 1 stepping aside
    int32_t priority = 0;
    bool canEvade = true;

private:
    void OnMadeWayFor(QN::CEvent* event);
    void OnStepAsideFor(EGL::CEvent1Entity* event);
    void OnResume(QN::CEvent* event);
    void OnWaiterGone(QN::CEvent* event);
    void OnGetStateAndPriority(CEventGetEvadeStateAndPriority* event);
    void OnCanEvade(QN::CEvent* event);
    int32_t BasePriority() const;

    const CEvadeExecutionBehaviorProps* m_props = nullptr;
};

}  // namespace GGL
