/*
 * Ends an entity's life through ordinary damage once its countdown has run out. The remaining
 * seconds belong to the behaviour and are saved with it, while the full lifespan is read from the
 * props. SetProps or SetPropsAfterLoad binds those props, and the once-a-second event then drives
 * the countdown. The two queries read the same values and change nothing.
 */
#include "logic/entities/LimitedLifespanBehavior.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/engine/Entity.h"
#include "logic/engine/Handlers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"

namespace GGL {

const QN::CFieldInfo* CLimitedLifespanBehaviorProps::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("LifespanSeconds", QN_FIELD_OFFSET(CLimitedLifespanBehaviorProps, lifespanSeconds), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CLimitedLifespanBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    // The props pointer has no entry here; SetPropsAfterLoad binds it again beside the restored
    // seconds.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("SecondsLeft", QN_FIELD_OFFSET(CLimitedLifespanBehavior, secondsLeft), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CLimitedLifespanBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    // Without an entity there is neither a countdown nor an answer to the queries.
    if (!entity)
        return;
    using Self = CLimitedLifespanBehavior;
    entity->AddEventHandler(EGL::EventId::EverySecond,
                            new EGL::TEventHandler<EGL::EventId::EverySecond, QN::CEvent, Self>(this, &Self::OnSecond));
    entity->AddEventHandler(
        HeroEvents::LifespanSecondsLeft,
        new EGL::TEventHandler<HeroEvents::LifespanSecondsLeft, QN::CEvent, Self>(this, &Self::OnGetSecondsLeft));
    entity->AddEventHandler(
        HeroEvents::LifespanSeconds,
        new EGL::TEventHandler<HeroEvents::LifespanSeconds, QN::CEvent, Self>(this, &Self::OnGetLifespan));
}

void CLimitedLifespanBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    SetPropsAfterLoad(props);
    // Needs the props bound by the line before. Props of another class leave 0 seconds, so the
    // first tick already strikes.
    secondsLeft = m_props ? m_props->lifespanSeconds : 0;
}

void CLimitedLifespanBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CLimitedLifespanBehaviorProps*>(props);
}

void CLimitedLifespanBehavior::OnSecond(QN::CEvent*) {
    EGL::CGLEEntity* entity = GetEntity();
    // An entity without health left is not hurt again, and its count stands still.
    if (!entity || entity->GetHealth() <= 0)
        return;
    // Tested before counting down: a lifespan of 3 falls to 2, 1 and 0 on three ticks, and the
    // fourth deals the damage.
    if (secondsLeft < 1)
        entity->Hurt(entity->GetHealth());
    else
        --secondsLeft;
}

void CLimitedLifespanBehavior::OnGetSecondsLeft(QN::CEvent* event) {
    if (auto* query = dynamic_cast<EGL::CEventGetValueInt*>(event))
        query->SetValue(secondsLeft);
}

void CLimitedLifespanBehavior::OnGetLifespan(QN::CEvent* event) {
    if (auto* query = dynamic_cast<EGL::CEventGetValueInt*>(event))
        query->SetValue(m_props ? m_props->lifespanSeconds : 0);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CLimitedLifespanBehaviorProps);
QN_REGISTER_CLASS(GGL::CLimitedLifespanBehavior);
