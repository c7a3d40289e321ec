/*
 * Carries out player commands on serfs, soldiers, buildings and their upgrades. One static object
 * registers itself as the command entity services; its HandleCommand compares the event's class
 * with ClassOfCommand, and only then casts the event and hands it to the code for its id. That
 * code turns ids into entities, which may be gone by then, checks its conditions, and then pays,
 * creates or dispatches events. Orders to serfs and leaders are mostly answered with acknowledged
 * or refused feedback, while a missing entity ends the command silently. Costs and refunds go
 * through the resources of the player's CPlayerStatus.
 */
#include "core/Log.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityVectorMap.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/PathFinder.h"
#include "logic/engine/Players.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingPlacement.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/ConstructionSite.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/ResourceDoodad.h"
#include "logic/game/AttachmentEvents.h"
#include "logic/game/CommandHandlers.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/LogicUtilities.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/ResourceRecord.h"
#include "logic/game/SerfManager.h"
#include "logic/game/UpgradeManager.h"
#include "logic/interfaces/CommandEvents.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/SerfEvents.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/AttachmentEventIds.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/ResourceEventIds.h"
#include "logic/interfaces/events/SerfEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <algorithm>
#include <cfloat>
#include <vector>

namespace GGL {

namespace {

constexpr uint32_t AttachmentSellable = 55;
constexpr uint32_t AttachmentInBuilding = 9;
constexpr uint32_t AttachmentLeavingBuilding = 53;
// Search radius around the clicked position in Extract.
constexpr float ExtractRadius = 100.0f;
constexpr uint32_t AttachmentInTraining = 42;
constexpr uint32_t AttachmentSoldier = 31;
constexpr uint32_t AttachmentAttacking = 32;
// A range of 4000, squared, so that NearestFreeSoldier can compare squared distances without
// taking roots.
constexpr float SoldierRangeSquared = 16000000.0f;

// Questions are put to an entity as events: the entity's handlers write the answer into the query,
// which is read back after the dispatch returns.
bool AskBool(EGL::CGLEEntity& entity, uint32_t queryId) {
    EGL::CEventGetValueBool query(queryId);
    entity.DispatchEvent(query);
    return query.GetValue();
}

int AskInt(EGL::CGLEEntity& entity, uint32_t queryId) {
    EGL::CEventGetValueInt query(queryId);
    entity.DispatchEvent(query);
    return query.GetValue();
}
// The two kinds of feedback an entity posts after an order: it obeys, or it cannot.
constexpr uint32_t KindAcknowledged = 0;
constexpr uint32_t KindRefused = 1;

// Id 0 means no entity and is answered without a lookup. The result can be null for other ids too,
// so each caller tests it.
EGL::CGLEEntity* Usable(uint32_t id) {
    return id != 0 ? EGL::GetEntityByIDChecked(id) : nullptr;
}

// A unit on its way out still counts as inside until its leaving link is gone, so it takes no new
// orders before then.
bool IsInsideBuilding(EGL::CGLEEntity& entity) {
    const EGL::CAttachmentMap& links = entity.GetAttachable().LinksToEntities();
    return EGL::Count(links, AttachmentInBuilding) != 0 || EGL::Count(links, AttachmentLeavingBuilding) != 0;
}

// Sends the serf to the nearest free slot a path reaches; a serf already
// on its way or at work there is acknowledged too.
void SendSerfToSlot(EGL::CGLEEntity& serf, CBuilding& target) {
    // A negative slot means that none was found for this serf. That alone is no refusal, because
    // the serf itself may be the one holding a slot.
    const int32_t slot = target.FindNearestFreeSlot(serf.GetPosition());
    if (slot >= 0) {
        CEventEntityIndex toSlot(SerfEvents::WorkAtSlot, target.GetID(), slot);
        serf.DispatchEvent(toSlot);
        serf.PostFeedbackEventSimple(KindAcknowledged, 0);
        return;
    }
    const bool there = target.IsSerfApproaching(serf.GetID()) || target.IsSerfAtConstructionSite(serf.GetID());
    serf.PostFeedbackEventSimple(there ? KindAcknowledged : KindRefused, 0);
}

// Sends a free serf to the nearest free builder slot of the site it can reach.
void SendSerfToSite(uint32_t serfId, uint32_t siteId) {
    EGL::CGLEEntity* serf = Usable(serfId);
    if (!serf)
        return;
    // The serf is checked again here because PlaceBuilding sends its whole list, and its own check
    // asks only for one serf that is free.
    if (IsInsideBuilding(*serf)) {
        serf->PostFeedbackEventSimple(KindRefused, 0);
        return;
    }
    // An id that is not a construction site ends the order without feedback.
    if (auto* site = dynamic_cast<CConstructionSite*>(Usable(siteId)))
        SendSerfToSlot(*serf, *site);
}

// The serfs nearest the site by path go first; vanished ones last.
std::vector<uint32_t> SortedByPath(std::vector<uint32_t> serfs, CBuilding& site) {
    const EGL::C2DVector goal = site.GetApproachPosition();
    std::vector<std::pair<float, uint32_t>> keyed;
    keyed.reserve(serfs.size());
    for (uint32_t id : serfs) {
        EGL::CGLEEntity* serf = id != 0 ? EGL::GetEntityByID(id) : nullptr;
        // The path length is worked out once per serf before sorting, not in each comparison.
        // FLT_MAX puts ids that no longer resolve behind the others.
        keyed.emplace_back(serf ? EGL::GetPathLength(serf->GetPosition(), goal).length : FLT_MAX, id);
    }
    // Serfs with equal lengths keep the order they had in the command, so the same input gives the
    // same order of assignment. The comparison leaves the ids out for that reason.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i)
        serfs[i] = keyed[i].second;
    return serfs;
}

CPlayerStatus* PresentPlayer(int32_t player) {
    CGLGameLogic* logic = GetGameLogic();
    // The player must be present in the engine's list before the player manager is asked for its
    // status.
    if (!logic || !EGL::IsPlayerPresent(logic->GetEngine().GetPlayers(), player))
        return nullptr;
    return logic->GetPlayerManager().GetPlayer(player);
}

// Null covers id 0, an entity that is gone and an entity that is not a building, so callers need
// one test for all three.
CBuilding* BuildingOf(uint32_t id) {
    return id != 0 ? dynamic_cast<CBuilding*>(EGL::GetEntityByIDChecked(id)) : nullptr;
}

// A sold building's health drops to 0, then it hears so as from a hit.
void Zero(EGL::CGLEEntity& entity) {
    // An entity already at 0 is left alone, so the event is not sent to it a second time.
    if (entity.GetHealth() <= 0)
        return;
    entity.SetHealth(0);
    QN::CEvent event(EGL::EventId::HealthReachedZero);
    entity.DispatchEvent(event);
}

// A category upgrade from a command goes on only when its payment would
// succeed; a running job was paid when it started.
bool CanPayCategory(CUpgradeManager& manager, const CPlayerStatus& status, uint32_t category) {
    // Progress of 0 or more means that a job is running for the category; a negative value means
    // none. A running job passes even if the player could not pay its cost again now.
    if (manager.GetJobProgress(category) >= 0.0f)
        return true;
    SUpgradeInfo info;
    // Without upgrade information there is no cost to compare, so the command is turned down.
    if (!manager.GetUpgradeInfo(manager.GetTypeOfCategory(category), info))
        return false;
    return status.resources.HasEnough(info.cost);
}

// The class each handled id is read as; 0 for ids left to the log.
uint32_t ClassOfCommand(uint32_t id) {
    switch (id) {
    case 0x11003:
        return CNetEventBuildingCreator::ClassId;
    case 0x11005:
        return EGL::CNetEventPlayerID::ClassId;
    case 0x11006:
    case 0x11007:
        return EGL::CNetEventEntityIDAndPlayerID::ClassId;
    case 0x11009:
    case 0x1100A:
        return EGL::CNetEventIntegerAndPlayerID::ClassId;
    case 0x11008:
    case 0x1100F:
    case 0x11013:
    case 0x1101B:
    case 0x1101E:
    case 0x11033:
        return EGL::CNetEventEntityID::ClassId;
    case 0x11017:
    case 0x11018:
        return EGL::CNetEvent2Entities::ClassId;
    case 0x11019:
        return CNetEventExtractResource::ClassId;
    case 0x1101A:
        return CNetEventTechnologyAndEntityID::ClassId;
    case 0x11028:
        return EGL::CNetEventEntityIDAndInteger::ClassId;
    default:
        return 0;
    }
}

// The buildings' part of the player commands. Ids not carried out here yet
// are logged and change nothing.
class CCommandEntityServices final : public ICommandEntityServices {
public:
    // Creating the object is what registers it, so the static instance at the end needs no further
    // call.
    CCommandEntityServices() { SetCommandEntityServices(this); }

