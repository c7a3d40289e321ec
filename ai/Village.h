#pragma once

#include "ai/Object.h"
#include "ai/VillageComponentExpansion.h"
#include "ai/VillageComponentSerf.h"

#include <cstdint>

namespace QN {
class IFormatter;
}

namespace GAI {

class CPlayer;

// A player's village: its serf part buys serfs and steers the idle ones,
// its expansion part works through the construction, upgrade and research
// queues.
class CVillage : public CObject {
public:
    static const CObjectTypeID TypeID;

    CVillage();
    void Init(CPlayer* owner);
    void Deactivate() override;
    void Update() override;
    CPlayer* GetOwner() const { return m_owner; }
    CVillageComponentSerf& GetSerf() { return m_serf; }
    CVillageComponentExpansion& GetExpansion() { return m_expansion; }

    // Block "GAIVillageTag": the serf part's block, then the expansion part's.
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    CPlayer* m_owner = nullptr;
    CVillageComponentSerf m_serf{*this};
    CVillageComponentExpansion m_expansion{*this};
};

}  // namespace GAI
