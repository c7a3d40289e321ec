#pragma once

#include "logic/behaviours/leaders/LeaderBehavior.h"
#include "logic/behaviours/leaders/LeaderBehaviorProps.h"

#include <cstdint>

namespace GGL {

// The leader props, then "TurnIntoSerfTaskList": walks the battle serf home and turns it back.
class CBattleSerfBehaviorProps : public CLeaderBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0xFA2E053D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t turnIntoSerfTaskList = 0;
};

// A serf under arms: a leader without soldiers for "BattleSerfMaxSeconds".
// Counts the seconds down while alive and then becomes a "PU_Serf" again,
// with its health and, unless a mine holds it, the resource it worked on.
// The time left is saved and kept across loading.
class CBattleSerfBehavior : public CLeaderBehavior {
public:
    static constexpr uint32_t ClassId = 0x738D051D;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    // The leader's, then the full "BattleSerfMaxSeconds" (at creation only).
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;

    // The leader's table, then "JobMemoryResourceID" and "TimeBeforeChangeback".
    static const QN::CFieldInfo* GetFieldTable();

    // Replaces the battle serf by a serf; returns 1.
    int TurnIntoSerf();
    // The player's conversion building for the unit; 0 when none.
    uint32_t FindConversionBuilding();

    uint32_t jobMemoryResourceId = 0;
    int32_t timeBeforeChangeback = 0;

private:
    int OnGoToMainHouse(EGL::CGLETaskArgs* task);
    int OnTurnIntoSerf(EGL::CGLETaskArgs* task);
    void OnCallToArmsEnded(QN::CEvent* event);
    void OnCallToArms(QN::CEvent* event);
    void OnWorkResource(EGL::CEvent1Entity* event);
    void OnEverySecond(QN::CEvent* event);
    void OnGetSecondsLeft(QN::CEvent* event);

    const CBattleSerfBehaviorProps* m_battleSerfProps = nullptr;
};

}  // namespace GGL
