#pragma once

#include "logic/engine/MovementBehavior.h"
#include "logic/engine/Path.h"

// Behaviours the tests, harnesses and benchmarks give their engine-only units:
// a walker that needs none of the game's entities, and a task-list starter.
// The program has neither. Their props are those of the engine; they register
// with the class factory as objects of qn_test_standins.
namespace EGL {

// Walks to the target along a path: a coarse route over the tiling, and fine
// moves cell by cell to its next waypoint; straight to the target where the
// searches find nothing. The modified speed times the speed factor times the
// world's global move-speed factor, turning by at most the rotation speed per
// call (and moving meanwhile). Made from CMovementBehaviorProps. The path is
// saved with the behaviour.
class CStraightMovementBehavior final : public CMovementBehavior {
public:
    static constexpr uint32_t ClassId = 0x6A1D3C57;

    CStraightMovementBehavior();
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void ResetPath() override;
    float GetSpeed() override;
    float GetRotationSpeed() override;
    // The next point of the path to the target.
    void GetNextWaypoint(C2DVector& waypoint) override;
    bool TurnTowards(float orientation) override;
    // On the x or the y axis the waypoint lies past `from` and not past `candidate`.
    bool HasReached(const C2DVector& waypoint, const C2DVector& from, const C2DVector& candidate) override;

    // The movement's table, then the coarse and the fine path with their positions.
    static const QN::CFieldInfo* GetFieldTable();

    const CPath& GetCoarsePath() const { return m_coarse; }
    const CPath& GetFinePath() const { return m_fine; }

private:
    CPath m_coarse;
    uint32_t m_coarseIndex = 0;
    CPath m_fine;
    uint32_t m_fineIndex = 0;
    bool m_pathValid = false;
};

// Handles TASK_SET_TASK_LIST: starts the argument's "TaskList" unless the
// entity is dying or dead. Made from plain behaviour props.
class CSetTaskListBehavior final : public CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x6A1D3C58;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;

    static const QN::CFieldInfo* GetFieldTable() { return CGLEBehavior::GetFieldTable(); }

private:
    int OnSetTaskList(CGLETaskArgs* task);
};

}  // namespace EGL
