#pragma once

#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/interfaces/FixedListArray.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace EGL {
class CEvent1Entity;
}

namespace GGL {

class CBuilding;

// "TrainingTaskList" (one list per training place), "LeaveTaskList" and "TrainingTime".
class CBarrackBehaviorProperties : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0xA8D28667;
    static constexpr uint32_t TrainingPlaces = 3;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    EGL::TFixedListArray<uint32_t, TrainingPlaces> trainingTaskList;
    uint32_t leaveTaskList = 0;
    float trainingTime = 1.0f;
};

// Sells leaders (0x15035, an upgrade category), which train in one of three
// places, and single soldiers for a leader at the barracks (0x15037). New
// units come out of the door and are paid only once they exist. It answers
// the leaders' questions about their places and keeps the auto-fill switch.
class CBarrackBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0xFE724607;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    // The behaviour's table, then "IsAutoFillActive".
    static const QN::CFieldInfo* GetFieldTable();

    // The training list of the first free place; 0 when all are taken.
    uint32_t GetFreeTrainingTaskList() const;
    bool IsTrainingPlaceFree(uint32_t place) const;

    bool isAutoFillActive = true;

private:
    CBuilding* GetBuilding() const;
    void OnBuyLeader(QN::CEvent* event);
    void OnBuySoldier(EGL::CEvent1Entity* event);
    void OnGetTrainingTaskList(QN::CEvent* event);
    void OnGetLeaveTaskList(QN::CEvent* event);
    void OnGetTrainingTime(QN::CEvent* event);
    void OnHasFreePlace(QN::CEvent* event);
    void OnAutoFillOn(QN::CEvent* event);
    void OnAutoFillOff(QN::CEvent* event);
    void OnGetAutoFill(QN::CEvent* event);

    const CBarrackBehaviorProperties* m_props = nullptr;
};

}  // namespace GGL
