#pragma once

#include "gui/game/State.h"
#include "gui/game/EntityCommandStates.h"

#include <vector>

// The command states aimed at a ground position: the walk family (walk,
// attack move, bomb, torch, patrol), binoculars and hawk.
namespace GGUI {

// Walks the selection: each actor goes to its slot of a formation three
// abreast, 500 world units apart, rows behind the target; with Shift held
// the clicks only collect waypoints. A worker is not sent: feedback 0x23003.
class CWalkCommandState : public CPositionCommandState {
public:
    GGUI_STATE_IDENTITY(0xC6BF8157, "WalkCommand")
    // The actor is a person and its free position near the target lies in the world, unblocked.
    bool CheckTarget(const SCommandTarget& target, uint32_t actor) override;
    bool Execute(const SCommandTarget& target, SActorRecord* actor) override;
    void ExecuteAt(uint32_t actor, float x, float y, float orientation) override;

    const std::vector<SCommandTarget>& GetWaypoints() const { return m_waypoints; }

protected:
    // The actor's slot of the formation at the target.
    EGL::C2DVector FormationPosition(const SCommandTarget& target, const SActorRecord& actor) const;
    // With Shift held a click only adds a waypoint: it is acknowledged and true answered.
    bool KeepsCollecting(const SCommandTarget& target);
    // `record`, or else `single` filled for the first selected actor alone.
    SActorRecord* RecordOrFirstActor(SActorRecord* record, SActorRecord& single) const;

    std::vector<SCommandTarget> m_waypoints;
};

class CAttackMoveCommandState final : public CWalkCommandState {
public:
    GGUI_STATE_IDENTITY(0x10BEA906, "AttackMoveCommand")
    void ExecuteAt(uint32_t actor, float x, float y, float orientation) override;
};

class CPlaceBombCommandState final : public CWalkCommandState {
public:
    GGUI_STATE_IDENTITY(0x2AEB8F66, "PlaceBombCommand")
    void ExecuteAt(uint32_t actor, float x, float y, float orientation) override;
};

class CPlaceTorchState final : public CWalkCommandState {
public:
    GGUI_STATE_IDENTITY(0xA55B7457, "PlaceTorch")
    void ExecuteAt(uint32_t actor, float x, float y, float orientation) override;
};

// Shift-clicks collect waypoints; the click without Shift sends each actor a
// patrol path with one formation position per waypoint (0x11025).
class CPatrolCommandState final : public CWalkCommandState {
public:
    GGUI_STATE_IDENTITY(0xC2DE9816, "PatrolCommand")
    bool Execute(const SCommandTarget& target, SActorRecord* actor) override;
    void ExecuteAt(uint32_t actor, float x, float y, float orientation) override;

private:
    std::vector<EGL::C2DVector> m_path;
};

// Looks through the binoculars at a position inside the world (0x11048).
class CScoutBinocularsCommandState : public CPositionCommandState {
public:
    GGUI_STATE_IDENTITY(0x19F674B7, "ScoutBinocularsCommand")
    bool CheckTarget(const SCommandTarget& target, uint32_t actor) override;
    bool Execute(const SCommandTarget& target, SActorRecord* actor) override;
    void ExecuteAt(uint32_t actor, float x, float y, float orientation) override;
};

// Sends the hawk to a position inside the world (0x1102C).
class CSendHawkCommandState final : public CScoutBinocularsCommandState {
public:
    GGUI_STATE_IDENTITY(0xC7454326, "SendHawkCommand")
    void ExecuteAt(uint32_t actor, float x, float y, float orientation) override;
};

}  // namespace GGUI
