#pragma once

#include "ai/Entity.h"
#include "ai/EntityComponents.h"

#include <cstdint>

namespace QN {
class IFormatter;
}

namespace GAI {

class CArmy;

// The record of a serf or a leader: its unit class, its cell, its place in
// an army and the components that steer it.
class CEntityDynamic : public CEntity {
public:
    static const CObjectTypeID TypeID;
    static constexpr uint32_t NoArmy = 0xFFFFFFFF;

    CEntityDynamic();

    // Sorts the record into the player's serfs or leaders.
    void Init(uint32_t entityId, CPlayer* player) override;
    // Leaves the army's line and the player's list.
    void Deactivate() override;
    void Update() override;
    CVector GetPosition() const override { return m_movement.GetPosition(); }
    void SetEntityId(uint32_t entityId) override;

    bool IsSerf() const { return m_serf.IsEnabled(); }
    const CEntityComponentSerf& GetSerf() const { return m_serf; }
    CEntityComponentFight& GetFight() { return m_fight; }
    const CEntityComponentFight& GetFight() const { return m_fight; }
    CEntityComponentMovement& GetMovement() { return m_movement; }
    const CEntityComponentMovement& GetMovement() const { return m_movement; }
    CEntityComponentLine& GetLineLink() { return m_line; }
    const CEntityComponentLine& GetLineLink() const { return m_line; }
    CEntityComponentRefresh& GetRefresh() { return m_refresh; }
    const CEntityComponentRefresh& GetRefresh() const { return m_refresh; }
    // The distance in cells between the army's deployment point and the
    // record's cell, taken each turn while the leader has an army.
    float GetArmyDistance() const { return m_armyDistance; }
    bool IsPositionValid() const { return m_positionValid; }
    // Until the next update takes the entity's cell again.
    void InvalidatePosition() { m_positionValid = false; }
    uint32_t GetArmySlot() const { return m_armySlot; }
    void SetArmySlot(uint32_t slot) { m_armySlot = slot; }
    bool IsLeaderAiEnabled() const { return m_leaderAiEnabled; }
    void SetLeaderAiEnabled(bool enabled) { m_leaderAiEnabled = enabled; }

    // Block "GAIEntityDynamic". Loading refuses an army slot outside 0-9
    // (other than none) and values that are not finite.
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    // Whether the entity can be looked at this turn: a serf outside any
    // building, a leader not in training.
    bool IsAvailable() const;

    // The army whose deployment point the distance is taken to: the line's, else the connected one.
    const CArmy* GetArmy() const;

    CEntityComponentFight m_fight{*this};
    CEntityComponentMovement m_movement{*this};
    CEntityComponentLine m_line{*this};
    CEntityComponentRefresh m_refresh{*this};
    CEntityComponentSerf m_serf{*this};
    bool m_leaderAiEnabled = true;
    float m_armyDistance = 0.0f;
    bool m_positionValid = false;
    uint32_t m_armySlot = NoArmy;
};

// The unit class of an entity: 2 bow or cannon, 3 sword or other person
// unit, 4 cavalry, 5 spear, 8 headquarters, 7 other building, -1 anything else.
int32_t UnitClassOf(uint32_t entityId);

}  // namespace GAI
