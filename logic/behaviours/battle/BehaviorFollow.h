#pragma once

#include "core/Event.h"
#include "logic/engine/Behavior.h"
#include "logic/interfaces/C2DVector.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/CommandIds.h"

#include <cstdint>

namespace EGL {
class CEvent1Entity;
class CGLEEntity;
}

namespace GGL {

class CBehaviorFollow;

// Follow order: whom to follow, the distances in world units and the time-out in milliseconds.
class CEventFollowInfo : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x4F0C1A3D;
    CEventFollowInfo(uint32_t eventId = MovementEvents::Follow, uint32_t entity = 0, float success = 0.0f,
                     float failure = 0.0f, int32_t timeOutMs = 0)
        : QN::CEvent(eventId), entityId(entity), successDistance(success), failureDistance(failure),
          timeOutMs(timeOutMs) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }

    uint32_t entityId;
    float successDistance;
    float failureDistance;
    int32_t timeOutMs;
};

using CEventGetValueFollow = EGL::CEventGetValue<CBehaviorFollow*, 0x2B5C7E41>;

// Makes a moving entity follow another until it comes within the success
// distance (status 4), falls back to the failure distance or times out
// (status 3), or is cancelled (status 2). It runs in task state 4 (or is
// called by a derived behaviour's own state through FollowStep) and only
// sends position orders to the entity's movement behaviour, advancing it with
// the step's budget. The followed entity is held under
// ATTACHMENT_FOLLOWER_FOLLOWED; the end of every follow detaches it and posts
// 0x2000D so that the task list goes on. Time-outs count turns of 100 ms.
class CBehaviorFollow : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0xDBF96E77;
    static constexpr int FollowState = 4;

    enum Status : int32_t {
        StatusNone = 0,
        StatusFollowing = 1,
        StatusCancelled = 2,
        StatusFailed = 3,
        StatusReached = 4,
        StatusStarting = 5,
    };

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override { m_props = props; }
    // In the other entity's task states 4, 22 and 23 its follow, without the status.
    void CopyStateFrom(EGL::CGLEEntity* oldEntity) override;

    // One step with the budget (thousandths of a turn): -1 while following
    // goes on, -2 when it has ended.
    int FollowStep(int thousandths);
    // The followed entity's id (0 when none is held).
    uint32_t GetFollowedID() const;

    // The base's fields, then "SuccessDistance" ... "FollowStatus".
    static const QN::CFieldInfo* GetFieldTable();

    float successDistance = 0.0f;
    float failureDistance = 0.0f;
    int32_t timeOutTime = 0;  // turns; 0 or less: none
    int32_t startTurn = 0;
    EGL::C2DVector target;
    bool startFollowing = false;
    bool stopFollowing = false;
    int32_t followStatus = StatusNone;

protected:
    const EGL::CGLEBehaviorProps* m_props = nullptr;

private:
    void OnStart(QN::CEvent* event);
    void OnCancel(QN::CEvent* event);
    void OnFollowedVanished(QN::CEvent* event);
    void OnGetStatus(QN::CEvent* event);
    void OnResumed(QN::CEvent* event);
    void OnStep(QN::CEvent* event);
    void OnGetBehavior(QN::CEvent* event);
    int OnFollowState(int thousandths);

    void CancelFollow();
    void End();
    void SendTo(const EGL::C2DVector& point);
    // The movement's answer to one advance with the budget.
    int Advance(int thousandths);
};

}  // namespace GGL
