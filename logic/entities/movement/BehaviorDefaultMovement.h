#pragma once

#include "logic/engine/MovementBehavior.h"
#include "logic/engine/PathFinder.h"

#include <cstdint>

namespace EGL {
class CPath;
class CEventPosition;
}

namespace GGL {

// Movement by hierarchical path finding: a coarse route over the tiling's
// tiles and a fine path of cells to the next coarse cell, walked way point by
// way point. Re-plans from the current position every 17 way points, at the
// end of a fine path and when a way point is blocked. Handles 0x1100D (start
// a path-finding move, task state 12), 0x1100E (the current way point) and
// 0x11017 (forget the path); dispatches 0x1100F to its entity at each way
// point reached. Speeds per turn are a tenth of the props' per-second values.
class CBehaviorDefaultMovement : public EGL::CMovementBehavior {
public:
    static constexpr uint32_t ClassId = 0x3B4EFD17;
    static constexpr int PathMovingState = 12;
    static constexpr int32_t ReplanAfter = 17;

    CBehaviorDefaultMovement() = default;
    ~CBehaviorDefaultMovement() override;
    CBehaviorDefaultMovement(const CBehaviorDefaultMovement&) = delete;
    CBehaviorDefaultMovement& operator=(const CBehaviorDefaultMovement&) = delete;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    // The engine's props, then a new path object of the kind.
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    // Keeps the loaded path object.
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    void CopyStateFrom(EGL::CGLEEntity* oldEntity) override;

    void ResetPath() override;
    float GetSpeed() override;
    float GetRotationSpeed() override;
    void GetNextWaypoint(EGL::C2DVector& waypoint) override;
    // One step of at most RotationSpeed radians (no speed factor); never waits.
    bool TurnTowards(float orientation) override;
    bool HasReached(const EGL::C2DVector& waypoint, const EGL::C2DVector& from,
                    const EGL::C2DVector& candidate) override;

    // The way-point provider; the soldier's kind adds the formation place.
    virtual EGL::C2DVector GetNextWayPoint();
    EGL::C2DVector Replan();
    void DropPassedCoarseCells();
    void PlanFinePath();
    EGL::C2DVector AdvanceWayPoint();

    // The answer to 0x1100E: the entity's position while it does not walk,
    // else the current fine way point or, without one, its target. Leaves
    // `position` as it is without a moving entity.
    void AnswerWayPoint(EGL::C2DVector& position) const;
    // The same for the behaviour's own entity, at hand as `entity`.
    void AnswerWayPoint(const EGL::CMovingEntity& entity, EGL::C2DVector& position) const;

    const EGL::CPath* GetFinePath() const { return m_finePath; }
    const EGL::CCoarsePath& GetCoarsePath() const { return m_coarsePath; }
    int32_t GetFineWayPointIndex() const { return m_fineWayPointIndex; }
    int32_t GetMovedFineWaypoints() const { return m_movedFineWaypoints; }
    bool IsPathingUsed() const { return m_pathingUsed; }

    // The engine's movement table, then the paths and counters.
    static const QN::CFieldInfo* GetFieldTable();

protected:
    // The kind's path object, bound to the entity where it keeps one.
    virtual EGL::CPath* CreatePath();

private:
    void OnPathMove(EGL::CEventPosition* event);
    void OnGetWayPoint(QN::CEvent* event);
    void OnForgetPath(QN::CEvent* event);
    // Drops the coarse cell at the tail of the ring.
    void DropCoarseCell();
    EGL::C2DVector OwnPosition() const;
    EGL::C2DVector PlannedWayPoint() const;
    void EndMoveInPlace();
    void ReplacePath(EGL::CPath* path);

    // The saved object pointer (owned; a raw pointer as the field table stores
    // it) and its view as a path, checked after loading.
    QN::IObject* m_pathObject = nullptr;
    EGL::CPath* m_finePath = nullptr;
    EGL::CCoarsePath m_coarsePath;
    int32_t m_fineWayPointIndex = -1;
    int32_t m_movedFineWaypoints = 0;
    bool m_pathingUsed = true;
};

}  // namespace GGL
