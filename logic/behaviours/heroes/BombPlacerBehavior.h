#pragma once

#include "logic/behaviours/heroes/PlacementAbility.h"

#include <cstdint>

namespace EGL {
class CGLETaskArgs;
}

namespace GGL {

// Ability 2: the hero walks to a point, sets down a bomb ("XD_Bomb1") there
// and walks back to where it stood (the task list "TL_PLACE_BOMB"). A point
// no path reaches moves to the nearest free cell within 1000 in the hero's
// sector; without one the order ends with the charge spent. A walk cut short
// gives the charge back. The type's props are plain hero ability props.
class CBombPlacerBehavior : public CPlacementAbility {
public:
    static constexpr uint32_t ClassId = 0x29AF8F97;
    static constexpr uint32_t AbilityId = 2;
    static constexpr int PlaceBombTask = 115;
    static constexpr int GoToTargetTask = 116;
    static constexpr int RetreatTask = 117;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    bool IsAbility(uint32_t ability) const override { return ability == AbilityId; }

    // The hero ability's fields, then "StartPosition", "TargetPosition", "PlacedBomb".
    static const QN::CFieldInfo* GetFieldTable();

private:
    void OnOrder(QN::CEvent* event);
    int OnPlaceBomb(EGL::CGLETaskArgs* task);
};

}  // namespace GGL
