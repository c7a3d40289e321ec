#pragma once

#include "logic/behaviours/heroes/HeroAbility.h"
#include "logic/behaviours/heroes/HeroAbilityProps.h"
#include "logic/interfaces/slots/CamouflageSlot.h"

#include <cstdint>

namespace GGL {

class CCamouflageBehaviorProps : public CHeroAbilityProps {
public:
    static constexpr uint32_t ClassId = 0xD7898E5D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t durationSeconds = 0;
    float discoveryRange = 0.0f;
};

// Ability 5: the hero is hidden from every player its player does not call
// friendly for "DurationSeconds" seconds. A military unit of such a player
// within "DiscoveryRange" (scaled by rain or snow), an attack order or a hit
// ends it early. Who the hero is hidden from is asked through the slot.
class CCamouflageBehavior : public CHeroAbility, public ICamouflageSlot {
public:
    static constexpr uint32_t ClassId = 0xE2D7A5DD;
    static constexpr uint32_t AbilityId = 5;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    bool IsAbility(uint32_t ability) const override { return ability == AbilityId; }
    // One second of hiding passes; a discoverer near ends it.
    virtual void OnSecondPassed();

    void GetArgs(SSlotArgsCamouflage* args) override { FillSlotArgs(args); }
    void FillSlotArgs(SSlotArgsCamouflage* args) const;
    bool IsCamouflaged() const { return secondsLeftCamouflaged > 0; }

    // The hero ability's fields, then "SecondsLeftCamouflaged".
    static const QN::CFieldInfo* GetFieldTable();

    int32_t secondsLeftCamouflaged = 0;

protected:
    // A military unit of a player not friendly to the hero's stands within the range.
    bool IsDiscovererNear() const;
    // The first such unit the search meets; null when none.
    const EGL::CGLEEntity* FindDiscoverer() const;

    const CCamouflageBehaviorProps* m_camouflageProps = nullptr;

private:
    void OnOrder(QN::CEvent* event);
    void OnSecond(QN::CEvent* event);
    void OnAskCamouflaged(QN::CEvent* event);
    void OnReveal(QN::CEvent* event);
    void OnGetDuration(QN::CEvent* event);
    void OnGetSecondsLeft(QN::CEvent* event);
};

}  // namespace GGL
