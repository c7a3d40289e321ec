#pragma once

#include "logic/behaviours/heroes/HeroAbility.h"
#include "logic/behaviours/heroes/HeroAbilityProps.h"

#include <cstdint>

namespace GGL {

class CRangedEffectAbilityProps : public CHeroAbilityProps {
public:
    static constexpr uint32_t ClassId = 0xC025B92D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    bool affectsOwn = false;
    bool affectsFriends = false;
    bool affectsNeutrals = false;
    bool affectsHostiles = false;
    bool affectsMilitaryOnly = false;
    bool affectsLongRangeOnly = false;
    float range = 0.0f;
    int32_t durationInSeconds = 0;
    float damageFactor = 1.0f;
    float armorFactor = 1.0f;
    float healthRecoveryFactor = 0.0f;
    uint32_t effect = 0;
    uint32_t healEffect = 0;
};

// Ability 6: the use (0x1601C) marks the units around the hero as affected
// (ATTACHMENT_HERO_AFFECTED from the hero) for "DurationInSeconds", heals
// them once by a share of their maximum health, and gathers them anew each
// second while it lasts. Affected units ask the hero for its damage and
// armour factors; the ability changes nothing else about them.
class CRangedEffectAbility : public CHeroAbility {
public:
    static constexpr uint32_t ClassId = 0xF622BC1D;
    static constexpr uint32_t AbilityId = 6;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    bool IsAbility(uint32_t ability) const override { return ability == AbilityId; }

    // The base's fields, then "SecondsLeft".
    static const QN::CFieldInfo* GetFieldTable();

    int32_t secondsLeft = 0;

private:
    void OnUse(QN::CEvent* event);
    void OnSecond(QN::CEvent* event);
    void OnHealthZero(QN::CEvent* event);
    void OnDamageFactor(QN::CEvent* event);
    void OnArmorFactor(QN::CEvent* event);
    void OnDuration(QN::CEvent* event);
    void OnSecondsLeft(QN::CEvent* event);

    void Collect();
    void ReleaseAll();
    void Heal();
    bool PassesDiplomacy(int32_t other) const;

    const CRangedEffectAbilityProps* m_rangedProps = nullptr;
};

}  // namespace GGL
