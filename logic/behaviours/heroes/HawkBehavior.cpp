/*
 * Drives a hawk entity that belongs to a hero, through two event handlers and three task handlers
 * hung on the entity. A SendHawk event stores the target and starts the exploration task list; the
 * task handlers turn the stored point, or an offset from the hero, into MoveToEntityRelative
 * events. The hero is not remembered here but looked up through the hero-hawk link when a task
 * needs it. Losing that link kills the hawk, either through HawkLinkDropped or at the next
 * position check.
 */
#include "logic/behaviours/heroes/HawkBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Event.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/heroes/AbilityLinks.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"

namespace GGL {

namespace {

const QN::CPropsRegistration s_hawkBehaviorProps(CHawkBehavior::ClassId, CHawkBehaviorProps::ClassId);

template <uint32_t Id>
using THawkHandler = EGL::TEventHandler<Id, QN::CEvent, CHawkBehavior>;
template <int Id>
using THawkTask = EGL::TTaskHandler<Id, EGL::CGLETaskArgs, CHawkBehavior>;

}  // namespace

const QN::CFieldInfo* CHawkBehaviorProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CHawkBehaviorProps;
    // Sizes and offsets mirror the members in the header, so a member that changes type needs its
    // size and field handler changed here as well.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("ExploreTaskList", QN_FIELD_OFFSET(P, exploreTaskList), 4, &EGL::TaskListFieldHandler),
        CFieldInfo::Member("MaxCirclingDistance", QN_FIELD_OFFSET(P, maxCirclingDistance), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CHawkBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Embedded("ExplorePosition", QN_FIELD_OFFSET(CHawkBehavior, explorePosition),
                             sizeof(EGL::C2DVector), EGL::GetPositionFieldTable()),
        CFieldInfo::Member("CreationTurn", QN_FIELD_OFFSET(CHawkBehavior, creationTurn), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CHawkBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CHawkBehavior;
    entity->AddEventHandler(HeroEvents::SendHawk, new THawkHandler<HeroEvents::SendHawk>(this, &Self::OnSent));
    entity->AddEventHandler(HeroEvents::HawkLinkDropped,
                            new THawkHandler<HeroEvents::HawkLinkDropped>(this, &Self::OnHeroLinkDropped));
    entity->AddTaskHandler(CheckHeroPositionTask,
                           new THawkTask<CheckHeroPositionTask>(this, &Self::OnCheckHeroPosition));
    entity->AddTaskHandler(MoveToExplorationPointTask,
                           new THawkTask<MoveToExplorationPointTask>(this, &Self::OnMoveToExplorationPoint));
    entity->AddTaskHandler(GoToPosTask, new THawkTask<GoToPosTask>(this, &Self::OnGoToPos));
}

void CHawkBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    // Props of another class make the cast yield null; the handlers below test m_props before they
    // read it.
    m_props = dynamic_cast<const CHawkBehaviorProps*>(props);
}

EGL::CGLEEntity* CHawkBehavior::Hero() const {
    EGL::CGLEEntity* hawk = GetEntity();
    // The link runs from hero to hawk, so the hero is the first entity that holds this one. Null
    // when nobody does.
    return hawk ? AbilityLinks::FirstHolder(*hawk, ATTACHMENT_HERO_HAWK.GetFixedID()) : nullptr;
}

void CHawkBehavior::OnSent(QN::CEvent* event) {
    EGL::CGLEEntity* hawk = GetEntity();
    const auto* order = EGL::EventCast<const EGL::CEventPosition>(event);
    if (!hawk || !order)
        return;
    // Stored before the task list starts, because OnMoveToExplorationPoint reads the target from
    // this member and not from the event.
    explorePosition = order->GetPosition();
    if (m_props && m_props->exploreTaskList != 0)
        hawk->SetTaskListByID(m_props->exploreTaskList, true);
}

void CHawkBehavior::OnHeroLinkDropped(QN::CEvent* /*event*/) {
    if (EGL::CGLEEntity* hawk = GetEntity())
        hawk->Kill(false);
}

int CHawkBehavior::OnMoveToExplorationPoint(EGL::CGLETaskArgs* /*task*/) {
    if (EGL::CGLEEntity* hawk = GetEntity()) {
        // Id 0 stands in place of an entity here and the stored point is passed as it is; the
        // other two moves pass an offset together with the hero's id.
        EGL::CEventPositionAndEntity fly(EGL::EventId::MoveToEntityRelative, explorePosition, 0);
        hawk->DispatchEvent(fly);
    }
    return 1;
}

int CHawkBehavior::OnCheckHeroPosition(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* hawk = GetEntity();
    if (!hawk)
        return 1;
    EGL::CGLEEntity* hero = Hero();
    if (!hero) {
        hawk->Kill(false);
        return 1;
    }
    // Without props the limit is 0, so any distance from the hero sends the hawk back.
    const float limit = m_props ? m_props->maxCirclingDistance : 0.0f;
    // Squares are compared to avoid a square root. With a limit of 2000, a hawk 2500 away gives
    // 6250000 > 4000000 and turns back; one exactly at the limit stays.
    if (hawk->GetPosition().DistanceSquared(hero->GetPosition()) > limit * limit) {
        EGL::CEventPositionAndEntity back(EGL::EventId::MoveToEntityRelative, {0.0f, 0.0f}, hero->GetID());
        hawk->DispatchEvent(back);
        return 1;
    }
    return 0;
}

int CHawkBehavior::OnGoToPos(EGL::CGLETaskArgs* task) {
    EGL::CGLEEntity* hawk = GetEntity();
    EGL::CGLEEntity* hero = Hero();
    const auto* step = dynamic_cast<const EGL::CGLETaskArgsPosition*>(task);
    EGL::CGLEGameLogic* world = hawk ? hawk->GetWorld() : nullptr;
    EGL::CGLELandscape* landscape = world ? world->GetLandscape() : nullptr;
    if (!hawk || !hero || !step || !landscape)
        return 0;
    // The task's position is an offset in the hero's own frame. It is turned by the hero's
    // orientation and moved to the hero's place only to test the spot: an offset that turns into
    // (0, 5) beside a hero at (100, 50) tests (100, 55).
    const EGL::C2DVector turned = step->position.Rotated(hero->GetOrientation());
    const EGL::C2DVector p{turned.x + hero->GetPosition().x, turned.y + hero->GetPosition().y};
    if (landscape->IsInWorld(p)) {
        // The event carries the unturned offset and the hero's id, not the point p computed above.
        // A spot outside the world is skipped without a move.
        EGL::CEventPositionAndEntity circle(EGL::EventId::MoveToEntityRelative, step->position, hero->GetID());
        hawk->DispatchEvent(circle);
    }
    return 0;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CHawkBehaviorProps);
QN_REGISTER_CLASS(GGL::CHawkBehavior);
