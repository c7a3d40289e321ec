/*
 * Lets a hero frighten hostile units around it and holds them for a time. The order uses a charge,
 * enters the ability command and starts a task list; the units are frightened only when that list
 * reaches its special attack task. Each of them gets a walk order away from the hero and a link
 * under ATTACHMENT_INFLICTOR_TERRORIZED. One countdown, shared by all links and lowered once a
 * second, or the hero's fall, lets them go together.
 */
#include "logic/behaviours/heroes/InflictFearAbility.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Event.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/heroes/AbilityLinks.h"
#include "logic/behaviours/heroes/HeroBattleLink.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Effect.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/RegionLists.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"

#include <vector>

namespace GGL {

namespace {

constexpr uint32_t PersonUnits = 2;
constexpr int SetAnimTask = 3;

// Ties the ability's class id to that of its props, so the two ids must stay a pair.
const QN::CPropsRegistration s_inflictFearAbilityProps(CInflictFearAbility::ClassId, CInflictFearAbilityProps::ClassId);

template <uint32_t Id>
using TInflictFearAbilityHandler = EGL::TEventHandler<Id, QN::CEvent, CInflictFearAbility>;
template <int Id>
using TInflictFearAbilityTask = EGL::TTaskHandler<Id, EGL::CGLETaskArgs, CInflictFearAbility>;

uint32_t TerrorLink() {
    return ATTACHMENT_INFLICTOR_TERRORIZED.GetFixedID();
}

}  // namespace

const QN::CFieldInfo* CInflictFearAbilityProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CInflictFearAbilityProps;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CTaskAbilityProps), CTaskAbilityProps::GetFieldTable()),
        CFieldInfo::Member("FlightDistance", QN_FIELD_OFFSET(P, flightDistance), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("FlightDuration", QN_FIELD_OFFSET(P, flightDuration), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Effect", QN_FIELD_OFFSET(P, effect), 4, &EGL::EffectTypeFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CInflictFearAbility::GetFieldTable() {
    using QN::CFieldInfo;
    // The remaining seconds are in the table beside the base's fields because they are running
    // state; the duration itself is read from the props.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbility), CHeroAbility::GetFieldTable()),
        CFieldInfo::Member("SecondsRemaining", QN_FIELD_OFFSET(CInflictFearAbility, secondsRemaining), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Two ways lead in: events for the order, the seconds and the hero's fall, and tasks 168 and 169,
// which the ability's task list has to contain for the animation and the fright to happen.
void CInflictFearAbility::AddHandlers(uint32_t id) {
    CHeroAbility::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using EGL::EventId::EverySecond;
    using EGL::EventId::HealthReachedZero;
    using Self = CInflictFearAbility;
    entity->AddEventHandler(HeroEvents::InflictFear,
                            new TInflictFearAbilityHandler<HeroEvents::InflictFear>(this, &Self::OnOrder));
    entity->AddEventHandler(EverySecond, new TInflictFearAbilityHandler<EverySecond>(this, &Self::OnSecond));
    entity->AddEventHandler(HealthReachedZero,
                            new TInflictFearAbilityHandler<HealthReachedZero>(this, &Self::OnHealthZero));
    entity->AddTaskHandler(SetSpecialAttackAnimTask,
                           new TInflictFearAbilityTask<SetSpecialAttackAnimTask>(this, &Self::OnSetAnim));
    entity->AddTaskHandler(PerformSpecialAttackTask,
                           new TInflictFearAbilityTask<PerformSpecialAttackTask>(this, &Self::OnFrighten));
}

void CInflictFearAbility::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    CHeroAbility::SetPropsAfterLoad(props);
    m_fearProps = dynamic_cast<const CInflictFearAbilityProps*>(props);
}

// Drops every link of this kind at once; there is no release of a single unit. The countdown is
// left as it is, since OnSecond ignores it while nothing is linked.
void CInflictFearAbility::ReleaseAll() {
    if (EGL::CGLEEntity* hero = GetEntity())
        AbilityLinks::DropAll(*hero, TerrorLink());
}

// Only starts the ability. The checks run in a fixed order: the charge first, then the change to
// the ability command, and a refusal at either ends the order before a task list or effect is
// begun.
void CInflictFearAbility::OnOrder(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero || !TryUseCharge())
        return;
    if (!HeroBattle::EnterCommand(*hero, HeroEvent::CommandAbility))
        return;
    if (!m_fearProps)
        return;
    // An id of 0 stands for no task list here, just as an effect of 0 stands for no effect below.
    if (m_fearProps->taskList != 0)
        hero->SetTaskListByID(m_fearProps->taskList, true);
    if (m_fearProps->effect != 0) {
        if (EGL::CGLEGameLogic* world = hero->GetWorld()) {
            EGL::CGLEEffectCreator creator;
            creator.effectType = m_fearProps->effect;
            creator.playerId = hero->GetPlayer();
            creator.position = hero->GetPosition();
            world->CreateEffect(creator);
        }
    }
}

// Without a linked unit the count stands still. With 3 seconds set, three events lower it to 2, 1
// and 0 and the fourth releases. The first event may come right after the fright, so the units are
// held for at least the full duration.
void CInflictFearAbility::OnSecond(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero || EGL::GetFirst(hero->GetAttachable().LinksToEntities(), TerrorLink()) == 0)
        return;
    if (secondsRemaining >= 1)
        --secondsRemaining;
    else
        ReleaseAll();
}

