#pragma once

#include "core/FieldTable.h"
#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/interfaces/C2DVector.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/ResourceRunningOutEvent.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace GGL {

// "AmountToMine": what one mining step takes from the pile.
class CMineBehaviorProperties : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x6D28B5A7;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t amountToMine = 1;
};

// Claims the nearest resource pile when the mine is made (sending that pile's
// serfs away) and mines it on its workers' steps (0x10004): the pile goes
// down by "AmountToMine", the player gains that amount, with a warning when
// the pile crosses the rules' "ResourceDoodadWarnAmount" and a notice when it
// is used up. The mine falls when its pile goes (0x10003), drops the claim
// when it releases its base (0x1701B) and answers the pile's amount (0x10007).
class CMineBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0xDE005127;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    // Keeps the props, then claims the pile.
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    // The mine replaces another entity: claims the pile.
    void CopyStateFrom(EGL::CGLEEntity* oldEntity) override;
    static const QN::CFieldInfo* GetFieldTable();

    // The pile attached under ATTACHMENT_MINE_RESOURCE; 0 when none.
    uint32_t GetClaimedPile() const;
    void ClaimPile();
    void MineStep();

private:
    void OnMineStep(QN::CEvent* event);
    void OnPileGone(QN::CEvent* event);
    void OnGetAmount(QN::CEvent* event);
    void OnReleaseBase(QN::CEvent* event);

    const CMineBehaviorProperties* m_props = nullptr;
};

}  // namespace GGL
