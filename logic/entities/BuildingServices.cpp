/*
 * Gives buildings a single access point to the weather, technologies, attraction, research and
 * upgrade categories. GetBuildingServices returns the installed implementation, or the game's own
 * while none is installed. The game's own keeps no state: it looks up the running game, the player
 * and the manager anew in each call that needs them.
 */
#include "logic/entities/BuildingServices.h"

#include "logic/entities/Building.h"
#include "logic/entities/EntityProfile.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerAttraction.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/UpgradeManager.h"
#include "logic/game/WeatherHandler.h"
#include "logic/interfaces/GameLogicAccessors.h"

namespace GGL {

namespace {

// The running game's services: its weather, the owner's researched
// technologies, attraction and upgrade managers and research.
class CGameBuildingServices final : public IBuildingServices {
public:
    int32_t GetWeatherState() override {
        CGLGameLogic* game = GetGameLogic();
        const CWeatherHandler* weather = game ? game->GetWeatherHandler() : nullptr;
        return weather ? weather->GetCurrentWeatherState() : 1;
    }
    float ApplyModifiers(int32_t player, const CModifierRecord& modifiers, float value) override {
        return CEntityProfile::ApplyTechnologies(modifiers, player, value);
    }
    void EnterAttraction(CBuilding& building) override {
        if (CPlayerAttractionHandler* handler = AttractionOf(building))
            handler->AddEntity(building.GetID());
    }
    void LeaveAttraction(CBuilding& building) override {
        if (CPlayerAttractionHandler* handler = AttractionOf(building))
            handler->RemoveEntity(building.GetID(), false);
    }
    void CancelResearch(CBuilding& building) override { building.CancelResearch(); }
    std::vector<uint32_t> GetUpgradeCategoryTypes(int32_t player, uint32_t category) override {
        // Game, player and upgrade manager may each be absent; the list then stays empty.
        CGLGameLogic* game = GetGameLogic();
        CPlayerStatus* status = game ? game->GetPlayerManager().GetPlayer(player) : nullptr;
        const auto* upgrades =
            status ? QN::CastByClassId<CBuildingUpgradeManager>(status->buildingUpgradeManager) : nullptr;
        std::vector<uint32_t> types;
        if (upgrades)
            upgrades->GetTypesInCategory(category, types);
        return types;
    }

private:
    // Goes by the building's owner at the time of the call. When the owner changes, leaving must
    // come before the change and entering after it, or both reach the same player's handler.
    static CPlayerAttractionHandler* AttractionOf(CBuilding& building) {
        CGLGameLogic* game = GetGameLogic();
        CPlayerStatus* player = game ? game->GetPlayerManager().GetPlayer(building.GetPlayer()) : nullptr;
        return player ? QN::CastByClassId<CPlayerAttractionHandler>(player->attractionHandler) : nullptr;
    }
};

CGameBuildingServices& GameServices() {
    static CGameBuildingServices services;
    return services;
}

// Returns the pointer by reference so that the setter can assign through it; null means the game's
// services.
IBuildingServices*& Installed() {
    static IBuildingServices* services = nullptr;
    return services;
}

}  // namespace

IBuildingServices& GetBuildingServices() {
    IBuildingServices* services = Installed();
    return services ? *services : GameServices();
}

// Only the pointer is kept, so the object must live until another one or null is installed.
void SetBuildingServices(IBuildingServices* services) {
    Installed() = services;
}

}  // namespace GGL
