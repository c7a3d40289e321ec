#pragma once

#include "ai/Anchor.h"
#include "ai/Formation.h"
#include "ai/Object.h"
#include "ai/State.h"

#include <cstdint>

namespace QN {
class IFormatter;
}

namespace GAI {

class CEntityDynamic;
class CPlayer;

// One of a player's ten armies: leaders in a formation whose deployment
// point the army moves. It starts the point at its anchor or near the enemy
// and then, every 15 to 20 game seconds, moves it one path step toward the
// nearest enemy (anchored: toward the point of the rode circle that faces
// it). While a script's waypoints run, the current waypoint takes the place
// of its own moves. Positions are cells, times game seconds.
class CArmy : public CObject {
public:
    enum EState : int32_t { NotStarted = 0, Holding = 11, Advancing = 12, Retreating = 13 };

    CArmy(const CObjectTypeID& type, int32_t kind);

    // State 0 without duration, the owner, then active.
    void Init(CPlayer* owner);
    void Update() override { Step(); }
    // Lets the target drop an enemy that is no longer usable or hostile.
    void ValidateTarget() { m_formation.GetTarget().Validate(); }
    // Takes the leader into the formation once the army has started and the
    // leader's AI is on; otherwise nothing.
    void AddLeader(CEntityDynamic& record);

    CPlayer* GetOwner() const { return m_owner; }
    // The army's slot with its owner (0-9); -1 without owner.
    int32_t GetSlot() const;
    CFormation& GetFormation() { return m_formation; }
    const CFormation& GetFormation() const { return m_formation; }
    CAnchor& GetAnchor() { return m_anchor; }
    const CState& GetState() const { return m_state; }
    bool IsAlwaysAggressive() const { return m_alwaysAggressive; }
    void SetAlwaysAggressive() { m_alwaysAggressive = true; }
    int32_t GetKind() const { return m_kind; }

    // Block "GAIArmyTag".
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

protected:
    virtual void Step() = 0;
    // The anchor, else the halving average of the hostile moving leaders in
    // no line, else the owner's anchor; copied into the deployment point.
    void ComputeStartDeployment();
    CVector FindStartPosition(bool& found) const;

    bool m_alwaysAggressive = false;
    CState m_state;
    CFormation m_formation;
    CAnchor m_anchor;
    int32_t m_kind;
    CPlayer* m_owner = nullptr;
};

// The army that is made: its step runs the waypoint hand-off and the state
// machine 0 -> 11 -> 12 -> 11 (waiting 15 + 5r s); state 13 is never entered.
class CArmyFighting : public CArmy {
public:
    static const CObjectTypeID TypeID;

    CArmyFighting();

protected:
    void Step() override;

private:
    // One path step of the deployment point toward the target (or 10 cells
    // east), limited to the rode circle when anchored.
    void Advance();
    // The current waypoint takes the place of the army's own point: the
    // deployment's when anchored, else the anchor's.
    void FollowWaypoint();
};

}  // namespace GAI
