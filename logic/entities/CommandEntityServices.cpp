#include "core/Log.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/NetEvents.h"
#include "logic/engine/Players.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/Dorvain.h"
#include "logic/game/CommandEvents.h"
#include "logic/game/CommandHandlers.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/GameLogicAccessors.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/LogicUtilities.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/ResourceRecord.h"
#include "logic/game/UpgradeManager.h"

namespace GGL {

namespace {

constexpr uint32_t HealthToZero = 0x2000A;
constexpr uint32_t AttachmentSellable = 55;

CPlayerStatus* PresentPlayer(int32_t player) {
    CGLGameLogic* logic = GetGameLogic();
    if (!logic || !EGL::IsPlayerPresent(logic->GetEngine().GetPlayers(), player))
        return nullptr;
    return logic->GetPlayerManager().GetPlayer(player);
}

CBuilding* BuildingOf(uint32_t id) {
    return id != 0 ? dynamic_cast<CBuilding*>(EGL::GetEntityByIDChecked(id)) : nullptr;
}

// A sold building's health drops to 0, then it hears so as from a hit.
void Zero(EGL::CGLEEntity& entity) {
    if (entity.GetHealth() <= 0)
        return;
    entity.SetHealth(0);
    QN::CEvent event(HealthToZero);
    entity.DispatchEvent(event);
}

// A category upgrade from a command goes on only when its payment would
// succeed; a running job was paid when it started.
bool CanPayCategory(CUpgradeManager& manager, const CPlayerStatus& status, uint32_t category) {
    if (manager.GetJobProgress(category) >= 0.0f)
        return true;
    SUpgradeInfo info;
    if (!manager.GetUpgradeInfo(manager.GetTypeOfCategory(category), info))
        return false;
    return status.resources.HasEnough(info.cost);
}

// The buildings' part of the player commands. Ids not carried out here yet
// are logged and change nothing.
class CCommandEntityServices final : public ICommandEntityServices {
public:
    CCommandEntityServices() { SetCommandEntityServices(this); }

    void HandleCommand(const QN::CEvent& command, bool fromCommand) override {
        switch (command.GetEventType()) {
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
            if (building && building->IsConstructionFinished() && !building->IsDestroyedBuilding())
                building->SetCurrentMaxNumWorkers(workers.value);
            return;
        }
        case 0x11033:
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

    bool GetApproachPosition(uint32_t entityId, EGL::C2DVector& position) override {
        CBuilding* building = BuildingOf(entityId);
        if (!building)
            return false;
        position = building->GetApproachPosition();
        return true;
    }

private:
    static EGL::CGLEEntity* Entity(const QN::CEvent& command) {
        uint32_t id = static_cast<const EGL::CNetEventEntityID&>(command).entityId;
        return id != 0 ? EGL::GetEntityByIDChecked(id) : nullptr;
    }

    // The compensation always comes from the first level of the category.
    static void SellBuilding(const EGL::CNetEventEntityIDAndPlayerID& command) {
        CPlayerStatus* status = PresentPlayer(command.playerId);
        CBuilding* building = BuildingOf(command.entityId);
        if (!status || !building)
            return;
        const uint32_t category = building->GetUpgradeCategory();
        if (category == 0) {
            if (EGL::Count(building->GetAttachable().LinksToEntities(), AttachmentSellable) != 0)
                Zero(*building);
            return;
        }
        const CLogicProperties* logic = GetLogicProperties();
        const CGLBuildingProps* first =
            logic ? GetBuildingPropsOfType(logic->GetFirstBuildingOfUpgradeCategory(category)) : nullptr;
        if (!first || !first->canBeSold)
            return;
        Zero(*building);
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
        if (!manager || (fromCommand && !CanPayCategory(*manager, *status, category)))
            return;
        manager->StartUpgradeJob(category);
    }

    static void UpgradeCategory(const EGL::CNetEventIntegerAndPlayerID& command, bool fromCommand) {
        CPlayerStatus* status = PresentPlayer(command.playerId);
        if (!status)
            return;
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
        if (owner && props && owner->resources.Pay(props->upgrade.cost))
            building->StartUpgrade();
    }

    static void CancelUpgrade(uint32_t entityId) {
        CBuilding* building = BuildingOf(entityId);
        if (!building || building->upgradeProgress <= 0.0f)
            return;
        CPlayerStatus* owner = PresentPlayer(building->GetPlayer());
        const CGLBuildingProps* props = building->GetProps();
        if (!owner || !props)
            return;
        owner->resources.AddAll(props->upgrade.cost);
        building->CancelUpgrade();
    }
};

CCommandEntityServices s_services;

}  // namespace

}  // namespace GGL
