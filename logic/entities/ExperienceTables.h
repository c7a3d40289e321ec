#pragma once

#include <cstdint>

namespace GGL {

// One level of an experience class: nine values, -1 = not set.
struct CExperienceLevel {
    float damageAmount = -1.0f;
    float damageBonus = -1.0f;
    float healingPoints = -1.0f;
    float dodgeChance = -1.0f;
    float autoAttackRange = -1.0f;
    float maxRange = -1.0f;
    float speed = -1.0f;
    float exploration = -1.0f;
    float missChance = -1.0f;

    // Each copies its value out and answers whether the record sets it (>= 0).
    bool GetDamageAmount(float& v) const { return Get(damageAmount, v); }
    bool GetDamageBonus(float& v) const { return Get(damageBonus, v); }
    bool GetHealingPoints(float& v) const { return Get(healingPoints, v); }
    bool GetDodgeChance(float& v) const { return Get(dodgeChance, v); }
    bool GetAutoAttackRange(float& v) const { return Get(autoAttackRange, v); }
    bool GetMaxRange(float& v) const { return Get(maxRange, v); }
    bool GetExploration(float& v) const { return Get(exploration, v); }
    bool GetMissChance(float& v) const { return Get(missChance, v); }

private:
    static bool Get(float value, float& out) {
        out = value;
        return value >= 0.0f;
    }
};

// Experience classes: Sword 0, Bow 1, Spear 2, CavalryLight 3,
// CavalryHeavy 4, Cannon 5, Rifle 6.
// The experience tables of the fighting units. The behaviours that own them
// set them before main and load them on first use; where none are set (the
// entities without their behaviours, in tests) no level has a bonus.
class IExperienceTables {
public:
    virtual ~IExperienceTables() = default;
    // Loads the tables when they are not yet loaded.
    virtual void EnsureLoaded() = 0;
    // The record of the level of the class; null when there is none.
    virtual const CExperienceLevel* GetLevel(int32_t experienceClass, int32_t level) = 0;
};

// The tables in use; null while none are set. Not owned.
IExperienceTables* GetExperienceTables();
// Null: none.
void SetExperienceTables(IExperienceTables* tables);

}  // namespace GGL
