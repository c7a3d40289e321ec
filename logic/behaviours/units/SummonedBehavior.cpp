/*
 * Kills the entity it belongs to when the SummonerGone event reaches that entity: AddHandlers
 * hooks the event up, and OnSummonerGone answers it with damage equal to the health that is left.
 */
#include "logic/behaviours/units/SummonedBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/engine/Entity.h"
#include "logic/engine/Handlers.h"
#include "logic/interfaces/events/HeroEventIds.h"

namespace GGL {

namespace {

const QN::CPropsRegistration s_summonedBehaviorProps(CSummonedBehavior::ClassId, CSummonedBehaviorProps::ClassId);

}  // namespace

void CSummonedBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    if (EGL::CGLEEntity* entity = GetEntity()) {
        entity->AddEventHandler(HeroEvents::SummonerGone,
                                new EGL::TEventHandler<HeroEvents::SummonerGone, QN::CEvent, CSummonedBehavior>(
                                    this, &CSummonedBehavior::OnSummonerGone));
    }
}

void CSummonedBehavior::OnSummonerGone(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* entity = GetEntity();
    // An entity whose health is already 0 is left alone, so one that is dying is not hurt a second
    // time. The hit is whatever health remains: at 35 health it is 35.
    if (entity && entity->GetHealth() >= 1)
        entity->Hurt(entity->GetHealth());
}

const QN::CFieldInfo* CSummonedBehavior::GetFieldTable() {
    // A table of its own: the saved class is found by it.
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        QN::CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CSummonedBehaviorProps);
QN_REGISTER_CLASS(GGL::CSummonedBehavior);
