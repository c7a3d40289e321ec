#pragma once

#include "ai/Entity.h"

#include <cstdint>

namespace QN {
class IFormatter;
}

namespace GAI {

// What a destroyed building is built again as: its type (0 = not armed) and level.
struct CEntityComponentRebuild {
    uint32_t buildingType = 0;
    uint32_t upgradeLevel = 0;
};

// The record of a building: its kind, its fixed cell and what to build again
// when it is destroyed. It counts itself in its player's kind counters.
class CEntityStatic : public CEntity {
public:
    static const CObjectTypeID TypeID;

    CEntityStatic();

    void Init(uint32_t entityId, CPlayer* player) override;
    // Asks for the building again when armed, uncounts and unlists the record.
    void Deactivate() override;
    void Update() override {}
    CVector GetPosition() const override { return m_position; }

    int32_t GetKind() const { return m_kind; }
    bool IsPositionFixed() const { return m_positionFixed; }
    // Stores the building's type and upgrade level to build it again, when
    // it is an upgradeable building, no wall and no site of a player.
    void ArmRebuild();
    // Forgets the type: the building is not built again.
    void DisarmRebuild() { m_rebuild = {}; }
    // The building is not built again when it is destroyed.
    void ForgetRebuild() { m_rebuild = {}; }
    // Takes the entity's cell unless the position is fixed already.
    void FixPosition();
    const CEntityComponentRebuild& GetRebuild() const { return m_rebuild; }

    // Block "GAIEntityStatic".
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    // Queues the building again in the village, at its former level.
    void RequestRebuild(CPlayer& player) const;

    CEntityComponentRebuild m_rebuild;
    CVector m_position;
    bool m_positionFixed = false;
    int32_t m_kind = 0;
    // The kind counter Init raised; 0 when it raised none. Shutdown lowers only this one.
    int32_t m_countedKind = 0;
};

}  // namespace GAI