    void HandleCommand(const QN::CEvent& command, bool fromCommand) override {
        const uint32_t expected = ClassOfCommand(command.GetEventType());
        // The handlers use static_cast, which checks nothing at run time. Dropping an event of the
        // wrong class here is what makes those casts valid.
        if (expected != 0 && command.GetClassIdentifier() != expected) {
            QN::Log("Command 0x%05X: dropped, its class does not match.\n", command.GetEventType());
            return;
        }
        switch (command.GetEventType()) {
        case 0x11003:
            return PlaceBuilding(static_cast<const CNetEventBuildingCreator&>(command));
        case 0x11017: {
            const auto& construct = static_cast<const EGL::CNetEvent2Entities&>(command);
            EGL::CGLEEntity* serf = Usable(construct.entityId1);
            // The serf is tested before the building, so a serf inside a building is refused
            // whatever the target is.
            if (serf && IsInsideBuilding(*serf)) {
                serf->PostFeedbackEventSimple(KindRefused, 0);
                return;
            }
            CBuilding* building = BuildingOf(construct.entityId2);
            // The command names the building, but the builder slots belong to its construction
            // site, so the site's id is passed on. A finished building ends the command without
            // feedback.
            if (building && !building->IsConstructionFinished())
                if (CBuilding* site = building->GetConstructionSite())
                    SendSerfToSite(construct.entityId1, site->GetID());
            return;
        }
        case 0x11018:
            return Repair(static_cast<const EGL::CNetEvent2Entities&>(command));
        case 0x11019:
            return Extract(static_cast<const CNetEventExtractResource&>(command));
        case 0x11013:
            return TakeSoldier(static_cast<const EGL::CNetEventEntityID&>(command).entityId);
        case 0x11005:
            return SellSerf(static_cast<const EGL::CNetEventPlayerID&>(command).playerId);
        case 0x11006:
            return SellBuilding(static_cast<const EGL::CNetEventEntityIDAndPlayerID&>(command));
        case 0x11007:
            return FollowCategory(static_cast<const EGL::CNetEventEntityIDAndPlayerID&>(command), fromCommand);
        case 0x11008:
            return UpgradeSingle(static_cast<const EGL::CNetEventEntityID&>(command).entityId);
        case 0x11009:
        case 0x1100A:
            return UpgradeCategory(static_cast<const EGL::CNetEventIntegerAndPlayerID&>(command), fromCommand);
        case 0x1100F:
            if (auto* dorvain = dynamic_cast<CDorvain*>(Entity(command)))
                dorvain->Expel(true);
            return;
        case 0x1101A: {
            const auto& research = static_cast<const CNetEventTechnologyAndEntityID&>(command);
            if (CBuilding* building = BuildingOf(research.entityId))
                building->StartResearch(research.technologyType);
            return;
        }
        case 0x1101B:
            if (CBuilding* building = BuildingOf(static_cast<const EGL::CNetEventEntityID&>(command).entityId))
                building->CancelResearch();
            return;
        case 0x1101E:
            return CancelUpgrade(static_cast<const EGL::CNetEventEntityID&>(command).entityId);
        case 0x11028: {
            const auto& workers = static_cast<const EGL::CNetEventEntityIDAndInteger&>(command);
            CBuilding* building = BuildingOf(workers.entityId);
            // Workers are set only for a building that is finished and still standing. The range
            // of the value is checked in SetCurrentMaxNumWorkers, which ignores negative numbers
            // and those above the type's maximum.
            if (building && building->IsConstructionFinished() && !building->IsDestroyedBuilding())
                building->SetCurrentMaxNumWorkers(workers.value);
            return;
        }
        case 0x11033:
            // One command switches overtime both ways. While the building recharges after
            // overtime, isOvertimeActive is false and StartOvertime returns at once, so the
            // command has no effect.
            if (CBuilding* building = BuildingOf(static_cast<const EGL::CNetEventEntityID&>(command).entityId)) {
                if (building->isOvertimeActive)
                    building->StopOvertime();
                else
                    building->StartOvertime();
            }
            return;
        default:
            QN::Log("Command 0x%05X: the game entities do not carry it out yet.\n", command.GetEventType());
        }
    }

