/*
 * Lets a hero look into the distance by placing short-lived lookout entities in a row. An order
 * stores the position and starts the props' task list; OnTurn and OnExplore answer the tasks that
 * face the hero towards it and place the row. The hero's attachments are the sole record of the
 * lookouts, and RemoveExplorationEntities finds them there for the next order, a hit, a walk order
 * or the hero's end. That clean-up depends on the active flag, which is saved together with the
 * position.
 */
#include "logic/behaviours/units/AbilityScoutBinocular.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/behaviours/leaders/LeaderBehavior.h"
#include "logic/behaviours/units/AbilitySupport.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/RegionLists.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/HeroEventIds.h"

#include <vector>

namespace GGL {

namespace {

constexpr uint32_t EveryCategoryMask = 126;
constexpr float CrowdRadius = 1.0f;
constexpr float CrowdStep = 0.1f;

// Ties the ability's class id to that of its props during static initialisation.
const QN::CPropsRegistration s_abilityScoutBinocularProps(CAbilityScoutBinocular::ClassId,
                                                          CAbilityScoutBinocularProps::ClassId);

template <uint32_t Id>
using TAbilityScoutBinocularHandler = EGL::TEventHandler<Id, QN::CEvent, CAbilityScoutBinocular>;
template <int Id>
using TAbilityScoutBinocularTask = EGL::TTaskHandler<Id, EGL::CGLETaskArgs, CAbilityScoutBinocular>;

uint32_t SummonedType() {
    return ATTACHMENT_SUMMONER_SUMMONED.GetFixedID();
}

const EGL::CGLELandscape* Landscape() {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world ? world->GetLandscape() : nullptr;
}

// Also false when there is no current game logic or landscape, in which case OnExplore places
// nothing.
bool IsInWorld(const EGL::C2DVector& point) {
    const EGL::CGLELandscape* landscape = Landscape();
    return landscape && landscape->IsInWorld(point);
}

// A single entity found within CrowdRadius is enough; the search is not carried further.
bool IsCrowded(const EGL::C2DVector& point) {
    EGL::CNearbyEntityIterator search(point, CrowdRadius, EveryCategoryMask, nullptr, 0);
    return search.Next();
}

}  // namespace

// The entity type and the task list are held as ids, so they use their own handlers instead of the
// integer one. Fields absent from the data rely on the defaults in the class.
const QN::CFieldInfo* CAbilityScoutBinocularProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CAbilityScoutBinocularProps;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbilityProps), CHeroAbilityProps::GetFieldTable()),
        CFieldInfo::Member("NumberOfExplorationEntities", QN_FIELD_OFFSET(P, numberOfExplorationEntities), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Member("SpacingOfExplorationEntities", QN_FIELD_OFFSET(P, spacingOfExplorationEntities), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("ExplorationRangeOfExplorationEntities",
                           QN_FIELD_OFFSET(P, explorationRangeOfExplorationEntities), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("ExplorationEntityType", QN_FIELD_OFFSET(P, explorationEntityType), 4,
                           &EGL::EntityTypeFieldHandler),
        CFieldInfo::Member("ExplorationTaskList", QN_FIELD_OFFSET(P, explorationTaskList), 4,
                           &EGL::TaskListFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Size and handler have to fit the member: the flag takes 1 byte and the bool handler, while the
// position is embedded with a field table of its own.
const QN::CFieldInfo* CAbilityScoutBinocular::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = CAbilityScoutBinocular;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbility), CHeroAbility::GetFieldTable()),
        CFieldInfo::Member("Active", QN_FIELD_OFFSET(Self, active), 1, &QN::BoolFieldHandler),
        // The saved name is spelled so.
        CFieldInfo::Embedded("ExlorationPosition", QN_FIELD_OFFSET(Self, explorationPosition),
                             sizeof(EGL::C2DVector), EGL::GetPositionFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

void CAbilityScoutBinocular::AddHandlers(uint32_t id) {
    CHeroAbility::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CAbilityScoutBinocular;
    entity->AddEventHandler(MovementEvents::BinocularsOrder,
                            new TAbilityScoutBinocularHandler<MovementEvents::BinocularsOrder>(this, &Self::OnOrder));
    // A hit and a walk order share OnRemove, which does not look at the event, so both end the
    // look in the same way.
    entity->AddEventHandler(BattleEvents::AttackedBy,
                            new TAbilityScoutBinocularHandler<BattleEvents::AttackedBy>(this, &Self::OnRemove));
    entity->AddEventHandler(MovementEvents::WalkOrder,
                            new TAbilityScoutBinocularHandler<MovementEvents::WalkOrder>(this, &Self::OnRemove));
    entity->AddTaskHandler(TurnTask, new TAbilityScoutBinocularTask<TurnTask>(this, &Self::OnTurn));
    entity->AddTaskHandler(ExploreTask, new TAbilityScoutBinocularTask<ExploreTask>(this, &Self::OnExplore));
}

// The pointer is null if the props are of another class. OnOrder then still stores the position
// but starts no task list, and OnExplore places nothing.
void CAbilityScoutBinocular::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    CHeroAbility::SetPropsAfterLoad(props);
    m_binocularProps = dynamic_cast<const CAbilityScoutBinocularProps*>(props);
}

// Runs while the hero's attachments are still needed, as the lookouts can be found only through
// them.
void CAbilityScoutBinocular::OnEntityDestroyed(bool /*keepLinks*/) {
    RemoveExplorationEntities();
}

// With the hero at (40, 25) and a point outside the world, the result is (41, 25), or (39, 25)
// when the first is outside too. Either way the hero gets a direction to look in. The entity must
// exist; both callers test it first.
EGL::C2DVector CAbilityScoutBinocular::MakeValid(const EGL::C2DVector& point) const {
    if (IsInWorld(point))
        return point;
    const EGL::C2DVector hero = GetEntity()->GetPosition();
    const EGL::C2DVector east{hero.x + 1.0f, hero.y};
    return IsInWorld(east) ? east : EGL::C2DVector{hero.x - 1.0f, hero.y};
}

// Does nothing before OnExplore has set the active flag. The link type is the sole filter:
// whatever the hero holds under it is detached and killed.
void CAbilityScoutBinocular::RemoveExplorationEntities() {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero || !active)
        return;
    // The ids are copied first because DetachEntity changes the very links being walked, which
    // could invalidate the iterators.
    std::vector<uint32_t> placed;
    const auto range = hero->GetAttachable().LinksToEntities().equal_range(SummonedType());
    for (auto it = range.first; it != range.second; ++it)
        placed.push_back(it->second.id);
    for (uint32_t id : placed) {
        // Detached before the kill, so the hero no longer holds the link when the entity dies. An
        // id without an entity just loses its link.
        hero->GetAttachable().DetachEntity(SummonedType(), id, false);
        if (EGL::CGLEEntity* entity = EGL::GetEntityByID(id))
            entity->Kill(false);
    }
}

// An event without a position is dropped before anything changes, so the present row stays.
// Otherwise the old row goes first, and the new position is in place before the task list starts,
// since its tasks read it.
void CAbilityScoutBinocular::OnOrder(QN::CEvent* event) {
    const auto* order = EGL::EventCast<const EGL::CEventPosition>(event);
    EGL::CGLEEntity* hero = GetEntity();
    if (!order || !hero)
        return;
    RemoveExplorationEntities();
    explorationPosition = MakeValid(order->GetPosition());
    if (m_binocularProps && m_binocularProps->explorationTaskList != 0)
        hero->SetTaskListByID(m_binocularProps->explorationTaskList, true);
}

void CAbilityScoutBinocular::OnRemove(QN::CEvent* /*event*/) {
    RemoveExplorationEntities();
}

int CAbilityScoutBinocular::OnTurn(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero)
        return 0;
    // A point already in the world comes back unchanged; one outside is replaced relative to where
    // the hero stands now, and OnExplore then uses the same corrected position.
    explorationPosition = MakeValid(explorationPosition);
    AbilitySupport::SetTargetOrientation(*hero, hero->GetPosition().AngleTo(explorationPosition));
    return 0;
}

