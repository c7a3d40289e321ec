/*
 * Lets a hero build a cannon on a foundation. An accepted order spends the charge, creates the
 * foundation at once, links it with the hero in both directions and starts the configured task
 * list. Its tasks walk the hero there and then create the cannon, which takes the hero's place in
 * the links. The active flag marks an order in progress: Cancel and the handler for a lost
 * foundation do nothing without it, so it is cleared before steps that could call back into them.
 */
#include "logic/behaviours/heroes/CannonBuilderBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Event.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/heroes/AbilityLinks.h"
#include "logic/behaviours/heroes/HeroBattleLink.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovingEntity.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/UnitEventIds.h"

#include <cmath>

namespace GGL {

namespace {

// The blocking bits a foundation may not stand on: walking and bridges.
constexpr uint8_t PlaceMask = 5;
constexpr int32_t MovementStopped = 2;

const QN::CPropsRegistration s_cannonBuilderBehaviorProps(CCannonBuilderBehavior::ClassId,
                                                          CCannonBuilderBehaviorProps::ClassId);

template <uint32_t Id>
using TCannonBuilderHandler = EGL::TEventHandler<Id, QN::CEvent, CCannonBuilderBehavior>;
template <int Id>
using TCannonBuilderTask = EGL::TTaskHandler<Id, EGL::CGLETaskArgs, CCannonBuilderBehavior>;

uint32_t FoundationLink() {
    return ATTACHMENT_BUILDER_FOUNDATION.GetFixedID();
}

// Tells whether entities of a type carry a certain behaviour, by looking through the type's props.
// The class ids must be equal, so a props class derived from the wanted one with an id of its own
// does not match. Type 0 and unknown types give false.
bool HasBehaviorProps(uint32_t type, uint32_t propsClass) {
    const EGL::CGLEEntityProps* props = type != 0 ? EGL::GetEntityTypeProps(type) : nullptr;
    if (!props)
        return false;
    for (const auto& behavior : props->GetBehaviorProps())
        if (behavior && behavior->GetClassIdentifier() == propsClass)
            return true;
    return false;
}

// Null while no world exists, which callers have to check.
EGL::CGLELandscape* Landscape() {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world ? world->GetLandscape() : nullptr;
}

// A foundation made finished may have set its own top entity at once; the hero's cannon replaces it on
// arrival, so that one goes without bringing the foundation down.
void DropOwnTop(EGL::CGLEEntity& foundation) {
    const uint32_t topLink = ATTACHMENT_FOUNDATION_TOP_ENTITY.GetFixedID();
    const uint32_t topId = EGL::GetFirst(foundation.GetAttachable().LinksToEntities(), topLink);
    EGL::CGLEEntity* top = topId != 0 ? EGL::GetEntityByID(topId) : nullptr;
    if (!top)
        return;
    foundation.GetAttachable().DetachEntity(topLink, topId, false);
    // The link is taken off on both sides before the kill, so the dying top entity has no tie left
    // to the foundation.
    top->GetAttachable().DetachEntity(ATTACHMENT_TOP_ENTITY_FOUNDATION.GetFixedID(), foundation.GetID(), false);
    top->Kill(false);
}

// Gives the new entity's id, or 0 without a world. Callers look the id up again before using the
// entity.
uint32_t Create(uint32_t type, const EGL::C2DVector& position, int32_t player) {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    if (!world)
        return 0;
    EGL::CGLEEntityCreator creator;
    creator.type = type;
    creator.position = position;
    creator.playerId = player;
    return world->CreateEntity(creator, true);
}

}  // namespace

const QN::CFieldInfo* CCannonBuilderBehaviorProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CCannonBuilderBehaviorProps;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbilityProps), CHeroAbilityProps::GetFieldTable()),
        CFieldInfo::Member("BuildCannonTaskList", QN_FIELD_OFFSET(P, buildCannonTaskList), 4,
                           &EGL::TaskListFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CCannonBuilderBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = CCannonBuilderBehavior;
    // Position, cannon type and the active flag have to survive a load, because OnBuildCannon and
    // Cancel use them well after the order that set them.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbility), CHeroAbility::GetFieldTable()),
        CFieldInfo::Embedded("CannonPosition", QN_FIELD_OFFSET(Self, cannonPosition), sizeof(EGL::C2DVector),
                             EGL::GetPositionFieldTable()),
        CFieldInfo::Member("CannonType", QN_FIELD_OFFSET(Self, cannonType), 4, &EGL::EntityTypeFieldHandler),
        CFieldInfo::Member("FoundationType", QN_FIELD_OFFSET(Self, foundationType), 4, &EGL::EntityTypeFieldHandler),
        CFieldInfo::Member("Active", QN_FIELD_OFFSET(Self, active), 1, &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CCannonBuilderBehavior::AddHandlers(uint32_t id) {
    CHeroAbility::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using namespace HeroEvent;
    using Self = CCannonBuilderBehavior;
    entity->AddTaskHandler(GoToCannonPositionTask,
                           new TCannonBuilderTask<GoToCannonPositionTask>(this, &Self::OnGoToCannonPosition));
    entity->AddTaskHandler(BuildCannonTask, new TCannonBuilderTask<BuildCannonTask>(this, &Self::OnBuildCannon));
    entity->AddEventHandler(HeroEvents::BuildCannon,
                            new TCannonBuilderHandler<HeroEvents::BuildCannon>(this, &Self::OnOrder));
    entity->AddEventHandler(HeroEvents::AbilityInterrupted,
                            new TCannonBuilderHandler<HeroEvents::AbilityInterrupted>(this, &Self::OnInterrupted));
    // OnOrder names this event on the foundation's link to its builder; through it the hero learns
    // that the foundation is gone.
    entity->AddEventHandler(
        HeroEvents::FoundationLinkDropped,
        new TCannonBuilderHandler<HeroEvents::FoundationLinkDropped>(this, &Self::OnFoundationDropped));
}

void CCannonBuilderBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    CHeroAbility::SetPropsAfterLoad(props);
    // Null when the props are of another class; OnOrder checks this before it reads the task list.
    m_builderProps = dynamic_cast<const CCannonBuilderBehaviorProps*>(props);
}

// Decides on an order without changing anything. The first type must carry the foundation props
// and the second the automatic cannon props, so swapped types are refused.
bool CCannonBuilderBehavior::IsOrderAcceptable(const EGL::C2DVector& position, uint32_t foundation,
                                               uint32_t cannon) {
    if (!HasBehaviorProps(foundation, FoundationPropsClass) || !HasBehaviorProps(cannon, AutoCannonPropsClass))
        return false;
    const EGL::CGLELandscape* landscape = Landscape();
    // The order of the tests matters: NaN and infinite coordinates are turned away before the
    // landscape sees them, and the blocking is looked up only for points inside the world.
    return landscape && std::isfinite(position.x) && std::isfinite(position.y) && landscape->IsInWorld(position) &&
           !landscape->IsPositionBlocked(position, PlaceMask) &&
           landscape->IsEntityTypePlaceable(foundation, position, 0.0f, PlaceMask);
}

void CCannonBuilderBehavior::OnOrder(QN::CEvent* event) {
    EGL::CGLEEntity* hero = GetEntity();
    const auto* order = EGL::EventCast<const CEventPositionAnd2EntityTypes>(event);
    if (!hero || !order)
        return;
    // The check comes before the charge is used, so a refused order costs nothing.
    if (!IsOrderAcceptable(order->GetPosition(), order->firstType, order->secondType)) {
        QN::Log("Hero %u of player %d: no cannon of type %u on foundation %u at %.0f, %.0f.\n",
                static_cast<unsigned>(hero->GetID()), hero->GetPlayer(), static_cast<unsigned>(order->secondType),
                static_cast<unsigned>(order->firstType), static_cast<double>(order->GetPosition().x),
                static_cast<double>(order->GetPosition().y));
        return;
    }
    if (!TryUseCharge())
        return;
    cannonPosition = order->GetPosition();
    cannonType = order->secondType;
    const uint32_t foundation = Create(order->firstType, cannonPosition, hero->GetPlayer());
    if (EGL::CGLEEntity* made = foundation != 0 ? EGL::GetEntityByID(foundation) : nullptr) {
        // The foundation's own top entity has to go before the hero's links are made and long
        // before the cannon arrives, as the foundation is to carry the hero's cannon.
        DropOwnTop(*made);
        // Two links are made, one per direction: the hero finds its foundation through the first
        // in the later tasks, and the second reports the loss of the foundation.
        EGL::AttachEntity(&hero->GetAttachable(), FoundationLink(), foundation, HeroEvents::BuilderLinkDropped, 0);
        EGL::AttachEntity(&made->GetAttachable(), ATTACHMENT_FOUNDATION_BUILDER.GetFixedID(), hero->GetID(),
                          HeroEvents::FoundationLinkDropped, 0);
    }
    // The command change may interrupt an earlier order; that must not cancel this one.
    active = false;
    // If this raises an interruption, Cancel returns at once because active is false; otherwise it
    // would find the link just made and kill the new foundation.
    HeroBattle::EnterCommand(*hero, HeroEvent::CommandAbility);
    active = true;
    if (m_builderProps && m_builderProps->buildCannonTaskList != 0)
        hero->SetTaskListByID(m_builderProps->buildCannonTaskList, true);
    QN::Log("Hero %u of player %d lays a foundation at %.0f, %.0f.\n", static_cast<unsigned>(hero->GetID()),
            hero->GetPlayer(), static_cast<double>(cannonPosition.x), static_cast<double>(cannonPosition.y));
}

void CCannonBuilderBehavior::Cancel() {
    EGL::CGLEEntity* hero = GetEntity();
    // Makes a second call harmless: the recharge is reset and the foundation removed once per
    // order.
    if (!hero || !active)
        return;
    // Cleared before the detaching and killing below, so a report of the lost foundation finds no
    // active order and does not reset the recharge again or send the hero idle.
    active = false;
    // A dead hero does not get its charge back, but its unfinished foundation is still removed.
    if (hero->GetHealth() > 0)
        ResetRecharge();
    const uint32_t foundationId = EGL::GetFirst(hero->GetAttachable().LinksToEntities(), FoundationLink());
    if (foundationId == 0)
        return;
    hero->GetAttachable().DetachEntity(FoundationLink(), foundationId, false);
    if (EGL::CGLEEntity* foundation = EGL::GetEntityByID(foundationId)) {
        // The foundation's link back to the hero goes before the kill, so both directions are
        // undone by then.
        foundation->GetAttachable().DetachEntity(ATTACHMENT_FOUNDATION_BUILDER.GetFixedID(), hero->GetID(), false);
        foundation->Kill(false);
    }
}

void CCannonBuilderBehavior::OnInterrupted(QN::CEvent* /*event*/) {
    Cancel();
}

// Handles a foundation that disappears while the order runs, for instance when it is destroyed
// during the walk. Nothing is left to remove, so unlike Cancel it resets the recharge and sends
// the hero idle.
void CCannonBuilderBehavior::OnFoundationDropped(QN::CEvent* /*event*/) {
    if (!active)
        return;
    ResetRecharge();
    // Must come before the idle event: if going idle interrupts the ability, Cancel then finds
    // nothing to do.
    active = false;
    if (EGL::CGLEEntity* hero = GetEntity())
        AbilityLinks::Tell(*hero, UnitEvents::GoIdle);
}

int CCannonBuilderBehavior::OnGoToCannonPosition(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero)
        return 1;
    // The walk aims at the foundation entity while the link holds one that exists; otherwise it
    // falls back to the position stored with the order.
    if (EGL::CGLEEntity* foundation = AbilityLinks::FirstHeld(*hero, FoundationLink())) {
        EGL::CEvent1Entity walk(EGL::EventId::MoveToEntity, foundation->GetID());
        hero->DispatchEvent(walk);
    } else {
        EGL::CEventPosition walk(EGL::EventId::MoveToPosition, cannonPosition);
        hero->DispatchEvent(walk);
    }
    return 1;
}

