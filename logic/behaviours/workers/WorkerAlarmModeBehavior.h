#pragma once

#include "core/FieldTable.h"
#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace EGL {
class CEvent1Entity;
class CGLETaskArgs;
}  // namespace EGL

namespace GGL {

// "GoToDefendableBuildingTaskList": the list that walks a worker to the building it defends.
class CWorkerAlarmModeBehaviorProps : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x3F0C405D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t goToDefendableBuildingTaskList = 0;
};

// The worker's part of the alarm: on 0x15047 it picks the nearest
// defendable building of its player in its sector that still has room
// (held under ATTACHMENT_APPROACHING_DEFENDER_BUILDING while on its way),
// walks there, and defends it from inside (held under
// ATTACHMENT_DEFENDER_BUILDING). On 0x15048 it drops both links and goes
// back to its cycle. Saves nothing of its own.
class CWorkerAlarmModeBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x8076034D;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    // Stores the props and, when the player's alarm is on, goes at once.
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    // Only stores them.
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    static const QN::CFieldInfo* GetFieldTable() { return EGL::CGLEBehavior::GetFieldTable(); }

    // The nearest building with room, except `excluded`, now held under 49; 0 when none.
    uint32_t FindBuilding(uint32_t excluded);
    // Finds a building and walks there, or defends at once when already inside it.
    void GoToDefendableBuilding(uint32_t excluded);

private:
    void StartAlarm();
    // The first entity the worker holds under the type; 0 when none.
    uint32_t Held(uint32_t type) const;
    void PutAtDoor(uint32_t buildingId);
    void OnAlarmOn(QN::CEvent* event);
    void OnAlarmOff(QN::CEvent* event);
    void OnBuildingLinkBroke(EGL::CEvent1Entity* event);
    int OnMoveToBuilding(EGL::CGLETaskArgs* task);
    int OnCheckArrived(EGL::CGLETaskArgs* task);
    int OnChangeAttachment(EGL::CGLETaskArgs* task);
    int OnDefend(EGL::CGLETaskArgs* task);

    const CWorkerAlarmModeBehaviorProps* m_props = nullptr;
};

}  // namespace GGL
