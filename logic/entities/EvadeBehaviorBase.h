#pragma once

#include "logic/engine/Behavior.h"

#include <cstdint>

namespace EGL {
class CEventEntityGetBool;
}

namespace QN {
class CEvent;
}

namespace GGL {

class CEvasionIdSet;

// The shared part of the evasion requests of workers, soldiers and leaders.
// It handles 0x1100F (the unit's way is blocked: RequestEvasionOfUnit) and
// answers 0x11018 (is the named unit within 150 of this one). A request asks
// the person units within 150.
class CEvadeBehaviorBase : public EGL::CGLEBehavior {
public:
    static constexpr float SearchRadius = 150.0f;

    void AddHandlers(uint32_t entityId) override;

    // The request of a blocked unit: gathers the unit's evasion chain and
    // asks the units around it to make way, leaving that chain out.
    virtual void RequestEvasionOfUnit();

    // Settles who steps aside around this behaviour's unit E, leaving out E
    // and the ids of `excluded`: E steps aside for every unit that outranks it
    // (and raises their priority); when none does, every free unit that ranks
    // lower or level and takes part steps aside for E, and E's priority grows.
    void RequestEvasion(const CEvasionIdSet& excluded);

private:
    void OnStartRequest(QN::CEvent* event);
    void OnIsWithinReach(EGL::CEventEntityGetBool* event);
};

}  // namespace GGL
