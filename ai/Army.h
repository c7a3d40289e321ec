#pragma once

#include "ai/Object.h"

namespace QN {
class IFormatter;
}

namespace GAI {

class CPlayer;

// One of a player's ten armies. It holds its owner and its saved block;
// gathering, marching and fighting in formation come with the armies' own work.
class CArmyFighting : public CObject {
public:
    static const CObjectTypeID TypeID;

    CArmyFighting();
    void Init(CPlayer* owner);
    void Deactivate() override;
    void Update() override {}
    // Drops a target that is no longer usable or hostile.
    void ValidateTarget() {}
    CPlayer* GetOwner() const { return m_owner; }

    // Block "GAIArmyTag".
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    CPlayer* m_owner = nullptr;
};

}  // namespace GAI