    // On false the position is left as the caller passed it.
    bool GetApproachPosition(uint32_t entityId, EGL::C2DVector& position) override {
        CBuilding* building = BuildingOf(entityId);
        if (!building)
            return false;
        position = building->GetApproachPosition();
        return true;
    }

private:
    static EGL::CGLEEntity* Entity(const QN::CEvent& command) {
        // Reads the event as CNetEventEntityID, so it may be called only for ids that
        // ClassOfCommand maps to that class.
        uint32_t id = static_cast<const EGL::CNetEventEntityID&>(command).entityId;
        return id != 0 ? EGL::GetEntityByIDChecked(id) : nullptr;
    }

    static void PlaceBuilding(const CNetEventBuildingCreator& command) {
        // At least one serf must be free to build, or nothing is placed. The rest of the list may
        // be busy or gone; those are sorted out when the serfs are sent.
        auto builder = std::find_if(command.serfs.begin(), command.serfs.end(), [](uint32_t id) {
            EGL::CGLEEntity* serf = Usable(id);
            return serf && !IsInsideBuilding(*serf);
        });
        if (builder == command.serfs.end()) {
            // One refusal, from the first serf of the list, stands for the whole group.
            if (EGL::CGLEEntity* first = command.serfs.empty() ? nullptr : Usable(command.serfs.front()))
                first->PostFeedbackEventSimple(KindRefused, 0);
            return;
        }
        CPlayerStatus* status = PresentPlayer(command.playerId);
        auto* manager = status ? dynamic_cast<CUpgradeManager*>(status->buildingUpgradeManager) : nullptr;
        if (!manager)
            return;
        // The entityType field is used as an upgrade category here, and the manager turns it into
        // the building type that this player gets for it.
        const uint32_t type = manager->GetTypeOfCategory(command.entityType);
        // Money is checked before the place, so a player who lacks both hears of the money. An
        // unsuitable place ends the command without feedback.
        if (!CanPlayerAffordBuilding(type, command.playerId)) {
            EGL::CNetEventPlayerID feedback(FeedbackEvents::NoMoney);
            feedback.playerId = command.playerId;
            EGL::CGlobalEventPoster::GetInstance().Post(feedback);
            return;
        }
        const CGLBuildingProps* props = GetBuildingPropsOfType(type);
        if (!props || !CanPlaceBuildingAt(type, command.playerId, command.position, command.orientation))
            return;
        const uint32_t id = CreateBuildingEntity(command.position, command.orientation, type, command.playerId);
        if (id == 0)
            return;  // nothing made, nothing paid
        // Payment follows creation, so a failed creation costs nothing. The result of Pay is not
        // looked at because the player was found able to afford the type above.
        status->resources.Pay(props->constructionInfo.cost);
        // The new entity can be the construction site itself or a building that has one; both
        // cases lead to the same site.
        CBuilding* site = dynamic_cast<CConstructionSite*>(EGL::GetEntityByID(id));
        if (!site)
            if (CBuilding* building = BuildingOf(id))
                site = building->GetConstructionSite();
        if (!site)
            return;
        const uint32_t siteId = site->GetID();
        // Nearest serfs are sent first, so they get their pick of the slots, and those left over
        // when the slots run out are the ones farthest away.
        for (uint32_t serf : SortedByPath(command.serfs, *site))
            SendSerfToSite(serf, siteId);
    }

