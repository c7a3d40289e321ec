#pragma once

#include "core/FieldTable.h"
#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/interfaces/C2DVector.h"
#include "logic/interfaces/NetEvents.h"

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

// A mine's pile running low (0x13002) or gone (0x13003): player, good, the mine's position.
class CFeedbackEventResourceRunningOut : public EGL::CNetEventPlayerID {
public:
    static constexpr uint32_t ClassId = 0x785F8C26;
    CFeedbackEventResourceRunningOut(uint32_t eventId, int32_t player, int32_t good, const EGL::C2DVector& where)
        : EGL::CNetEventPlayerID(eventId), resourceType(good), position(where) {
        playerId = player;
    }
    uint32_t GetClassIdentifier() const override { return ClassId; }

    int32_t resourceType = 0;
    EGL::C2DVector position;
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
