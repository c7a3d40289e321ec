#pragma once

#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace EGL {
class CGLETaskArgs;
}

namespace GGL {

// The travelling merchant's task lists: "InitTaskList" when it is made,
// "MoveOutTaskList" to its offer position, "MoveInTaskList" back in.
class CDorvainMerchantBehaviorProps : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0xDF6E2BB3;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t initTaskList = 0;
    uint32_t moveOutTaskList = 0;
    uint32_t moveInTaskList = 0;
};

// The travelling merchant of a merchant building, which makes it and holds
// it under ATTACHMENT_MERCHANT_TRADER. Its walks name positions relative to
// that building (TASK_GO_TO_POS); at its offer position
// (TASK_TRADER_OFFER_POS_REACHED) it stands in task state 29 with the
// script word 2 until the building calls it back in (0x13023, script word
// 0) or sends it out again (0x13024). 0x1302A answers the building's id, 0
// when it is gone. Without its building the walks do nothing and the lists
// go on. Saves nothing beyond the base: a loaded merchant keeps its task
// list and state through its entity.
class CDorvainMerchantBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0xAB50F013;
    static constexpr int OfferState = 29;
    static constexpr int ScriptWordCalledIn = 0;
    static constexpr int ScriptWordAtOffer = 2;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    // A new merchant: keeps the props and starts "InitTaskList".
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    // Only keeps the props.
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;

    // The building the merchant trades for; 0 when none.
    uint32_t GetBuilding() const;

private:
    int OnGoToPos(EGL::CGLETaskArgs* task);
    int OnOfferPosReached(EGL::CGLETaskArgs* task);
    int OnOfferState(int thousandths);
    void OnMoveOut(QN::CEvent* event);
    void OnMoveIn(QN::CEvent* event);
    void OnGetBuilding(QN::CEvent* event);

    const CDorvainMerchantBehaviorProps* m_props = nullptr;
};

}  // namespace GGL
