#pragma once

#include "core/Event.h"

#include <cstdint>

namespace GGL {

// Questions and orders to a hero about one ability (an id of the table
// "Abilities"). The hero's ability that handles the id writes its answer
// into `value`; without one the value stays as it was sent.
class CEventHeroAbilityGetInteger : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x8A68CFDD;
    explicit CEventHeroAbilityGetInteger(uint32_t eventId = 0, uint32_t abilityId = 0)
        : QN::CEvent(eventId), ability(abilityId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The event's fields, then "Value" and "AbilityID".
    static const QN::CFieldInfo* GetFieldTable();

    int32_t value = 0;
    uint32_t ability = 0;
};

class CEventHeroAbilityInteger : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x1AF5F87D;
    explicit CEventHeroAbilityInteger(uint32_t eventId = 0, int32_t sentValue = 0, uint32_t abilityId = 0)
        : QN::CEvent(eventId), value(sentValue), ability(abilityId) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The event's fields, then "Value" and "AbilityID".
    static const QN::CFieldInfo* GetFieldTable();

    int32_t value = 0;
    uint32_t ability = 0;
};

}  // namespace GGL