    static void Repair(const EGL::CNetEvent2Entities& command) {
        EGL::CGLEEntity* serf = Usable(command.entityId1);
        if (!serf)
            return;
        // A serf inside a building leaves this null without a lookup, and the last branch then
        // refuses it. A free serf is refused for a building at full health, but gets no feedback
        // when the target is no building.
        CBuilding* building = IsInsideBuilding(*serf) ? nullptr : BuildingOf(command.entityId2);
        if (building && building->GetHealth() < building->GetMaxHealth())
            SendSerfToSlot(*serf, *building);
        else if (building || IsInsideBuilding(*serf))
            serf->PostFeedbackEventSimple(KindRefused, 0);
    }

    static void Extract(const CNetEventExtractResource& command) {
        EGL::CGLEEntity* serf = Usable(command.serfId);
        if (!serf)
            return;
        if (IsInsideBuilding(*serf)) {
            serf->PostFeedbackEventSimple(KindRefused, 0);
            return;
        }
        // Nearest by straight distance to the clicked position.
        const uint32_t provider =
            FindNearestResourceProvider(command.position, ExtractRadius, static_cast<int32_t>(command.resourceType), 0);
        // With no provider within the radius, the serf keeps its present task and posts no
        // feedback.
        if (!Usable(provider))
            return;
        EGL::CEvent1Entity extract(ResourceEvents::WorkResource, provider);
        serf->DispatchEvent(extract);
        serf->PostFeedbackEventSimple(KindAcknowledged, 0);
    }

