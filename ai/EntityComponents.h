#pragma once

#include "ai/State.h"
#include "ai/Timer.h"
#include "ai/Vector.h"

#include <cstdint>

namespace QN {
class IFormatter;
}

// The parts of a dynamic entity record. Each keeps its saved state; their
// decisions (fighting, moving, refilling soldiers, serf work) come with the
// armies and the village.
namespace GAI {

class CEntityDynamic;

class CEntityComponentFight {
public:
    void Update() {}
    // Block "GAIEntityComponentFightTag": the state, then firstInLine.
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    CState m_state;
    int32_t m_firstInLine = 0;
};

class CEntityComponentMovement {
public:
    void Update() {}
    // The record's position: the entity's cell.
    const CVector& GetPosition() const { return m_position; }
    void SetPosition(const CVector& cell) { m_position = cell; }
    // Block "GAIEntityComponentMovementTag": the state, then goal, position
    // and previous position as vector blocks.
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    CState m_state;
    CVector m_goal;
    CVector m_position;
    CVector m_previousPosition;
};

// The link to the line of an army's formation that holds the leader.
class CEntityComponentLine {
public:
    void Update() {}
    bool IsInLine() const { return false; }
    void Leave() {}
    // Block "GAIEntityComponentLineTag": empty.
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);
};

class CEntityComponentRefresh {
public:
    void Update() {}
    // Block "GAIEntityComponentRefreshTag": barracks id, soldiers, the timer,
    // the state, the maximum number of soldiers.
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    uint32_t m_barracksId = 0;
    int32_t m_soldiers = 0;
    CTimer m_timer{3.0f};
    CState m_state;
    int32_t m_maxSoldiers = 0;
};

class CEntityComponentSerf {
public:
    void Update() {}
    bool IsEnabled() const { return m_enabled; }
    void Enable() { m_enabled = true; }
    // Block "GAIEntityComponentSerfTag": the state, then the enabled flag.
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    CState m_state;
    bool m_enabled = false;
};

}  // namespace GAI