int CCannonBuilderBehavior::OnBuildCannon(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* hero = GetEntity();
    EGL::CGLEEntity* foundation = hero ? AbilityLinks::FirstHeld(*hero, FoundationLink()) : nullptr;
    // With no foundation left there is nothing to build on, and the order simply ends.
    if (!hero || !foundation) {
        active = false;
        return 0;
    }
    const auto* moving = dynamic_cast<const EGL::CMovingEntity*>(hero);
    // A hero whose movement was stopped does not build: the order is cancelled, which takes the
    // foundation away again. An entity that is not a moving one skips this test and builds.
    if (moving && moving->GetMovementState() == MovementStopped) {
        Cancel();
        active = false;
        return 0;
    }
    // From here on the hero no longer holds the foundation, so a later Cancel could not find it
    // and kill it under the cannon.
    hero->GetAttachable().DetachEntity(FoundationLink(), foundation->GetID(), false);
    // The cannon stands at the ordered position, where the foundation was created, not where the
    // hero stopped.
    const uint32_t cannon = Create(cannonType, cannonPosition, hero->GetPlayer());
    if (EGL::CGLEEntity* made = cannon != 0 ? EGL::GetEntityByID(cannon) : nullptr) {
        // Cannon and foundation are linked in both directions, each link with its own event. The
        // foundation's link to the builder is removed in both branches, so hero and foundation
        // part even when no cannon could be made.
        EGL::AttachEntity(&made->GetAttachable(), ATTACHMENT_TOP_ENTITY_FOUNDATION.GetFixedID(), foundation->GetID(),
                          HeroEvents::TopEntityLinkDropped, 0);
        foundation->GetAttachable().DetachEntity(ATTACHMENT_FOUNDATION_BUILDER.GetFixedID(), hero->GetID(), false);
        EGL::AttachEntity(&foundation->GetAttachable(), ATTACHMENT_FOUNDATION_TOP_ENTITY.GetFixedID(), cannon,
                          HeroEvents::FoundationLinkDropped, 0);
        QN::Log("Hero %u of player %d builds cannon %u.\n", static_cast<unsigned>(hero->GetID()), hero->GetPlayer(),
                static_cast<unsigned>(cannon));
    } else {
        foundation->GetAttachable().DetachEntity(ATTACHMENT_FOUNDATION_BUILDER.GetFixedID(), hero->GetID(), false);
    }
    // The order is over; an interruption after this point leaves the finished cannon and the
    // recharge alone.
    active = false;
    return 0;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CCannonBuilderBehaviorProps);
QN_REGISTER_CLASS(GGL::CCannonBuilderBehavior);