    // A unit no leader holds that is a soldier of the group. The answers are pure.
    static bool IsFreeSoldierOf(EGL::CGLEEntity& candidate, int group) {
        // The type and link tests come before the two questions, which dispatch events and so cost
        // more. A soldier link in either direction means that a leader already has the unit.
        return CDorvain::FromEntity(&candidate) &&
               !candidate.GetAttachable().LinksToEntities().contains(AttachmentSoldier) &&
               !candidate.GetAttachable().LinksFromEntities().contains(AttachmentSoldier) &&
               AskBool(candidate, KindQueries::IsSoldier) && AskInt(candidate, BattleEvents::DamageClass) == group;
    }

    // The first nearest free soldier of the group in the player's entity order
    // (types ascending, each in the order of its vector) within the soldier
    // range; null when none. Only units in range and as near as the best so
    // far are asked, so the walk looks for an early best: first among the
    // units of `likelyType`, then among the others; both walk backwards, where
    // free soldiers, mostly the newest units, come first. The answers are
    // pure, and nothing here adds or removes entities.
    static EGL::CGLEEntity* NearestFreeSoldier(EGL::CGLEEntity& leader, int group, uint32_t likelyType) {
        EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
        const EGL::CEntityVectorMap* entities =
            world && world->GetPlayers() ? world->GetPlayers()->GetEntityVectorMap(leader.GetPlayer()) : nullptr;
        if (!entities)
            return nullptr;
        const EGL::C2DVector from = leader.GetPosition();
        EGL::CGLEEntity* best = nullptr;
        // Starting at the limit of the range makes the same comparison serve for range and for
        // best so far. A unit at exactly 4000 is accepted while there is no best yet.
        float bestDistance = SoldierRangeSquared;
        uint32_t bestType = 0;
        // Backwards within a type: a unit as near as the best of its own or a
        // later type comes first in the order, so it replaces the best.
        const auto walk = [&](uint32_t type) {
            const EGL::CEntityVectorMap::EntityVector* units = entities->Get(type);
            if (!units)
                return;
            for (auto unit = units->rbegin(); unit != units->rend(); ++unit) {
                const EGL::C2DVector delta = (*unit)->GetPosition() - from;
                const float distance = delta.x * delta.x + delta.y * delta.y;
                // Ties go to the lower type. If a unit of type 5 is best at squared distance 900,
                // one of type 7 at 900 does not replace it, but one of type 3 does. The question
                // to the unit stands last, so units too far away are not asked.
                if ((distance < bestDistance || (distance == bestDistance && (!best || type <= bestType))) &&
                    IsFreeSoldierOf(**unit, group)) {
                    best = *unit;
                    bestDistance = distance;
                    bestType = type;
                }
            }
        };
        // Walking the likely type first changes only how many units are asked, not which one wins,
        // because the tie rule compares types and not the order of the walks.
        walk(likelyType);
        std::vector<uint32_t> types;
        entities->GetTypes(types);
        for (auto type = types.rbegin(); type != types.rend(); ++type) {
            // This type has been walked already.
            if (*type != likelyType)
                walk(*type);
        }
        return best;
    }

