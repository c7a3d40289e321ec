/*
 * Gives a hero a hawk and passes on the order to send it out. SetProps first moves a hero standing
 * on blocked ground to a free place, then makes the hawk there, and the link under
 * ATTACHMENT_HERO_HAWK is the one record of which hawk is held. The send order uses a charge,
 * shortens the target to the allowed range and goes on to the hawk as a new event. When the hero
 * falls the hawk gets the same health event, and waking makes a new one.
 */
#include "logic/behaviours/heroes/HeroHawkBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Event.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/heroes/AbilityLinks.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"

#include <cmath>

namespace GGL {

namespace {

// Ties the behaviour's class id to that of its props, so the two ids must stay a pair.
const QN::CPropsRegistration s_heroHawkBehaviorProps(CHeroHawkBehavior::ClassId, CHeroHawkBehaviorProps::ClassId);

template <uint32_t Id>
using THeroHawkHandler = EGL::TEventHandler<Id, QN::CEvent, CHeroHawkBehavior>;

uint32_t HawkLink() {
    return ATTACHMENT_HERO_HAWK.GetFixedID();
}

}  // namespace

const QN::CFieldInfo* CHeroHawkBehaviorProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CHeroHawkBehaviorProps;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbilityProps), CHeroAbilityProps::GetFieldTable()),
        CFieldInfo::Member("HawkEntityType", QN_FIELD_OFFSET(P, hawkEntityType), 4, &EGL::EntityTypeFieldHandler),
        CFieldInfo::Member("HawkMaxRange", QN_FIELD_OFFSET(P, hawkMaxRange), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CHeroHawkBehavior::GetFieldTable() {
    // A table of its own: the saved class is found by it.
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::BaseClass(sizeof(CHeroAbility), CHeroAbility::GetFieldTable()),
        QN::CFieldInfo::End(),
    };
    return table;
}

void CHeroHawkBehavior::AddHandlers(uint32_t id) {
    // The base's handlers come first and are added even when there is no entity to take the hawk's
    // own three.
    CHeroAbility::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using EGL::EventId::HealthReachedZero;
    using Self = CHeroHawkBehavior;
    entity->AddEventHandler(HeroEvents::SendHawk, new THeroHawkHandler<HeroEvents::SendHawk>(this, &Self::OnSend));
    entity->AddEventHandler(HealthReachedZero, new THeroHawkHandler<HealthReachedZero>(this, &Self::OnHealthZero));
    entity->AddEventHandler(HeroEvents::HeroWoke, new THeroHawkHandler<HeroEvents::HeroWoke>(this, &Self::OnWoke));
}

void CHeroHawkBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    CHeroAbility::SetProps(props);
    // Props of another class give null here, and then MakeHawk does nothing and OnSend knows no
    // range limit.
    m_hawkProps = dynamic_cast<const CHeroHawkBehaviorProps*>(props);
    EGL::CGLEEntity* hero = GetEntity();
    EGL::CGLEGameLogic* world = hero ? hero->GetWorld() : nullptr;
    EGL::CGLELandscape* landscape = world ? world->GetLandscape() : nullptr;
    // The hero moves only if its own cell is blocked, and only to a place that passes both tests
    // below; otherwise it stays where it is.
    if (hero && landscape && landscape->IsPositionBlocked(hero->GetPosition(), EGL::CGrid::Blocked)) {
        const EGL::C2DVector free =
            landscape->FindFreePositionMasked(hero->GetPosition(), FreeSearchRadius, EGL::CGrid::Blocked);
        // The search answers the position itself when nothing is free.
        if (landscape->IsInWorld(free) && !landscape->IsPositionBlocked(free, EGL::CGrid::Blocked)) {
            hero->SetPosition(free);
            // The position was set directly and not walked to, so a movement still under way is
            // ended here.
            QN::CEvent stop(EGL::EventId::StopMoving);
            hero->DispatchEvent(stop);
        }
    }
    // This must follow the move above, since MakeHawk puts the hawk at the hero's current
    // position.
    MakeHawk(true);
}

