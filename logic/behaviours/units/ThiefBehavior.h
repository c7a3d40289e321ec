#pragma once

#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>

namespace EGL {
class CGLEEntity;
class CGLETaskArgs;
}  // namespace EGL
namespace QN {
class CEvent;
}

namespace GGL {

class CThiefBehaviorProperties : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0xF06ABAB7;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t secondsNeededToSteal = 5;
    uint32_t minimumAmountToSteal = 1;
    uint32_t maximumAmountToSteal = 1;
    uint32_t carryingModelID = 0;
    uint32_t stealGoodsTaskList = 0;
    uint32_t secureGoodsTaskList = 0;
};

// The thief walks into a building of a hostile player, waits
// "SecondsNeededToSteal" seconds, takes a random amount of one good from the
// owner's stock and carries it to a refuge of its own player, whose stock
// receives it. Orders: 0x10102 steal from a building, 0x10103 bring the goods
// to a refuge. The turns left of a running theft are not saved: a thief
// loaded during a theft finishes it at once.
class CThiefBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x7AE64E17;

    static constexpr int GoToTargetTask = 186;
    static constexpr int CheckGoToTargetTask = 187;
    static constexpr int GoToSecureTask = 188;
    static constexpr int CheckGoToSecureTask = 189;
    static constexpr int StealGoodsTask = 190;
    static constexpr int SecureGoodsTask = 191;
    static constexpr int SetModelTask = 192;
    static constexpr int IdleTask = 193;
    static constexpr int StealState = 30;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override;

    // The amount of one theft: Min when Min and Max are equal, 0 when Max is
    // below Min (no draw then), else Min + one draw mod (Max - Min).
    static uint32_t DrawAmount(uint32_t minimum, uint32_t maximum);
    // The theft's progress, 0.0 .. 1.0.
    float GetProgress() const;

    // The base's fields, then "StolenAmount", "StolenType", "RobbedPlayerID".
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t stolenAmount = 0;
    int32_t stolenType = 0;
    int32_t robbedPlayerID = 0;
    uint32_t turnsToSteal = 0;  // not saved

private:
    EGL::CGLEEntity* TargetBuilding() const;
    EGL::CGLEEntity* SecureBuilding() const;
    // Battle targets released and the ability command set, when there is a battle behaviour.
    void PrepareBattle(EGL::CGLEEntity& thief);
    void WalkTo(EGL::CGLEEntity& building);
    void GoIdle();
    void Steal();
    // Hands the carried goods to the player (when present) and forgets them.
    void Deliver(int32_t player);
    void DropLinks();

    void OnStealOrder(QN::CEvent* event);
    void OnSecureOrder(QN::CEvent* event);
    void OnTargetLinkGone(QN::CEvent* event);
    void OnSecureLinkGone(QN::CEvent* event);
    void OnInterrupted(QN::CEvent* event);
    void OnIsThief(QN::CEvent* event);
    void OnCarriesGoods(QN::CEvent* event);
    void OnProgress(QN::CEvent* event);
    void OnStolenAmount(QN::CEvent* event);
    void OnStolenType(QN::CEvent* event);
    int OnGoToTarget(EGL::CGLETaskArgs* task);
    int OnCheckGoToTarget(EGL::CGLETaskArgs* task);
    int OnGoToSecure(EGL::CGLETaskArgs* task);
    int OnCheckGoToSecure(EGL::CGLETaskArgs* task);
    int OnStealGoods(EGL::CGLETaskArgs* task);
    int OnSecureGoods(EGL::CGLETaskArgs* task);
    int OnSetModel(EGL::CGLETaskArgs* task);
    int OnIdle(EGL::CGLETaskArgs* task);
    int OnStealState(int thousandths);

    const CThiefBehaviorProperties* m_props = nullptr;
};

}  // namespace GGL
