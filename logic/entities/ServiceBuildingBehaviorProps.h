#pragma once

#include "core/FieldTable.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>
#include <vector>

namespace GGL {

// The work a serving building (the market, the university) does per step:
// "InitialWorkAmount", raised by "Work" records once their technology is
// researched by the building's player.
class CServiceBuildingBehaviorProperties : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0xAF007567;

    struct SWork {
        uint32_t technology = 0;
        float workAmount = 1.0f;
    };

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    // The greatest of "InitialWorkAmount" and the amounts of the player's
    // researched technologies; the base value for a player not present.
    float GetWorkAmount(int32_t player) const;
    // The same, asking `researched(technology)`.
    template <class Researched>
    float GetWorkAmountWith(Researched researched) const {
        float value = initialWorkAmount;
        for (const SWork& record : work)
            if (record.workAmount > value && researched(record.technology))
                value = record.workAmount;
        return value;
    }

    float initialWorkAmount = 0.0f;
    std::vector<SWork> work;
};

// Whether the present player has researched the technology (state 4).
bool HasResearched(int32_t player, uint32_t technology);

}  // namespace GGL
