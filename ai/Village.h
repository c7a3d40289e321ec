#pragma once

#include "ai/Object.h"

#include <cstdint>

namespace QN {
class IFormatter;
}

namespace GAI {

class CPlayer;

// A player's village. It holds its owner and its saved block; building,
// researching and upgrading come with the village's own work.
class CVillage : public CObject {
public:
    static const CObjectTypeID TypeID;

    CVillage();
    void Init(CPlayer* owner);
    void Deactivate() override;
    void Update() override {}
    // Asks for the type to be built again at the cell (a destroyed building).
    void AddConstruction(uint32_t, float, float, int32_t) {}

    // Block "GAIVillageTag".
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    CPlayer* m_owner = nullptr;
};

}  // namespace GAI
