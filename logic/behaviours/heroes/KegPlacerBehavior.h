#pragma once

#include "logic/behaviours/heroes/HeroAbilityProps.h"
#include "logic/behaviours/heroes/PlacementAbility.h"

#include <cstdint>

namespace EGL {
class CGLEEntity;
class CGLETaskArgs;
}  // namespace EGL

namespace GGL {

class CKegPlacerBehaviorProperties : public CHeroAbilityProps {
public:
    static constexpr uint32_t ClassId = 0x4C080E87;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    float secondsNeededToArm = 5.0f;
    float secondsNeededToDisarm = 5.0f;
    uint32_t placeKegTaskList = 0;
    uint32_t disarmKegTaskList = 0;
    uint32_t kegEntityType = 0;
};

// Ability 16: the thief walks to a building of a hostile player (or a
// bridge), sets a keg of "KegEntityType" beside it, arms it for
// "SecondsNeededToArm" and walks back to where it stood. The disarm order
// (free of charge) walks to a keg and takes it away after
// "SecondsNeededToDisarm". An order broken off before the keg stands gives
// the charge back; after, a keg still being armed is removed.
class CKegPlacerBehavior : public CPlacementAbility {
public:
    static constexpr uint32_t ClassId = 0xBF115057;
    static constexpr uint32_t AbilityId = 16;
    static constexpr uint32_t NoCountdown = 0xFFFFFFFF;

    static constexpr int PlaceKegTask = 194;
    static constexpr int GoToKegTargetTask = 195;
    static constexpr int CheckGoToKegTargetTask = 196;
    static constexpr int RetreatTask = 197;
    static constexpr int DisarmKegTask = 198;
    static constexpr int GoToKegTask = 199;
    static constexpr int ArmingState = 31;
    static constexpr int DisarmingState = 32;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    bool IsAbility(uint32_t ability) const override { return ability == AbilityId; }

    // 1.0 without a countdown or a needed time; else 1 - left / needed.
    static float Progress(uint32_t countdown, float neededSeconds);
    // truncate(seconds / 0.1), 0 for no time, below the no-countdown mark.
    static uint32_t TurnsOf(float seconds);

    // The hero ability's fields, then "StartPosition", "TargetPosition",
    // "PlacedKeg", "TurnsUntilArmed", "TurnsUntilDisarmed".
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t turnsUntilArmed = NoCountdown;
    uint32_t turnsUntilDisarmed = NoCountdown;

private:
    void OnPlaceOrder(QN::CEvent* event);
    void OnDisarmOrder(QN::CEvent* event);
    void OnInterrupted(QN::CEvent* event);
    void OnLinkGone(QN::CEvent* event);
    void OnArmingProgress(QN::CEvent* event);
    void OnDisarmingProgress(QN::CEvent* event);
    int OnPlaceKeg(EGL::CGLETaskArgs* task);
    int OnCheckGoToTarget(EGL::CGLETaskArgs* task);
    int OnDisarmKeg(EGL::CGLETaskArgs* task);
    int OnArming(int thousandths);
    int OnDisarming(int thousandths);

    const CKegPlacerBehaviorProperties* m_kegProps = nullptr;
};

}  // namespace GGL