// The row starts at the hero, and its length depends on the props, not on the distance ordered.
// From (10, 10) towards (10, 30) with a spacing of 5 and 3 entities, the step is (0, 5) and the
// points are (10, 10), (10, 15) and (10, 20).
int CAbilityScoutBinocular::OnExplore(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* hero = GetEntity();
    EGL::CGLEGameLogic* world = hero ? hero->GetWorld() : nullptr;
    if (!hero || !world || !m_binocularProps)
        return 0;
    const EGL::C2DVector from = hero->GetPosition();
    const EGL::C2DVector towards{explorationPosition.x - from.x, explorationPosition.y - from.y};
    // Normalising keeps just the direction, so the spacing alone sets the length of a step.
    const EGL::C2DVector step = towards.Normalized() * m_binocularProps->spacingOfExplorationEntities;
    int32_t placed = 0;
    for (int32_t i = 0; i < m_binocularProps->numberOfExplorationEntities; ++i) {
        EGL::C2DVector point{from.x + static_cast<float>(i) * step.x, from.y + static_cast<float>(i) * step.y};
        // A point outside is skipped but still uses up its index, so fewer lookouts than
        // configured may be placed.
        if (!IsInWorld(point))
            continue;
        // Shifts the point east until nothing is within CrowdRadius: from x = 10 it tries 10.1,
        // then 10.2 and so on. The shift affects this point only, as the next one is computed from
        // the hero's position again.
        while (IsCrowded(point))
            point.x += CrowdStep;
        // Tested a second time because the shift may have carried the point over the edge of the
        // world.
        if (!IsInWorld(point))
            continue;
        EGL::CGLEEntityCreator creator;
        creator.type = m_binocularProps->explorationEntityType;
        creator.position = point;
        creator.playerId = hero->GetPlayer();
        const uint32_t id = world->CreateEntity(creator, true);
        EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
        // A failed creation is neither attached nor counted.
        if (!entity)
            continue;
        entity->SetExplorationRange(m_binocularProps->explorationRangeOfExplorationEntities);
        // This link is what RemoveExplorationEntities later searches for; without it the lookout
        // would be missed by the clean-up.
        EGL::AttachEntity(&hero->GetAttachable(), SummonedType(), id, HeroEvents::SummonerGone, 0);
        ++placed;
    }
    // Set even when no lookout could be placed; the clean-up then simply finds no links.
    active = true;
    // Asks the hero for its leader behaviour by event. If one answers, its defend orientation
    // becomes the hero's present one; if not, this step is skipped.
    EGL::CEventGetValue<CLeaderBehavior*, -1190255961> leader(BattleEvents::GetLeaderBehavior);
    hero->DispatchEvent(leader);
    if (CLeaderBehavior* behavior = leader.GetValue())
        behavior->defendOrientation = hero->GetOrientation();
    QN::Log("Hero %u of player %d looks out with %d lookouts.\n", static_cast<unsigned>(hero->GetID()),
            hero->GetPlayer(), placed);
    return 0;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CAbilityScoutBinocularProps);
QN_REGISTER_CLASS(GGL::CAbilityScoutBinocular);
