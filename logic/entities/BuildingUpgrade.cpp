/*
 * Runs a building's upgrade from the permission check to its replacement by the next type.
 * StartUpgrade sets the flag and places the upgrade site, AdvanceUpgrade adds progress, and
 * reaching 1 leads through SetUpgradeProgress to CompleteUpgrade. There the old building gives up
 * its ground, the successor is created in its place and takes over links and state, and the old
 * one is killed. Cancelling resets the progress and removes the site, keeping the building.
 */
#include "logic/entities/Building.h"

#include "core/PlatformUtils.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/BuildingServices.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicUtilities.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "script/ScriptCallbacks.h"

#include <algorithm>
#include <vector>

// The upgrade that replaces a building by the next type of its upgrade
// category, and the state the replacement takes over.
namespace GGL {

namespace {

constexpr uint32_t StateBeingConverted = 19;

// Player 0 stands for no owner and is never looked up.
CPlayerStatus* PresentPlayer(int32_t player) {
    CGLGameLogic* game = GetGameLogic();
    return game && player != 0 ? game->GetPlayerManager().GetPlayer(player) : nullptr;
}

}  // namespace

// Looks at the type and condition of the building only; whether an upgrade may begin now, or is
// already running, is for CanStartUpgrade.
bool CBuilding::IsUpgradePossible() const {
    const CGLBuildingProps* props = GetProps();
    return IsConstructionFinished() && props && props->upgrade.type != 0 &&
           GetAttachedEntities(ATTACHMENT_FIGHTER_BARRACKS).empty();
}

bool CBuilding::CanStartUpgrade() {
    // The question is put as an event, so whatever handles the building's events can refuse by
    // leaving a value other than 0 in it.
    EGL::CEventGetValueInt forbidden(BuildingEvents::UpgradeForbidden);
    DispatchEvent(forbidden);
    if (forbidden.GetValue() != 0)
        return false;
    return GetAttachedEntities(ATTACHMENT_FIGHTER_BARRACKS).empty() && !isBeingUpgraded;
}

void CBuilding::StartUpgrade() {
    if (!CanStartUpgrade())
        return;
    if (isOvertimeActive)
        StopOvertime();
    // Set before the inhabitants and the event handlers are told, so they already see a building
    // under upgrade. It also makes a second call return at the check above.
    isBeingUpgraded = true;
    NotifyInhabitants();
    QN::CEvent started(BuildingEvents::UpgradeStarted);
    DispatchEvent(started);
    const CGLBuildingProps* props = GetProps();
    EGL::CGLEGameLogic* world = GetWorld();
    // The upgrade is already running at this point; a type without an upgrade site simply shows
    // none.
    if (!props || props->upgradeSite == 0 || !world)
        return;
    EGL::CGLEEntityCreator creator;
    creator.type = props->upgradeSite;
    creator.position = m_position;
    creator.orientation = m_orientation;
    if (const uint32_t site = world->CreateEntity(creator, true))
        EGL::AttachEntity(&GetAttachable(), ATTACHMENT_BUILDING_UPGRADE_SITE, site, 0, 0);
}

// The clamp turns anything above 1 into exactly 1, which makes the equality test reliable.
// Completion may kill this building, so callers must not count on it standing afterwards.
void CBuilding::SetUpgradeProgress(float progress) {
    upgradeProgress = progress > 0.0f ? std::min(progress, 1.0f) : 0.0f;
    if (upgradeProgress == 1.0f)
        CompleteUpgrade();
}

void CBuilding::AdvanceUpgrade(float seconds) {
    const float time = GetUpgradeTime();
    // With an upgrade time of 20 seconds, a step of 0.5 adds 0.025. A time of 0 or less finishes
    // at once and avoids the division.
    SetUpgradeProgress(time <= 0.0f ? 1.0f : seconds / time + upgradeProgress);
}

void CBuilding::CancelUpgrade() {
    // Progress 0 can't trigger completion. The event comes last, when flag and site are already
    // gone.
    SetUpgradeProgress(0.0f);
    isBeingUpgraded = false;
    RemoveUpgradeSite();
    QN::CEvent cancelled(BuildingEvents::UpgradeCancelled);
    DispatchEvent(cancelled);
}

// For example, 20 seconds at progress 0.25 leave 20 - 5 = 15.
float CBuilding::GetRemainingUpgradeTime() const {
    const float time = GetUpgradeTime();
    return std::max(time - time * upgradeProgress, 0.0f);
}

// The level is the type's index in its category: the second type gives 1. A type not in the list
// gives 0, the same as the first.
int32_t CBuilding::GetUpgradeLevel() const {
    const uint32_t category = GetUpgradeCategory();
    if (m_player == 0 || category == 0)
        return 0;
    const std::vector<uint32_t> types = GetBuildingServices().GetUpgradeCategoryTypes(m_player, category);
    const auto found = std::find(types.begin(), types.end(), m_type);
    return found != types.end() ? static_cast<int32_t>(found - types.begin()) : 0;
}

void CBuilding::RemoveUpgradeSite() {
    const uint32_t site = GetAttachedTo(ATTACHMENT_BUILDING_UPGRADE_SITE);
    if (site == 0)
        return;
    // Unlinked first: a saved game may link the site back to this building,
    // or the building to itself, and the kills must not go round.
    GetAttachable().DetachEntity(ATTACHMENT_BUILDING_UPGRADE_SITE, site, false);
    if (site == m_id)
        return;
    if (EGL::CGLEEntity* entity = EGL::GetEntityByID(site))
        entity->Kill(false);
}

void CBuilding::CompleteUpgrade() {
    RemoveUpgradeSite();
    if (IsDestroyedBuilding() || m_destroyed)
        return;
    // The ground is given up before the successor is created at the same position. Types with base
    // entries hold a base, the others a build block and blocking.
    const bool buildOn = HasBuildOnTypes(m_type);
    if (buildOn) {
        ReleaseBase();
    } else {
        ClearBuildBlock();
        RemoveBlocking();
    }
    const CGLBuildingProps* props = GetProps();
    EGL::CGLEGameLogic* world = GetWorld();
    CBuilding* successor = nullptr;
    if (props && props->upgrade.type != 0 && world) {
        EGL::CGLEEntityCreator creator;
        creator.type = props->upgrade.type;
        creator.position = m_position;
        creator.orientation = m_orientation;
        creator.playerId = m_player;
        creator.name = m_name;
        creator.flags = 2;
        const uint32_t newId = world->CreateEntity(creator, true);
        successor = dynamic_cast<CBuilding*>(EGL::GetEntityByID(newId));
        if (successor) {
            // The successor drops its own base and links first, so that after the handover it has
            // exactly the old building's links; only then is it attached to the base.
            if (buildOn)
                successor->ReleaseBase();
            successor->GetAttachable().DetachAll();
            GetAttachable().HandOverTo(successor->GetAttachable());
            if (buildOn)
                successor->AttachToBuildOnBase(false);
            // Must precede the copy, which writes the old building's stored progress over this
            // value.
            successor->SetConstructionProgress(1.0f);
            successor->CopyStateFrom(*this);
            PostEntityCreatedEvent(m_id, newId);
            if (EScr::CLuaState* L = GetCallbackScriptState()) {
                EScr::CallFunction2Numbers(L, "GameCallback_OnBuildingUpgradeComplete", static_cast<int>(m_id),
                                           static_cast<int>(newId));
                // Script code has just run, so the floating point mode is set again before the
                // game calculates further.
                QN::SetFloatingPointMode();
            }
            if (CPlayerStatus* status = PresentPlayer(m_player))
                status->AddUpgradedBuilding(successor->GetType());
        }
    }
    Kill(false);
    // Going, the old building cleared its build block once more, which the new one shares.
    if (successor && !buildOn) {
        if (const CGLBuildingProps* successorProps = successor->GetProps())
            successorProps->SetBuildBlock(*successor);
    }
}

// Another kind of entity passes on only the engine's part of the state. The links are not copied
// here, so they must have been handed over before this call.
void CBuilding::CopyStateFrom(EGL::CGLEEntity& other) {
    EGL::CGLEEntity::CopyStateFrom(other);
    const auto* building = dynamic_cast<const CBuilding*>(&other);
    if (!building)
        return;
    approachPosition = building->approachPosition;
    leavePosition = building->leavePosition;
    isActive = building->isActive;
    m_constructionProgress = building->m_constructionProgress;
    repairProgress = building->repairProgress;
    slots.slots = building->slots.slots;
    isRegistered = building->isRegistered;
    maxNumWorkers = building->maxNumWorkers;
    currentTechnology = building->currentTechnology;
    mostRecentDepartureTurn = building->mostRecentDepartureTurn;
    workerAlarmModeActive = building->workerAlarmModeActive;
    // Only this one task state is carried over; in any other the successor keeps its own.
    if (building->GetTaskState() == static_cast<int>(StateBeingConverted))
        SetTaskState(static_cast<int>(StateBeingConverted));
    // The workers came with the handed-over links without any notice, so the building is told of
    // each one as if newly added.
    for (uint32_t worker : GetAttachedEntities(ATTACHMENT_WORKER_WORKPLACE)) {
        EGL::CEvent1Entity added(BuildingEvents::WorkerAdded, worker);
        DispatchEvent(added);
    }
}

}  // namespace GGL
