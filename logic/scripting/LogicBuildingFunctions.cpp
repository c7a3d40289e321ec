/*
 * Gives scripts the construction and upgrade functions for buildings. A function reads its
 * arguments from the Lua stack by position, finds the building, type or player behind them, and
 * returns the number of results it pushed. Questions about one building read it directly, while
 * the upgrade of a category goes out as a posted command. Questions about types alone borrow the
 * upgrade manager of a present player. The placement functions share one switch, which the check
 * of all buildings turns on for its run and then puts back.
 */
#include "core/IDManager.h"
#include "logic/engine/Entity.h"
#include "logic/engine/LogicScriptSupport.h"
#include "logic/engine/NearestEntities.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingPlacement.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/ConstructionSite.h"
#include "logic/entities/UpgradeCategoryPredicate.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/UpgradeManager.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/scripting/LogicArgs.h"
#include "logic/scripting/LogicFunctionLists.h"
#include "logic/scripting/LogicScriptArgs.h"
#include "script/LuaCompat.h"
#include "script/LuaValues.h"

#include <algorithm>
#include <vector>

// The "Logic" functions of construction, building upgrades and the
// building-placement switch.
namespace GGL {

namespace {

using namespace LogicArgs;

// A script's "maximum" of buildings answered, bounded.
constexpr int MaxBuildingsAnswered = 256;

uint32_t TypeArg(EScr::CLuaState* L, int index) {
    return static_cast<uint32_t>(EScr::LuaGetInt(L, index));
}

// The building upgrade manager read for questions about types, not players:
// that of the first present player; null without one.
const CUpgradeManager* AnyBuildingUpgrades() {
    // Players are tried from 1 upward, and one that is absent or has no manager is passed over.
    for (int player = 1; player <= CPlayerManager::MaxPlayer; ++player)
        if (const CUpgradeManager* upgrades = BuildingUpgrades(GetPresentPlayer(player)))
            return upgrades;
    return nullptr;
}

uint32_t EntityTypeCount() {
    const QN::IIDManager* types = EGL::GetIDTable(EGL::EIDTable::EntityTypes);
    return types ? types->GetCount() : 0;
}

}  // namespace

int LuaFunc_CreateConstructionSite(EScr::CLuaState* L) {
    const EGL::C2DVector position{EScr::LuaGetFloat(L, 1), EScr::LuaGetFloat(L, 2)};
    // Scripts give degrees, the engine takes radians: 90 becomes about 1.57.
    const float orientation = EScr::LuaGetFloat(L, 3) * EGL::DegreesToRadians;
    const uint32_t type = TypeArg(L, 4);
    // Without a game logic no entity is made and the script gets the id 0.
    const uint32_t id = GetGameLogic() ? CreateBuildingEntity(position, orientation, type, EScr::LuaGetInt(L, 5)) : 0;
    EGL::PushEntityID(L, id);
    return 1;
}

int LuaFunc_IsBuilding(EScr::CLuaState* L) {
    return PushNumber(L, Building(L, 1) ? 1 : 0);
}

int LuaFunc_IsBuildingActive(EScr::CLuaState* L) {
    const CBuilding* building = Building(L, 1);
    // For an id that is no building there is no result at all, where IsBuilding answers 0.
    return building ? PushNumber(L, building->isActive ? 1 : 0) : 0;
}

int LuaFunc_IsConstructionComplete(EScr::CLuaState* L) {
    const CBuilding* building = Building(L, 1);
    return building ? PushNumber(L, building->IsConstructionFinished() ? 1 : 0) : 0;
}

int LuaFunc_FillBuildingCostsTable(EScr::CLuaState* L) {
    const CGLBuildingProps* props = GetBuildingPropsOfType(TypeArg(L, 1));
    FillCostTable(L, 2, props ? &props->constructionInfo.cost : nullptr);
    return 0;
}

int LuaFunc_FillBuildingUpgradeCostsTable(EScr::CLuaState* L) {
    const CGLBuildingProps* props = GetBuildingPropsOfType(TypeArg(L, 1));
    FillCostTable(L, 2, props ? &props->upgrade.cost : nullptr);
    return 0;
}

int LuaFunc_GetTotalUpgradeTimeForBuilding(EScr::CLuaState* L) {
    const CBuilding* building = Building(L, 1);
    const CGLBuildingProps* props = building ? building->GetProps() : nullptr;
    return PushNumber(L, props ? static_cast<double>(props->upgrade.time) : 0.0);
}

int LuaFunc_GetRemainingUpgradeTimeForBuilding(EScr::CLuaState* L) {
    const CBuilding* building = Building(L, 1);
    return PushNumber(L, building ? static_cast<double>(building->GetRemainingUpgradeTime()) : 0.0);
}

int LuaFunc_CancelBuildingUpgrade(EScr::CLuaState* L) {
    if (CBuilding* building = Building(L, 1))
        building->CancelUpgrade();
    return 0;
}

int LuaFunc_DEBUG_UpgradeBuilding(EScr::CLuaState* L) {
    CBuilding* building = Building(L, 1);
    // Completes the upgrade directly, without a posted command, but only where an upgrade is
    // possible; otherwise the building is left as it is.
    if (building && building->IsUpgradePossible())
        building->CompleteUpgrade();
    return 0;
}

int LuaFunc_GetUpgradeLevelForBuilding(EScr::CLuaState* L) {
    const CBuilding* building = Building(L, 1);
    return PushNumber(L, building ? building->GetUpgradeLevel() : 0);
}

int LuaFunc_UpgradeBuildingCategory(EScr::CLuaState* L) {
    // The script passes the category first and the player second. The command is only posted here,
    // so the script gets no answer about its success.
    if (CGLGameLogic* logic = GetGameLogic()) {
        EGL::CNetEventIntegerAndPlayerID command(Commands::UpgradeBuildingCategory);
        command.playerId = EScr::LuaGetInt(L, 2);
        command.value = EScr::LuaGetInt(L, 1);
        logic->PostTrustedCommand(command);
    }
    return 0;
}

int LuaFunc_GetBuildingTypeByUpgradeCategory(EScr::CLuaState* L) {
    const CUpgradeManager* upgrades = BuildingUpgrades(ArgPlayer(L, 2));
    return PushNumber(L, upgrades ? upgrades->GetTypeOfCategory(TypeArg(L, 1)) : 0);
}

int LuaFunc_GetUpgradeCategoryByBuildingType(EScr::CLuaState* L) {
    const int32_t type = EScr::LuaGetInt(L, 1);
    // The count is an exclusive bound: with a count of 5, types 1 to 4 are looked up, while 0, 5
    // and negative numbers answer 0. The sign is tested first because the cast would turn -1 into
    // a huge number.
    if (type < 1 || static_cast<uint32_t>(type) >= EntityTypeCount())
        return PushNumber(L, 0);
    const CUpgradeManager* upgrades = AnyBuildingUpgrades();
    return PushNumber(L, upgrades ? upgrades->GetCategoryOfType(static_cast<uint32_t>(type)) : 0);
}

int LuaFunc_GetBuildingTypesInUpgradeCategory(EScr::CLuaState* L) {
    const uint32_t category = TypeArg(L, 1);
    std::vector<uint32_t> types;
    // Category 0 is not looked up; it gives an empty list, as does a game in which no present
    // player has a manager.
    if (const CUpgradeManager* upgrades = category != 0 ? AnyBuildingUpgrades() : nullptr)
        upgrades->GetTypesInCategory(category, types);
    return PushIDList(L, types);
}

int LuaFunc_GetBuildingsByUpgradeCategory(EScr::CLuaState* L) {
    const int32_t player = EScr::LuaGetInt(L, 2);
    const EGL::C2DVector position{EScr::LuaGetFloat(L, 3), EScr::LuaGetFloat(L, 4)};
    const float radius = EScr::LuaGetFloat(L, 5);
    // A script that asks for 1000 gets at most 256; one that asks for 0 or less gets no results.
    const int max = std::min(EScr::LuaGetInt(L, 6), MaxBuildingsAnswered);
    // Lua does not enlarge its stack on a push, so room for the highest possible number of ids is
    // reserved before the search.
    if (max < 1 || !GetPresentPlayer(player) || !lua_checkstack(L, max))
        return 0;
    const CUpgradeCategoryPredicate inCategory(TypeArg(L, 1));
    std::vector<uint32_t> ids(static_cast<size_t>(max));
    // The search takes the squared radius, so 5 is passed as 25. It fills the front of the buffer
    // and answers how many ids it found, which is also the number of Lua results.
    const int found =
        EGL::FindNearestEntitiesOfPlayer(player, ids.data(), position, radius * radius, 0, max, &inCategory, false);
    for (int i = 0; i < found; ++i)
        EGL::PushEntityID(L, ids[static_cast<size_t>(i)]);
    return found;
}

int LuaFunc_CheckBuildingPlacement(EScr::CLuaState* /*L*/) {
    // The old setting is remembered because the checks have to be on during the run; a script that
    // had switched them off finds them off again afterwards.
    const bool wasOn = AreBuildingPlacementChecksOn();
    SetBuildingPlacementChecks(true);
    CheckAllBuildings();
    if (!wasOn)
        SetBuildingPlacementChecks(false);
    return 0;
}

int LuaFunc_ActivateBuildingPlacementChecks(EScr::CLuaState* /*L*/) {
    SetBuildingPlacementChecks(true);
    return 0;
}

int LuaFunc_DeactivateBuildingPlacementChecks(EScr::CLuaState* /*L*/) {
    SetBuildingPlacementChecks(false);
    return 0;
}

namespace {

// A function above reaches scripts only through its entry here. Command entries are for the full
// state alone, query entries for both states.
EScr::CLuaFunctionEntry s_buildingRecords[] = {
    QN_LOGIC_COMMAND(CreateConstructionSite),
    QN_LOGIC_QUERY(IsBuilding),
    QN_LOGIC_QUERY(IsBuildingActive),
    QN_LOGIC_QUERY(IsConstructionComplete),
    QN_LOGIC_QUERY(FillBuildingCostsTable),
    QN_LOGIC_QUERY(FillBuildingUpgradeCostsTable),
    QN_LOGIC_QUERY(GetTotalUpgradeTimeForBuilding),
    QN_LOGIC_QUERY(GetRemainingUpgradeTimeForBuilding),
    QN_LOGIC_COMMAND(CancelBuildingUpgrade),
    QN_LOGIC_COMMAND(DEBUG_UpgradeBuilding),
    QN_LOGIC_QUERY(GetUpgradeLevelForBuilding),
    QN_LOGIC_COMMAND(UpgradeBuildingCategory),
    QN_LOGIC_QUERY(GetBuildingTypeByUpgradeCategory),
    QN_LOGIC_QUERY(GetUpgradeCategoryByBuildingType),
    QN_LOGIC_QUERY(GetBuildingTypesInUpgradeCategory),
    QN_LOGIC_QUERY(GetBuildingsByUpgradeCategory),
    QN_LOGIC_COMMAND(CheckBuildingPlacement),
    QN_LOGIC_COMMAND(ActivateBuildingPlacementChecks),
    QN_LOGIC_COMMAND(DeactivateBuildingPlacementChecks),
};

}  // namespace

}  // namespace GGL
