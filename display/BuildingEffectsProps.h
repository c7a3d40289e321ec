#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"

#include <cstdint>
#include <vector>

namespace QN {
class IStream;
}

namespace GD {

// The models that damaged and destroyed buildings show and the health
// fractions at which they show, from "Data\Config\BuildingEffects.xml"
// (model names through GD::GetModelIdFieldHandler: an unknown one reads as 0).
// Picks are display-only: they step the object's own seed, never the game
// logic's generator, and the seed is not saved.
class CBuildingEffectsProps : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0xFC5B7F67;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    // Reads the file over the current values. Throws QN::CFileException when
    // it is missing and QN::CMessageException when it is malformed.
    void Load(const char* path);
    void Read(QN::IStream& stream, const char* sourceName);

    // A model of the list at random: seed = seed x 1812433253 + 1, index =
    // (seed >> 16) mod length. An empty list answers 0 and keeps the seed.
    uint32_t PickDamageModel();
    uint32_t PickDestroyModel();
    float GetHealthNoDamage() const { return healthNoDamageEffects; }
    float GetHealthAllDamage() const { return healthAllDamageEffects; }
    uint32_t GetSeed() const { return seed; }

    float healthNoDamageEffects = 0.5f;   // at or above: no damage model
    float healthAllDamageEffects = 0.1f;  // below: all of them
    std::vector<uint32_t> damageEffects;
    std::vector<uint32_t> destroyEffects;
    uint32_t seed = 0;

private:
    uint32_t Pick(const std::vector<uint32_t>& models);
};

}  // namespace GD
