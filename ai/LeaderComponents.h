#pragma once

#include "ai/State.h"
#include "ai/Timer.h"
#include "ai/Vector.h"

#include <cstdint>

namespace QN {
class IFormatter;
}

// The parts of a dynamic entity record that make it a leader of an army:
// it fights, walks to its slot in its formation line and refills its
// soldiers at a barracks. They act only through the computer players'
// events and read the game through their queries. Positions are cells,
// times game seconds.
namespace GAI {

class CArmy;
class CEntity;
class CEntityDynamic;
class CFormation;
class CLine;

// Finds and attacks enemies and keeps the leader near its formation.
// Melee leaders search 15 cells around themselves (22.5 on the rear line)
// and prefer bows and cannons (spears also cavalry); ranged leaders shoot
// the formation's target within 32 cells and watch 5 cells around them.
class CEntityComponentFight {
public:
    explicit CEntityComponentFight(CEntityDynamic& record) : m_record(record) {}

    void Update();
    // The formation holds a usable target within 20 cells, or the fight state is not 0.
    bool IsEngaged() const;
    void SetFirstInLine(bool first) { m_firstInLine = first ? 1 : 0; }
    int32_t GetFirstInLine() const { return m_firstInLine; }
    const CState& GetState() const { return m_state; }
    // The enemy of this turn's search; null outside the update.
    CEntity* GetEnemy() const { return m_enemy; }

    // Block "GAIEntityComponentFightTag": the state, then firstInLine.
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    void UpdateMelee();
    void UpdateRanged();
    // Event 0x15002 when the army is always aggressive.
    void Hold() const;
    // A move to the rear line's first slot, else to the deployment point
    // (those cells checked for walking when checkFree).
    void FallBack(bool checkFree) const;
    // Farther than 45 cells from the rear line's first slot.
    bool IsFarFromRear() const;
    void Attack(const CEntity& enemy) const;

    CEntityDynamic& m_record;
    CState m_state;
    int32_t m_firstInLine = 0;
    CEntity* m_enemy = nullptr;
};

// Walks the leader to its slot: states 0-5 (start, toward the deployment
// point, toward the slot, walking, arrived, standing).
class CEntityComponentMovement {
public:
    explicit CEntityComponentMovement(CEntityDynamic& record) : m_record(record) {}

    void Update();
    // A new slot position (clamped and freed when outside the grid); a slot
    // that moves by more than the root of 5 cells while walking restarts state 2.
    void UpdateSlot(CVector slot);
    // A move order to a walkable cell (attack-move when the army is always
    // aggressive); false, nothing sent, for any other cell.
    bool MoveTo(const CVector& cell);

    // The record's position: the entity's cell.
    const CVector& GetPosition() const { return m_position; }
    void SetPosition(const CVector& cell) { m_position = cell; }
    const CVector& GetGoal() const { return m_goal; }
    const CState& GetState() const { return m_state; }

    // Block "GAIEntityComponentMovementTag": the state, then goal, position
    // and previous position as vector blocks.
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    CState m_state;
    CVector m_goal;
    CVector m_position;
    CVector m_previousPosition;
    CEntityDynamic& m_record;
};

// The link to the line of an army's formation that holds the leader.
class CEntityComponentLine {
public:
    explicit CEntityComponentLine(CEntityDynamic& record) : m_record(record) {}

    // A leader connected to an army and in no line joins it when its formation has room.
    void Update();
    void Set(CLine* line) { m_line = line; }
    void Clear() { m_line = nullptr; }
    // Asks the line's formation to let the leader go.
    void Leave();
    bool IsInLine() const { return m_line != nullptr; }
    CLine* GetLine() const { return m_line; }
    // The formation and the army of the line; null outside any.
    CFormation* GetFormation() const;
    CArmy* GetArmy() const;

    // Block "GAIEntityComponentLineTag": empty (the lines keep their members).
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    CLine* m_line = nullptr;
    CEntityDynamic& m_record;
};

// Sends the leader to the nearest recruiting building of its kind in its
// sector when it has fewer than 0.75 of its wanted soldiers (whole), and buys
// soldiers there until it has them all (every 3 s).
class CEntityComponentRefresh {
public:
    enum EState : int32_t { Refreshing = 15, Idle = 16 };

    explicit CEntityComponentRefresh(CEntityDynamic& record) : m_record(record) {}

    void Update();
    // Stores n, lowered to the leader's soldier limit.
    void SetMaxNumberOfSoldiers(int32_t n);
    // Fewer soldiers than 0.75 of the maximum, cut to a whole number.
    bool NeedsSoldiers() const;
    int32_t GetState() const { return m_state.Get(); }
    int32_t GetSoldiers() const { return m_soldiers; }
    int32_t GetMaxSoldiers() const { return m_maxSoldiers; }
    uint32_t GetBarracksId() const { return m_barracksId; }

    // Block "GAIEntityComponentRefreshTag": barracks id, soldiers, the timer,
    // the state, the maximum number of soldiers.
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    // The nearest building of the leader's recruiting kind in its sector; 0 when none.
    uint32_t FindRecruitingBuilding() const;

    CEntityDynamic& m_record;
    uint32_t m_barracksId = 0;
    int32_t m_soldiers = 0;
    CTimer m_timer{3.0f};
    CState m_state{Idle};
    int32_t m_maxSoldiers = 0;
};

}  // namespace GAI
