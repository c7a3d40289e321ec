#pragma once

#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace EGL {
class CEvent1Entity;
class CGLETaskArgs;
}

namespace GGL {

// "Range": how far (world units) a camper looks for a camp of its player.
class CCamperBehaviorProperties : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0xBB31E947;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    float range = 50000.0f;
};

// Lets a worker with nowhere to go camp at a fire: TASK_GO_TO_CAMP takes a
// free place at a camp of its player and sector within "Range", or founds a
// camp on free ground nearby, and walks there; TASK_LEAVE_CAMP and 0x13012
// give the place up. When the camp goes, the worker returns to the task list
// it had before it went to camp.
class CCamperBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x1ADA8097;
    static constexpr int TaskGoToCamp = 59;
    static constexpr int TaskLeaveCamp = 60;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    // The behaviour's table, then "TaskList".
    static const QN::CFieldInfo* GetFieldTable();

    // The camp the worker is linked to; 0 when none.
    uint32_t GetCamp() const;
    // A camp of the worker's player with a free slot within range, else a new
    // one; 0 when there is neither.
    uint32_t FindCamp();
    void LeaveCamp();

    uint32_t taskList = 0;

private:
    int OnGoToCamp(EGL::CGLETaskArgs* task);
    int OnLeaveCampTask(EGL::CGLETaskArgs* task);
    void OnLeaveCamp(QN::CEvent* event);
    void OnCampLost(EGL::CEvent1Entity* event);
    uint32_t FoundCamp(EGL::CGLEEntity& worker);

    const CCamperBehaviorProperties* m_props = nullptr;
};

}  // namespace GGL