    // The leader takes the nearest free soldier of its group, of the right type.
    static void TakeSoldier(uint32_t leaderId) {
        EGL::CGLEEntity* leader = Usable(leaderId);
        if (!leader)
            return;
        const EGL::CAttachmentMap& links = leader->GetAttachable().LinksToEntities();
        // A leader in training refuses, but an entity that is no leader stays silent, which is why
        // the two tests are kept apart.
        if (EGL::Count(links, AttachmentInTraining) != 0)
            return leader->PostFeedbackEventSimple(KindRefused, 0);
        if (!AskBool(*leader, KindQueries::IsLeader))
            return;
        CEventAttachmentTypeGetInteger maximum(AttachmentEvents::GetLimit, AttachmentSoldier);
        leader->DispatchEvent(maximum);
        // The leader holds its soldiers; links made the other way round count too.
        const size_t soldiers = EGL::Count(links, AttachmentSoldier) +
                                EGL::Count(leader->GetAttachable().LinksFromEntities(), AttachmentSoldier);
        // The comparison is made in signed 64 bits, so a negative limit counts as below any number
        // of soldiers instead of turning into a huge unsigned one. With a limit of 4, a leader
        // with 3 soldiers goes on and one with 4 refuses. An attacking leader refuses as well.
        if (static_cast<int64_t>(soldiers) >= maximum.answer ||
            EGL::Count(links, AttachmentAttacking) != 0)
            return leader->PostFeedbackEventSimple(KindRefused, 0);
        const int group = AskInt(*leader, BattleEvents::DamageClass);
        const auto wanted = static_cast<uint32_t>(AskInt(*leader, BattleEvents::SoldierType));
        EGL::CGLEEntity* best = NearestFreeSoldier(*leader, group, wanted);
        if (!best)
            return leader->PostFeedbackEventSimple(KindRefused, 0);
        // A soldier of the right group but another type is replaced by a new entity of the wanted
        // type. Its data must be copied into the creator before Kill, and the old pointer is not
        // used after it.
        if (best->GetType() != wanted) {
            EGL::CGLEEntityCreator creator;
            best->FillCreator(creator);
            best->Kill(false);
            creator.type = wanted;
            EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
            const uint32_t replaced = world ? world->CreateEntity(creator, true) : 0;
            // If the new entity cannot be made, the command ends here, with the old soldier
            // already removed and no feedback posted.
            best = replaced != 0 ? EGL::GetEntityByID(replaced) : nullptr;
            if (!best)
                return;
        }
        // From here on the id is that of the replacement, if there was one.
        const uint32_t soldierId = best->GetID();
        EGL::CEvent1Entity attach(BattleEvents::TakeSoldier, soldierId);
        leader->DispatchEvent(attach);
        // The dispatch returns no result, so the link shows whether the leader really took the
        // soldier. Without it neither the joining event nor the acknowledgement goes out.
        if (!EGL::HasLinkToEntity(&best->GetAttachable(), AttachmentSoldier, leaderId))
            return;
        QN::CEvent joined(BattleEvents::SoldierJoined);
        best->DispatchEvent(joined);
        leader->PostFeedbackEventSimple(KindAcknowledged, 0);
    }

    static void SellSerf(int32_t player) {
        CPlayerStatus* status = PresentPlayer(player);
        auto* manager = status ? dynamic_cast<CSerfManager*>(status->serfManager) : nullptr;
        if (!manager || manager->GetNumberOfSerfs() < 1)
            return;
        // The command names only the player; the serf manager picks which serf goes.
        const uint32_t id = manager->GetSerfToRemove();
        EGL::CGLEEntity* serf = id != 0 ? EGL::GetEntityByID(id) : nullptr;
        if (!serf)
            return;
        serf->Kill(false);
        // The whole cost of a serf is paid back, and only after one has been found and removed.
        if (const CResourceRecord* cost = GetDorvainCostOfType(EntityTypeSerf.GetID()))
            status->resources.AddAll(*cost);
    }