// Takes the props only. Unlike SetProps it neither moves the hero nor makes a hawk, so loading a
// game adds no further hawk through this call.
void CHeroHawkBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    CHeroAbility::SetPropsAfterLoad(props);
    m_hawkProps = dynamic_cast<const CHeroHawkBehaviorProps*>(props);
}

// Does not look for a hawk already held: each successful call creates another and links it, so it
// should be called only at creation and on waking. A hawk type of 0 means the hero gets none.
void CHeroHawkBehavior::MakeHawk(bool withLinkEvent) {
    EGL::CGLEEntity* hero = GetEntity();
    EGL::CGLEGameLogic* world = hero ? hero->GetWorld() : nullptr;
    if (!hero || !world || !m_hawkProps || m_hawkProps->hawkEntityType == 0)
        return;
    EGL::CGLEEntityCreator creator;
    creator.type = m_hawkProps->hawkEntityType;
    creator.position = hero->GetPosition();
    creator.orientation = hero->GetOrientation();
    creator.playerId = hero->GetPlayer();
    const uint32_t hawk = world->CreateEntity(creator, true);
    if (hawk == 0)
        return;
    EGL::AttachEntity(&hero->GetAttachable(), HawkLink(), hawk, withLinkEvent ? HeroEvents::HawkLinkDropped : 0, 0);
    QN::Log("Hero %u of player %d gets hawk %u.\n", static_cast<unsigned>(hero->GetID()), hero->GetPlayer(),
            static_cast<unsigned>(hawk));
}

void CHeroHawkBehavior::OnSend(QN::CEvent* event) {
    EGL::CGLEEntity* hero = GetEntity();
    const auto* order = EGL::EventCast<const EGL::CEventPosition>(event);
    // The charge is asked for last, so an event with the wrong payload ends here without touching
    // it.
    if (!hero || !order || !TryUseCharge())
        return;
    EGL::CGLEEntity* hawk = AbilityLinks::FirstHeld(*hero, HawkLink());
    if (!hawk)
        return;
    const EGL::C2DVector own = hero->GetPosition();
    EGL::C2DVector target = order->GetPosition();
    const float dx = target.x - own.x;
    const float dy = target.y - own.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    const float limit = m_hawkProps ? m_hawkProps->hawkMaxRange : 0.0f;
    // Shortens the way but keeps its direction. From (0, 0) to (3000, 4000) d is 5000; with a
    // limit of 2500 k is 0.5 and the hawk goes to (1500, 2000). A target within the limit is left
    // as ordered.
    if (limit != 0.0f && d > limit) {
        const float k = limit / d;
        target = {own.x + dx * k, own.y + dy * k};
    }
    QN::Log("Hero %u of player %d sends its hawk to %.0f, %.0f.\n", static_cast<unsigned>(hero->GetID()),
            hero->GetPlayer(), static_cast<double>(target.x), static_cast<double>(target.y));
    // The hawk gets the same event id the hero was ordered with, but in a fresh event that carries
    // the shortened target.
    EGL::CEventPosition send(HeroEvents::SendHawk, target);
    hawk->DispatchEvent(send);
}

void CHeroHawkBehavior::OnHealthZero(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero)
        return;
    // The hawk is told through its own health event and the link is not dropped here; a hero
    // without a hawk has nothing to pass on.
    if (EGL::CGLEEntity* hawk = AbilityLinks::FirstHeld(*hero, HawkLink())) {
        QN::CEvent down(EGL::EventId::HealthReachedZero);
        hawk->DispatchEvent(down);
    }
}

void CHeroHawkBehavior::OnWoke(QN::CEvent* /*event*/) {
    MakeHawk(false);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CHeroHawkBehaviorProps);
QN_REGISTER_CLASS(GGL::CHeroHawkBehavior);
