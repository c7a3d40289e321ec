#pragma once

#include "logic/engine/Behavior.h"
#include "logic/interfaces/C2DVector.h"
#include "logic/interfaces/slots/MovingEntitySlot.h"

#include <cstdint>
#include <memory>

namespace QN {
class CEvent;
}

namespace EGL {

class CEvent1Entity;
class CEventPosition;
class CEventPositionAndEntity;
class CEventPositionAndTaskState;
class CEventThousandthsGetInteger;
class CGLETaskArgs;
class CMovementBehavior;
class CMovementBehaviorProps;

// Moves a moving entity towards its target along waypoints and turns it, in
// task states 3 (moving) and 6 (turning), driven by the move events
// 0x20001-0x20003 and 0x2000F; pauses and resumes (0x2001F, 0x20020). Speeds
// are world units per second and radians per turn; a turn's budget is 1000
// thousandths. The path (GetNextWaypoint) and the speeds come from the derived
// class. The state handlers answer -1 (go on next turn), -2 (finished, no
// budget left) or the budget left after arriving.
class CMovementBehavior : public CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0xAC0E3657;
    static constexpr int MovingState = 3;
    static constexpr int TurningState = 6;

    // The display's view of the turn-start record.
    class CSlotMovingEntity final : public IMovingEntitySlot {
    public:
        explicit CSlotMovingEntity(const CMovementBehavior& owner) : m_owner(owner) {}
        void GetArgs(SSlotArgsMovingEntity* args) override;

    private:
        const CMovementBehavior& m_owner;
    };

    CMovementBehavior();
    ~CMovementBehavior() override;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    // Speed, rotation speed and move task list from movement props; 60, 18 and 0 otherwise.
    void SetProps(const CGLEBehaviorProps* props) override;
    void CopyStateFrom(CGLEEntity* oldEntity) override;

    // The movement interface of the derived classes.
    virtual void ResetPath() {}
    virtual float GetSpeed() = 0;
    virtual float GetRotationSpeed() = 0;
    virtual void GetNextWaypoint(C2DVector& waypoint) = 0;
    // Turns the entity by at most one turn's rotation; true when it may move on.
    virtual bool TurnTowards(float orientation) = 0;
    // True when a step from `from` to `candidate` reaches or passes the waypoint.
    virtual bool HasReached(const C2DVector& waypoint, const C2DVector& from, const C2DVector& candidate) = 0;
    virtual void OnOrientationChanged() {}

    // The speed after the entity's value modifier of kind 0.
    float GetModifiedSpeed() const;
    // Task state 3: moves by the budget (thousandths of a turn).
    int MovingStateHandler(int thousandths);
    // Task state 6: turns towards the target orientation.
    int TurningStateHandler(int thousandths);

    // The entity stands off the position it had at the start of this turn's
    // movement (0x20009); `entity` is the behaviour's own.
    bool HasLeftStartPosition(const CGLEEntity& entity) const;
    // The test of HasLeftStartPosition: `position` off `turnStart` on either axis.
    static bool IsOffTurnStart(const C2DVector& position, const C2DVector& turnStart);
    float GetSpeedFactor() const { return m_speedFactor; }
    // What 0x2000E sets.
    void SetSpeedFactor(float factor) { m_speedFactor = factor; }
    bool KeepsToBlocking() const { return m_keepToBlocking; }
    bool IsPauseRequested() const { return m_pauseRequested; }
    bool IsPauseInEffect() const { return m_pauseInEffect; }
    // The last step ran into a blocked cell.
    bool IsObstructed() const { return m_blockedAtWaypoint; }
    const SSlotArgsMovingEntity& GetTurnStart() const { return m_turnStart; }

    // The base's table, then the movement state.
    static const QN::CFieldInfo* GetFieldTable();

protected:
    float m_speed = 60.0f;
    float m_rotationSpeed = 18.0f;
    float m_speedFactor = 1.0f;
    uint32_t m_moveTaskList = 0;
    C2DVector m_nextWaypoint;
    float m_currentOrientation = 0.0f;
    bool m_waypointValid = false;

private:
    void OnMoveToEntity(CEvent1Entity* event);
    void OnMoveToEntityRelative(CEventPositionAndEntity* event);
    // CEventPosition, or CEventPositionAndEntity.
    void OnMoveToPosition(QN::CEvent* event);
    void OnMoveToPositionInState(CEventPositionAndTaskState* event);
    void OnAdvanceMovement(CEventThousandthsGetInteger* event);
    void OnAdvanceTurning(CEventThousandthsGetInteger* event);
    void OnHasLeftStartPosition(QN::CEvent* event);
    void OnGetSpeed(QN::CEvent* event);
    void OnGetMoveTaskList(QN::CEvent* event);
    void OnStop(QN::CEvent* event);
    void OnSetSpeedFactor(QN::CEvent* event);
    void OnGetSpeedFactor(QN::CEvent* event);
    void OnTurnTo(QN::CEvent* event);
    void OnGetMovementBehavior(QN::CEvent* event);
    void OnSuspending(QN::CEvent* event);
    void OnPause(QN::CEvent* event);
    void OnResume(QN::CEvent* event);
    void OnKeepsToBlocking(QN::CEvent* event);
    int OnTurnToTargetOrientation(CGLETaskArgs* task);
    int OnSetTargetOrientationRelative(CGLETaskArgs* task);

    // Sets the target and the moving states; `state` is the task state to take.
    void StartMoving(const C2DVector& target, bool keepToBlocking, int state);
    // One step of the behaviour's entity of at most `distance` from `from` to
    // the waypoint; answers the distance covered.
    float Step(CMovingEntity& entity, float distance, const C2DVector& from, bool& reached);
    bool HasLeftStartPosition() const;
    void RecordTurnStart();
    // As RecordTurnStart, for the behaviour's entity at hand.
    void RecordTurnStart(CGLEEntity& entity);
    // Sets the turn-start record and the entity's copy of its position.
    void SetTurnStart(CGLEEntity* entity, const SSlotArgsMovingEntity& turnStart);
    uint32_t GetIdleAnimation() const;
    uint32_t CurrentTurn() const;

    const CGLEBehaviorProps* m_props = nullptr;
    uint32_t m_lastTurn = 0;
    SSlotArgsMovingEntity m_turnStart;
    bool m_keepToBlocking = false;
    std::unique_ptr<CSlotMovingEntity> m_slot;
    uint32_t m_savedModel = 0;
    bool m_pauseRequested = false;
    bool m_pauseInEffect = false;
    bool m_blockedAtWaypoint = false;
};

}  // namespace EGL