    // The compensation always comes from the first level of the category.
    static void SellBuilding(const EGL::CNetEventEntityIDAndPlayerID& command) {
        CPlayerStatus* status = PresentPlayer(command.playerId);
        CBuilding* building = BuildingOf(command.entityId);
        if (!status || !building)
            return;
        const uint32_t category = building->GetUpgradeCategory();
        // A building outside the upgrade categories has no first level to take a price from. It
        // can be given up only if it has a sellable link, and it brings no compensation.
        if (category == 0) {
            if (EGL::Count(building->GetAttachable().LinksToEntities(), AttachmentSellable) != 0)
                Zero(*building);
            return;
        }
        const CLogicProperties* logic = GetLogicProperties();
        const CGLBuildingProps* first =
            logic ? GetBuildingPropsOfType(logic->GetFirstBuildingOfUpgradeCategory(category)) : nullptr;
        // Whether a building can be sold is also decided by the first level. Since first is null
        // without the logic properties, logic can be used freely below this line.
        if (!first || !first->canBeSold)
            return;
        Zero(*building);
        // A copy is scaled, so the cost in the shared properties stays as it is. The rate is a
        // percentage: 50 becomes a factor of 0.5, and a cost of 200 brings back 100.
        CResourceRecord compensation = first->constructionInfo.cost;
        compensation.Scale(static_cast<float>(logic->compensationOnBuildingSale) * 0.01f);
        status->resources.AddAll(compensation);
    }

    static void FollowCategory(const EGL::CNetEventEntityIDAndPlayerID& command, bool fromCommand) {
        CPlayerStatus* status = PresentPlayer(command.playerId);
        CBuilding* building = BuildingOf(command.entityId);
        if (!status || !building)
            return;
        auto* manager = dynamic_cast<CUpgradeManager*>(status->buildingUpgradeManager);
        const uint32_t category = building->GetUpgradeCategory();
        // Only player commands are checked for payment here; other callers go straight to the
        // manager.
        if (!manager || (fromCommand && !CanPayCategory(*manager, *status, category)))
            return;
        manager->StartUpgradeJob(category);
    }

    static void UpgradeCategory(const EGL::CNetEventIntegerAndPlayerID& command, bool fromCommand) {
        CPlayerStatus* status = PresentPlayer(command.playerId);
        if (!status)
            return;
        // Two ids share this handler. The id selects the manager, 0x11009 for buildings and
        // 0x1100A for the dorvain, and the value is the category within it.
        QN::IObject* object =
            command.GetEventType() == 0x11009 ? status->buildingUpgradeManager : status->dorvainUpgradeManager;
        auto* manager = dynamic_cast<CUpgradeManager*>(object);
        const auto category = static_cast<uint32_t>(command.value);
        if (!manager || (fromCommand && !CanPayCategory(*manager, *status, category)))
            return;
        manager->UpgradeCategory(category);
    }

    static void UpgradeSingle(uint32_t entityId) {
        CBuilding* building = BuildingOf(entityId);
        if (!building || !building->IsUpgradePossible())
            return;
        CPlayerStatus* owner = PresentPlayer(building->GetPlayer());
        const CGLBuildingProps* props = building->GetProps();
        // Pay stands last because it takes the resources as it answers. The upgrade starts only
        // after a successful payment, and none is taken if an earlier test fails.
        if (owner && props && owner->resources.Pay(props->upgrade.cost))
            building->StartUpgrade();
    }

    static void CancelUpgrade(uint32_t entityId) {
        CBuilding* building = BuildingOf(entityId);
        // Progress of 0 or less leaves nothing to cancel, which also keeps the refund from being
        // given for a building that is not upgrading.
        if (!building || building->upgradeProgress <= 0.0f)
            return;
        CPlayerStatus* owner = PresentPlayer(building->GetPlayer());
        const CGLBuildingProps* props = building->GetProps();
        if (!owner || !props)
            return;
        // Gives back the full upgrade cost, the same record that UpgradeSingle charges, however
        // far the work has come.
        owner->resources.AddAll(props->upgrade.cost);
        building->CancelUpgrade();
    }
};

// Its constructor runs during static initialisation and registers the object, which then lives
// until the program ends.
CCommandEntityServices s_services;

}  // namespace

}  // namespace GGL
