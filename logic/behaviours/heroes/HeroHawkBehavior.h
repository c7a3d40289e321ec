#pragma once

#include "logic/behaviours/heroes/HeroAbility.h"
#include "logic/behaviours/heroes/HeroAbilityProps.h"

#include <cstdint>

namespace GGL {

class CHeroHawkBehaviorProps : public CHeroAbilityProps {
public:
    static constexpr uint32_t ClassId = 0x9E9325AD;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t hawkEntityType = 0;
    float hawkMaxRange = 0.0f;  // 0: no limit
};

// Ability 1: the hero keeps a hawk (held under ATTACHMENT_HERO_HAWK), made
// with the hero and again each time it wakes from a coma, and sends it to
// explore a point, at most "HawkMaxRange" away.
class CHeroHawkBehavior : public CHeroAbility {
public:
    static constexpr uint32_t ClassId = 0xFE5FCD9D;
    static constexpr uint32_t AbilityId = 1;
    static constexpr float FreeSearchRadius = 500.0f;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    bool IsAbility(uint32_t ability) const override { return ability == AbilityId; }

    static const QN::CFieldInfo* GetFieldTable();

private:
    // Makes a hawk at the hero and holds it; the link event only at creation.
    void MakeHawk(bool withLinkEvent);
    void OnSend(QN::CEvent* event);
    void OnHealthZero(QN::CEvent* event);
    void OnWoke(QN::CEvent* event);

    const CHeroHawkBehaviorProps* m_hawkProps = nullptr;
};

}  // namespace GGL