void CInflictFearAbility::OnHealthZero(QN::CEvent* /*event*/) {
    ReleaseAll();
}

uint32_t CInflictFearAbility::GetSpecialAttackTaskList() const {
    return m_fearProps ? m_fearProps->taskList : 0;
}

// Both task handlers go through SpecialAttackFor instead of calling this object's own methods, so
// the choice of which special attack acts is made there, with this one handed in.
int CInflictFearAbility::OnSetAnim(EGL::CGLETaskArgs* /*task*/) {
    if (EGL::CGLEEntity* hero = GetEntity())
        SpecialAttackFor(*hero, *this).SetSpecialAttackAnim();
    return 0;
}

int CInflictFearAbility::OnFrighten(EGL::CGLETaskArgs* /*task*/) {
    if (EGL::CGLEEntity* hero = GetEntity())
        SpecialAttackFor(*hero, *this).PerformSpecialAttack();
    return 0;
}

// Runs an animation task at once from within the current task, so the animation comes from the
// props and need not be written into the task list.
void CInflictFearAbility::SetSpecialAttackAnim() {
    if (EGL::CGLEEntity* hero = GetEntity()) {
        EGL::CGLETaskArgsAnimation anim;
        anim.taskType = SetAnimTask;
        anim.animId = m_fearProps ? m_fearProps->animation : 0;
        hero->ExecuteTask(anim);
    }
}

// Takes the line from hero to unit, goes on along it and looks for free ground there. With the
// hero at (1000, 1000), the unit at (1300, 1400) and a distance of 1000, the direction is (0.6,
// 0.8) and the point (1900, 2200).
EGL::C2DVector CInflictFearAbility::FlightTarget(const EGL::CGLEEntity& unit) const {
    EGL::CGLEEntity* hero = GetEntity();
    EGL::CGLEGameLogic* world = hero ? hero->GetWorld() : nullptr;
    EGL::CGLELandscape* landscape = world ? world->GetLandscape() : nullptr;
    const EGL::C2DVector own = unit.GetPosition();
    if (!hero || !landscape)
        return own;
    EGL::C2DVector dir{own.x - hero->GetPosition().x, own.y - hero->GetPosition().y};
    // Bounded: the generator gives (0, 0) only rarely.
    for (int i = 0; i < 64 && dir.x == 0.0f && dir.y == 0.0f; ++i) {
        // Needed only when the unit stands exactly on the hero and there is no direction away from
        // it. The first draw goes to y and the second to x; another order would give another
        // flight from the same generator state.
        const float r1 = world->RandomFloat();
        const float r2 = world->RandomFloat();
        dir = {r2, r1};
    }
    // Still no direction after all tries: a zero vector can't be normalized, so the unit stays.
    if (dir.x == 0.0f && dir.y == 0.0f)
        return own;
    dir.Normalize();
    const float distance = m_fearProps ? m_fearProps->flightDistance : 0.0f;
    EGL::C2DVector t{own.x + dir.x * distance, own.y + dir.y * distance};
    // The clamp comes before the search, so that a point beyond the map's edge is first brought
    // back inside, WorldMargin from the border.
    landscape->ClampToWorld(t, WorldMargin);
    const EGL::C2DVector free = landscape->FindFreePositionMasked(t, FreeSearchRadius, EGL::CGrid::Blocked);
    // The search answers the point itself when no cell within the radius is free.
    if (!landscape->IsInWorld(free) || landscape->IsPositionBlocked(free, EGL::CGrid::Blocked))
        return own;
    return free;
}

// Works in two passes: it first gathers the ids of hostile units in range, then gives the orders
// and links.
void CInflictFearAbility::PerformSpecialAttack() {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero || !m_fearProps)
        return;
    std::vector<uint32_t> found;
    {
        // The block ends the search before any event goes out, because the handlers of those
        // events may change the entities being walked through.
        EGL::CNearbyEntityIterator search(hero->GetPosition(), m_fearProps->range, PersonUnits, nullptr,
                                          hero->GetSector());
        while (search.Next()) {
            EGL::CGLEEntity* other = search.Current();
            if (other && AbilityLinks::IsHostileTarget(*hero, *other))
                found.push_back(other->GetID());
        }
    }
    int frightened = 0;
    for (uint32_t id : found) {
        // Ids are looked up again, as a unit may have gone since it was found. A fearless unit
        // gets neither order nor link.
        EGL::CGLEEntity* unit = EGL::GetEntityByID(id);
        if (!unit || AbilityLinks::AskBool(*unit, HeroEvents::Fearless))
            continue;
        // The walk order goes out before a new link is made, since the link makes the unit ignore
        // orders.
        EGL::CEventPosition flee(MovementEvents::WalkOrder, FlightTarget(*unit));
        unit->DispatchEvent(flee);
        // A unit still held from an earlier use is not linked twice.
        if (!hero->GetAttachable().HasLinkToEntity(TerrorLink(), id))
            EGL::AttachEntity(&hero->GetAttachable(), TerrorLink(), id, 0, 0);
        ++frightened;
    }
    // The one count serves all links, so a second use starts the time anew for units held since
    // the first as well.
    secondsRemaining = m_fearProps->flightDuration;
    QN::Log("Hero %u of player %d frightens %d units.\n", static_cast<unsigned>(hero->GetID()), hero->GetPlayer(),
            frightened);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CInflictFearAbilityProps);
QN_REGISTER_CLASS(GGL::CInflictFearAbility);
