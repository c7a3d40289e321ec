/*
 * Keeps a thief hidden, and hides it again once it has gone unseen for the set duration.
 * OnSecondPassed drives this with two counters: secondsLeftCamouflaged, where a value of 1 or more
 * means hidden, and secondsUntilCamouflaged, which counts down while the thief is visible. Showing
 * the thief means setting the first to 0, as OnRevealed does between two passes; the next pass
 * then starts the second at the full duration.
 */
#include "logic/behaviours/units/ThiefCamouflageBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Event.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/heroes/AbilityLinks.h"
#include "logic/behaviours/heroes/HeroBattleLink.h"
#include "logic/engine/Entity.h"
#include "logic/engine/Handlers.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/ResourceEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

namespace GGL {

namespace {

const QN::CPropsRegistration s_thiefCamouflageBehaviorProps(CThiefCamouflageBehavior::ClassId,
                                                            CCamouflageBehaviorProps::ClassId);

}  // namespace

const QN::CFieldInfo* CThiefCamouflageBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = CThiefCamouflageBehavior;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CCamouflageBehavior), CCamouflageBehavior::GetFieldTable()),
        CFieldInfo::Member("SecondsUntilCamouflaged", QN_FIELD_OFFSET(Self, secondsUntilCamouflaged), 4,
                           &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CThiefCamouflageBehavior::AddHandlers(uint32_t id) {
    CCamouflageBehavior::AddHandlers(id);
    if (EGL::CGLEEntity* entity = GetEntity())
        entity->AddEventHandler(HeroEvents::Revealed,
                                new EGL::TEventHandler<HeroEvents::Revealed, QN::CEvent, CThiefCamouflageBehavior>(
                                    this, &CThiefCamouflageBehavior::OnRevealed));
}

void CThiefCamouflageBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    CCamouflageBehavior::SetProps(props);
    ResetRecharge();
    secondsLeftCamouflaged = Duration();
}

int32_t CThiefCamouflageBehavior::Duration() const {
    return m_camouflageProps ? m_camouflageProps->durationSeconds : 0;
}

void CThiefCamouflageBehavior::OnRevealed(QN::CEvent* /*event*/) {
    secondsLeftCamouflaged = 0;
}

void CThiefCamouflageBehavior::OnSecondPassed() {
    EGL::CGLEEntity* thief = GetEntity();
    if (!thief)
        return;
    // A negative duration counts as 0 instead of turning into a huge unsigned number.
    const uint32_t duration = Duration() > 0 ? static_cast<uint32_t>(Duration()) : 0u;
    // Carrying goods comes before the other cases and holds the wait at its full length, so the
    // countdown starts only after the goods are gone.
    if (AbilityLinks::AskBool(*thief, SabotageEvents::CarriesGoods)) {
        secondsLeftCamouflaged = 0;
        secondsUntilCamouflaged = duration;
        return;
    }
    if (secondsLeftCamouflaged >= 1) {
        // Hidden: only a discoverer ends it.
        const EGL::CGLEEntity* discoverer = FindDiscoverer();
        if (!discoverer)
            return;
        EGL::CGlobalEventPoster::GetInstance().Post(CFeedbackEventBattling(FeedbackEvents::Battling, thief->GetPlayer(),
                                                                           thief->GetID(), thief->GetPosition(),
                                                                           discoverer->GetPlayer()));
        secondsLeftCamouflaged = 0;
        secondsUntilCamouflaged = duration;
    } else if (secondsUntilCamouflaged != 0) {
        if (IsDiscovererNear())
            secondsUntilCamouflaged = duration;
    } else {
        // Visible with no wait running yet, as after OnRevealed.
        secondsUntilCamouflaged = duration;
    }
    // With a duration of 0 no wait begins, and this return keeps the decrement below from
    // wrapping.
    if (secondsUntilCamouflaged == 0)
        return;
    // The second in which the wait is set already counts: a duration of 30 drops to 29 at once and
    // the thief hides on the 30th pass.
    if (--secondsUntilCamouflaged == 0) {
        // The recharge is reset before the charge is used. The result of TryUseCharge is not
        // looked at: the hidden seconds are set after it in either case.
        ResetRecharge();
        TryUseCharge();
        HeroBattle::ReleaseTargets(*thief);
        secondsLeftCamouflaged = Duration();
    }
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CThiefCamouflageBehavior);
