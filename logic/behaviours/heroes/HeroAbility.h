#pragma once

#include "logic/engine/Behavior.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace GGL {

class CHeroAbilityProps;

// The base of every hero ability. It owns the ability's charge: whole game
// seconds, filled by one each second while the hero lives, up to the props'
// "RechargeTimeSeconds". A use empties it, death empties it, scripts set it
// (clamped). Events that name an ability number reach every ability of the
// hero; only the one whose IsAbility matches answers. A new hero starts with
// every ability ready; a loaded one keeps its saved charge.
class CHeroAbility : public EGL::CGLEBehavior {
public:
    // Registers the charge handlers; derived abilities call it first.
    void AddHandlers(uint32_t entityId) override;
    // Keeps the props and fills the charge.
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    // Keeps the props; the charge stays as loaded.
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;

    // True for the ability number this class carries out.
    virtual bool IsAbility(uint32_t ability) const = 0;
    virtual bool IsRechargeDone() const;
    // Empties a full charge and answers true; false (nothing changed) otherwise.
    virtual bool TryUseCharge();
    // Gives back the charge of a use that could not be carried out.
    void ResetRecharge();
    // "RechargeTimeSeconds"; 0 without props.
    int32_t GetRechargeTime() const;

    // The base's fields, then "SecondsCharged".
    static const QN::CFieldInfo* GetFieldTable();

    int32_t secondsCharged = 0;

protected:
    const CHeroAbilityProps* m_abilityProps = nullptr;

private:
    void OnSecond(QN::CEvent* event);
    void OnGetRechargeTime(QN::CEvent* event);
    void OnGetCharge(QN::CEvent* event);
    void OnSetCharge(QN::CEvent* event);
    void OnSupported(QN::CEvent* event);
    void OnHealthZero(QN::CEvent* event);
};

}  // namespace GGL
