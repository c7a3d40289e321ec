#pragma once

#include "core/FieldTable.h"
#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace EGL {
class CEvent1Entity;
class CGLETaskArgs;
}  // namespace EGL

namespace GGL {

// "FlightTaskList": the list a hurt worker runs to get away.
class CWorkerFleeBehaviorProps : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x091415DD;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t flightTaskList = 0;
};

// Makes a worker run from whoever hurts it (0x1500E names the attacker): a
// spot "WorkerFlightDistance" away from the attacker, pulled into the world
// and onto free ground, and the flight list, whose TASK_FLEE walks there.
// Answers 0x1301F: true while the flight list runs.
class CWorkerFleeBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x83A6BCAD;
    static constexpr float WorldMargin = 100.0f;
    static constexpr float FreePositionRadius = 2500.0f;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;

    // Nothing for an attacker id of 0 or one that names no entity.
    void Flee(uint32_t attackerId);
    void ComputeFlightPosition(const EGL::CGLEEntity& attacker);
    bool IsFleeing() const;

    // The behaviour's table, then "FlightPosition".
    static const QN::CFieldInfo* GetFieldTable();

    EGL::C2DVector flightPosition;

private:
    void OnAttacked(EGL::CEvent1Entity* event);
    void OnQueryFleeing(QN::CEvent* event);
    int OnFleeTask(EGL::CGLETaskArgs* task);

    const CWorkerFleeBehaviorProps* m_props = nullptr;
};

}  // namespace GGL
