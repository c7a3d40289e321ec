// The person unit's dealings with buildings, water, expelling and upgrades.
#include "logic/entities/Dorvain.h"

#include "logic/engine/Effect.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/GridPredicates.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/DorvainQueries.h"
#include "logic/entities/DorvainServices.h"
#include "logic/entities/GameTaskArgs.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/LogicUtilities.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"

namespace GGL {

namespace {

constexpr int32_t RescueRings = 5;
constexpr uint32_t LargeSectorCells = 30;
// World units per grid cell: dividing by it and dropping the fraction gives the cell, multiplying
// gives the cell's corner. An x of 1250 lies in cell 12, whose corner is 1200.
constexpr float CellSize = 100.0f;

// Without a current world the turn counts as 0, so a unit with a later departure turn just keeps
// waiting.
uint32_t CurrentTurn() {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world ? world->GetCurrentTurn() : 0;
}

// Takes the ids out of the link map before any event is sent, because a receiver may attach or
// detach entities and so change the range being walked. Clearing first lets callers reuse one
// vector for several link types.
void CopyLinks(const EGL::CAttachmentMap& links, uint32_t type, std::vector<uint32_t>& out) {
    out.clear();
    const auto [first, last] = links.equal_range(type);
    for (auto it = first; it != last; ++it)
        out.push_back(it->second.id);
}

// Looks the id up at the moment of sending, so an entity that vanished after its id was copied is
// skipped.
void Post(uint32_t target, QN::CEvent& event) {
    if (EGL::CGLEEntity* entity = EGL::GetEntityByID(target))
        entity->DispatchEvent(event);
}

}  // namespace

// Buildings.

int CDorvain::OnEnterBuilding(CGLTaskArgsTargetType* task) {
    // A unit holds at most one entered link through this handler: when it already has one, the
    // task answers 0 and changes nothing. The building to enter is the one the unit is attached to
    // under the task's target type.
    const uint32_t entered = ATTACHMENT_DORVAIN_ENTERED_BUILDING.GetFixedID();
    if (LinkedTo(entered) != 0)
        return 0;
    EGL::CGLEEntity* building = BuildingOf(LinkedTo(task->targetType));
    if (!building)
        return 0;
    const uint32_t buildingId = building->GetID();
    // The link is made before any event goes out, so handlers of the move and of the dropped
    // targets already find the unit inside.
    EGL::AttachEntity(&GetAttachable(), entered, buildingId, 0, 0);
    EGL::CEventPositionAndEntity move(EGL::EventId::MoveToEntityRelative,
                                      GetDorvainServices().GetDoorOffset(*building), buildingId);
    DispatchEvent(move);
    // The attackers drop this unit as their target.
    std::vector<uint32_t> attackers;
    // Two kinds of link get the same event; links from a commanded attack are handled after the
    // loop because they need a different one.
    for (uint32_t type : {ATTACHMENT_ATTACKER_TARGET.GetFixedID(), ATTACHMENT_LEADER_TARGET.GetFixedID()}) {
        CopyLinks(GetAttachable().LinksFromEntities(), type, attackers);
        for (uint32_t id : attackers) {
            EGL::CEvent1Entity drop(BattleEvents::TargetGone, m_id);
            Post(id, drop);
        }
    }
    CopyLinks(GetAttachable().LinksFromEntities(), ATTACHMENT_ATTACKER_COMMAND_TARGET.GetFixedID(), attackers);
    for (uint32_t id : attackers) {
        EGL::CEvent1Entity drop(BattleEvents::CommandTargetGone, m_id);
        Post(id, drop);
    }
    return 1;
}

// Tries three situations in order: inside a building, already leaving one, or still attached to
// its maker. Only the first waits for a departure turn; the other two start walking at once.
// Answers 0 when there is no building to walk from.
int CDorvain::OnLeaveBuilding(EGL::CGLETaskArgs*) {
    IDorvainServices& services = GetDorvainServices();
    if (const uint32_t inside = LinkedTo(ATTACHMENT_DORVAIN_ENTERED_BUILDING.GetFixedID())) {
        EGL::CGLEEntity* building = BuildingOf(inside);
        if (!building)
            return 0;
        // The door offset is in the building's own frame, so it is turned by the building's
        // orientation before being added to its position. With no rotation, a door at (300, -100)
        // on a building at (1000, 2000) gives (1300, 1900).
        const EGL::C2DVector door = services.GetDoorOffset(*building).Rotated(building->GetOrientation());
        const EGL::C2DVector& base = building->GetPosition();
        const EGL::C2DVector at{base.x + door.x, base.y + door.y};
        SetPosition(at);
        SetOrientation(at.AngleTo(services.GetLeavePosition(*building)));
        // The turn must be stored before the state begins, since the state handler compares the
        // current turn with it.
        m_leaveBuildingTurn = static_cast<int32_t>(services.ScheduleDeparture(*building));
        SetTaskState(LeavingBuildingState);
        return 1;
    }
    if (EGL::CGLEEntity* building = BuildingOf(LinkedTo(ATTACHMENT_DORVAIN_BUILDING_TO_LEAVE.GetFixedID()))) {
        OnAppear(nullptr);
        EGL::CEventPositionAndEntity move(EGL::EventId::MoveToEntityRelative, services.GetLeaveOffset(*building),
                                          building->GetID());
        DispatchEvent(move);
        return 1;
    }
    // A unit made at the door and still held by its maker (a cannon out of its
    // foundry) lets go of it as it walks off: the maker keeps no unit that went.
    const uint32_t makerId = LinkedTo(ATTACHMENT_FIGHTER_BARRACKS.GetFixedID());
    EGL::CGLEEntity* maker = BuildingOf(makerId);
    if (!maker)
        return 0;
    // Detaching needs the maker's id, which is why it was kept apart from the entity pointer.
    GetAttachable().DetachEntity(ATTACHMENT_FIGHTER_BARRACKS.GetFixedID(), makerId, false);
    EGL::CEventPositionAndEntity move(EGL::EventId::MoveToEntityRelative, services.GetLeaveOffset(*maker), makerId);
    DispatchEvent(move);
    return 1;
}

// Runs while the unit stands at the door and ignores its budget. If the departure turn is 120,
// turn 119 only waits and turn 120 checks the leave position. The entered link marks a departure
// still to be made: without it the handler answers -2 instead of -1.
int CDorvain::OnLeavingBuildingState(int) {
    if (CurrentTurn() < static_cast<uint32_t>(m_leaveBuildingTurn))
        return -1;
    const uint32_t inside = LinkedTo(ATTACHMENT_DORVAIN_ENTERED_BUILDING.GetFixedID());
    if (inside == 0)
        return -2;
    EGL::CGLEEntity* building = BuildingOf(inside);
    if (!building)
        return -1;
    IDorvainServices& services = GetDorvainServices();
    // A blocked leave position costs the unit its slot: it asks for a new departure turn and is
    // tested again only then.
    if (!services.IsLeavePositionClear(*building)) {
        m_leaveBuildingTurn = static_cast<int32_t>(services.ScheduleDeparture(*building));
        return -1;
    }
    // The entered link is swapped for the leaving link, so IsInsideBuilding goes on naming this
    // building while the unit walks out. OnLeftBuilding cuts that second link.
    GetAttachable().DetachEntity(ATTACHMENT_DORVAIN_ENTERED_BUILDING.GetFixedID(), inside, false);
    EGL::AttachEntity(&GetAttachable(), ATTACHMENT_DORVAIN_BUILDING_TO_LEAVE.GetFixedID(), inside, 0, 0);
    OnAppear(nullptr);
    EGL::CEventPositionAndEntity move(EGL::EventId::MoveToEntityRelative, services.GetLeaveOffset(*building), inside);
    DispatchEvent(move);
    return -1;
}

// Ends the departure begun in OnLeavingBuildingState. Without a leaving link it does nothing, so
// running it twice does no harm.
int CDorvain::OnLeftBuilding(EGL::CGLETaskArgs*) {
    const uint32_t type = ATTACHMENT_DORVAIN_BUILDING_TO_LEAVE.GetFixedID();
    if (const uint32_t building = LinkedTo(type))
        GetAttachable().DetachEntity(type, building, false);
    return 0;
}

uint32_t CDorvain::FindNearestBuildingInSector(uint32_t category) {
    // The qualified call deliberately bypasses this class's own GetSector and uses the engine's
    // answer. Sector 0 is treated as no sector, and nothing is found from there.
    const int32_t sector = EGL::CGLEEntity::GetSector();
    if (sector == 0)
        return 0;
    EGL::CGLEGameLogic* world = GetWorld();
    if (!world || !world->GetLandscape())
        return 0;
    const EGL::CGLELandscape& landscape = *world->GetLandscape();
    IDorvainServices& services = GetDorvainServices();
    uint32_t best = 0;
    float bestDistance = 0.0f;
    EGL::CPlayerEntityIterator it(m_player, 0u);
    while (it.Next()) {
        EGL::CGLEEntity* entity = it.Current();
        if (!entity->IsInCategory(category))
            continue;
        // Buildings are measured by their approach position, the point a unit would walk to, for
        // both the sector test and the distance.
        const EGL::C2DVector point =
            services.IsBuilding(*entity) ? services.GetApproachPosition(*entity) : entity->GetPosition();
        if (static_cast<int32_t>(landscape.GetSectorAt(point)) != sector)
            continue;
        const float distance = m_position.Distance(point);
        // While best is 0 the stored distance means nothing, so the first match is taken as it is.
        // Later ones must be strictly nearer: of distances 800, 500 and 500 the second entity
        // wins.
        if (best == 0 || distance < bestDistance) {
            best = entity->GetID();
            bestDistance = distance;
        }
    }
    return best;
}

// Water.

void CDorvain::Drown() {
    // A unit in or leaving a building is killed rather than moved to dry ground.
    if (IsInsideBuilding() != 0)
        Kill(false);
    if (m_entityState == StateDying || EGL::GetEntityByID(m_id) != this)
        return;
    EGL::CGLEGameLogic* world = GetWorld();
    EGL::CGLELandscape* landscape = world ? world->GetLandscape() : nullptr;
    int32_t cellX = -1;
    int32_t cellY = -1;
    bool found = false;
    // Searches outward from the unit's cell, limited by RescueRings. Without a landscape nothing
    // is found, and the unit is lost below.
    if (landscape) {
        EGL::CUnblockedInLargeSectorPredicate predicate(LargeSectorCells, *landscape);
        found = landscape->GetGrid().SpiralSearch(static_cast<int32_t>(m_position.x / CellSize),
                                                  static_cast<int32_t>(m_position.y / CellSize), cellX, cellY,
                                                  RescueRings, predicate);
    }
    // A soldier leaves the decision to its leader, so the group is rescued or lost together,
    // judged by the leader's position. A soldier whose leader cannot be found carries on and is
    // treated by itself.
    if (DorvainEvent::AskBool(this, KindQueries::IsSoldier)) {
        if (auto* leader = dynamic_cast<EGL::CMovingEntity*>(
                EGL::GetEntityByID(LinkedTo(ATTACHMENT_LEADER_SOLDIER.GetFixedID())))) {
            leader->Drown();
            return;
        }
    }
    // Being in a battle list rules out the rescue even when a free cell was found. OnDrowning
    // settles what happens to the unit or its group before the base class does its part.
    if (!found || m_entityState == StateDead || DorvainEvent::AskBool(this, BattleEvents::InBattleList)) {
        OnDrowning();
        CEvadingEntity::Drown();
        return;
    }
    // Read before the unit is moved, because the position change and the events below may replace
    // the walking target.
    const EGL::C2DVector oldTarget = GetTargetPosition();
    const EGL::C2DVector rescued{static_cast<float>(cellX) * CellSize, static_cast<float>(cellY) * CellSize};
    SetPosition(rescued);
    if (GetMovementState() != MovementMoving) {
        QN::CEvent changed(EGL::EventId::StopMoving);
        DispatchEvent(changed);
    }
    // Any unit that is not a leader is finished once set down; only a leader gathers soldiers and
    // takes up its old walk again.
    if (!DorvainEvent::AskBool(this, KindQueries::IsLeader))
        return;
    EGL::CEventPosition move(EGL::EventId::MoveToPosition, rescued);
    DispatchEvent(move);
    std::vector<uint32_t> soldiers;
    CopyLinks(GetAttachable().LinksFromEntities(), ATTACHMENT_LEADER_SOLDIER.GetFixedID(), soldiers);
    for (uint32_t id : soldiers) {
        if (EGL::CGLEEntity* soldier = EGL::GetEntityByID(id)) {
            // Each soldier is put on the leader's exact spot before it is told that it has joined.
            soldier->SetPosition(rescued);
            QN::CEvent joined(BattleEvents::SoldierJoined);
            soldier->DispatchEvent(joined);
        }
    }
    // The old walk resumes only towards a target inside the world and unblocked. The world test
    // comes first so that the grid is never asked about a point outside it.
    if (landscape && landscape->IsInWorld(oldTarget) && !landscape->IsPositionBlocked(oldTarget, EGL::CGrid::Blocked)) {
        EGL::CEventPosition walk(MovementEvents::WalkOrder, oldTarget);
        DispatchEvent(walk);
    }
}

// Goes idle first, then splits by role. A soldier passes the call to its leader, where it ends in
// the leader's branch; if the leader is gone, nothing more happens here.
void CDorvain::OnDrowning() {
    OnGoIdle(nullptr);
    const bool leader = DorvainEvent::AskBool(this, KindQueries::IsLeader);
    const bool soldier = DorvainEvent::AskBool(this, KindQueries::IsSoldier);
    if (!leader && !soldier) {
        Expel(true);
        return;
    }
    if (!leader) {
        if (CDorvain* groupLeader = FromEntity(EGL::GetEntityByID(LinkedTo(ATTACHMENT_LEADER_SOLDIER.GetFixedID()))))
            groupLeader->OnDrowning();
        return;
    }
    if (!DorvainEvent::AskBool(this, KindQueries::IsHero)) {
        // The damage equals the health the group reports, so a group with 450 left takes 450.
        EGL::CEventValueInt damage(BattleEvents::GroupDamage, DorvainEvent::AskInt(this, BattleEvents::GroupHealth));
        DispatchEvent(damage);
        return;
    }
    // A hero is set down near its headquarters, or where it stands.
    EGL::C2DVector target = m_position;
    IDorvainServices& services = GetDorvainServices();
    EGL::CPlayerEntityIterator it(m_player, 0u);
    while (it.Next()) {
        EGL::CGLEEntity* entity = it.Current();
        // The first headquarters the iterator meets is used, not the nearest one.
        if (entity->IsInCategory(CategoryHeadquarters.GetID()) && services.IsBuilding(*entity)) {
            target = services.GetApproachPosition(*entity);
            break;
        }
    }
    EGL::CGLEGameLogic* world = GetWorld();
    if (world && world->GetLandscape())
        SetPosition(world->GetLandscape()->FindFreePosition(target, EGL::CGrid::Blocked, this));
    QN::CEvent changed(EGL::EventId::StopMoving);
    DispatchEvent(changed);
}

// Leaving the game.

void CDorvain::Expel(bool showEffect) {
    // A leader with soldiers stays in the game after this call: it only dispatches the release
    // event. Once its soldier count is 0, another call removes the leader itself.
    if (DorvainEvent::AskBool(this, KindQueries::IsLeader) &&
        DorvainEvent::AskInt(this, BattleEvents::SoldierCount) > 0) {
        EGL::CEventValueBool expel(BattleEvents::ReleaseOneSoldier, showEffect);
        DispatchEvent(expel);
        return;
    }
    const CLogicProperties* rules = GetLogicProperties();
    EGL::CGLEGameLogic* world = GetWorld();
    // The effect is optional: a missing rule, effect or world skips it but does not stop the
    // removal.
    if (showEffect && rules && rules->expelEffectID != 0 && world) {
        EGL::CGLEEffectCreator effect;
        effect.effectType = rules->expelEffectID;
        effect.playerId = m_player;
        effect.position = m_position;
        world->CreateEffect(effect);
    }
    // Reported before Kill, while the unit's player and type still hold.
    GetDorvainServices().NoteEntityTypeLeft(m_player, m_type);
    Kill(false);
}

void CDorvain::Upgrade() {
    if (m_health <= 0)
        return;
    const CGLDorvainProps* props = GetProps();
    EGL::CGLEGameLogic* world = GetWorld();
    if (props && props->upgrade.type != 0 && world) {
        EGL::CGLEEntityCreator creator;
        creator.type = props->upgrade.type;
        creator.position = m_position;
        creator.orientation = m_orientation;
        creator.playerId = m_player;
        creator.name = m_name;
        // The successor is created on the same spot while the old unit still exists, because links
        // and state have to be taken from a living source.
        const uint32_t successorId = world->CreateEntity(creator, true);
        if (CDorvain* successor = FromEntity(EGL::GetEntityByID(successorId))) {
            // Links move over before the old unit is killed; otherwise its removal would take them
            // with it.
            GetAttachable().HandOverTo(successor->GetAttachable());
            successor->CopyStateFrom(*this);
            PostEntityCreatedEvent(m_id, successorId);
        }
    }
    // Sent to the old unit whether or not it has a successor, and before Kill so that its handlers
    // can still act.
    QN::CEvent replaced(EGL::EventId::BeforeReplace);
    DispatchEvent(replaced);
    Kill(false);
}

}  // namespace GGL
