/*
 * Plain record of a worker type's settings, which CWorkerBehavior reads through a const pointer
 * while it keeps the running state of a single worker in its own fields. Members hold the defaults
 * given here until values are written over them through the field table.
 */
#pragma once

#include "core/FieldTable.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>

namespace GGL {

// A worker type's lists, waits and work-time changes (milliseconds where
// they are times; task lists, models, animations and goods by id).
class CWorkerBehaviorProps : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x4E64A87D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    // From here on, a change of a member's type must be matched by the handler in its table row.
    uint32_t workTaskList = 0;
    int32_t workWaitUntil = 0;
    uint32_t workIdleTaskList = 0;
    uint32_t workLeaveTaskList = 0;
    uint32_t eatTaskList = 0;
    uint32_t eatIdleTaskList = 0;
    int32_t eatWait = 0;
    uint32_t restTaskList = 0;
    uint32_t restIdleTaskList = 0;
    int32_t restWait = 0;
    uint32_t idleTaskList = 0;
    uint32_t leaveTaskList = 0;
    float amountResearched = 1.0f;
    int32_t workTimeChangeWork = 0;
    float workTimeChangeFarm = 0.1f;
    float workTimeChangeResidence = 0.1f;
    float workTimeChangeCamp = 0.1f;
    int32_t workTimeMaxChangeFarm = 0;
    int32_t workTimeMaxChangeResidence = 0;
    float exhaustedWorkMotivationMalus = 0.0f;
    int32_t transportAmount = 1;
    uint32_t transportModel = 0;
    uint32_t transportAnim = 0;
    uint32_t resourceToRefine = 0;
    float bridgeProgress = 0.1f;
    // An exclusive limit: FindNearestBridge starts with it as the best length, so a path of
    // exactly 10000 is refused.
    float maximumDistanceToBridge = 10000.0f;
};

}  // namespace GGL
