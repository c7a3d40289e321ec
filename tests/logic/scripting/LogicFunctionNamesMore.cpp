/*
 * Holds three constant tables of script function names, each name paired with a flag, and joins
 * them into one list when MarketBuildingWorldNames is first called. The joined list keeps the
 * order of the tables, military and market first, then buildings, then the world group, and the
 * order of the rows within each. Callers share that one list by const reference, so a new name has
 * to go into one of the tables and cannot be added later.
 */
#include "LogicFunctionNames.h"

#include <iterator>

namespace ScriptingTest {

namespace {

// Value of CLogicName::command for a row that is not on the command list. It cannot be read off a
// function's name: ToggleDebugMode and BuyMerchantOffer carry Q, so look at the row instead of
// inferring the flag.
constexpr bool Q = false;
// The opposite flag, for command rows. Some functions named like queries carry it, such as
// GetGlobalInvulnerability, GetSoldiersAttachedToLeader and CheckBuildingPlacement.
constexpr bool C = true;

// Military and market.
const CLogicName MilitaryMarketNames[] = {
    {"FillLeaderCostsTable", Q}, {"FillSoldierCostsTable", Q}, {"GetGlobalInvulnerability", C},
    {"SetGlobalInvulnerability", C}, {"LeaderGetOneSoldier", C}, {"LeaderReleaseOneSoldier", C},
    {"LeaderChangeFormationType", C}, {"LeaderSetTerritory", C}, {"GroupAttack", C}, {"GroupGuard", C},
    {"GroupDefend", C}, {"GroupStand", C}, {"GroupPatrol", C}, {"GroupAddPatrolPoint", C}, {"GroupAttackMove", C},
    {"DestroyGroupByLeader", C}, {"LeaderGetCurrentCommand", Q}, {"LeaderGetNumberOfSoldiers", Q},
    {"GetSoldiersAttachedToLeader", C}, {"LeaderGetMaxNumberOfSoldiers", Q}, {"SoldierGetLeaderEntityID", Q},
    {"LeaderGetBarrack", Q}, {"GetLeaderTrainingAtBuilding", Q}, {"LeaderGetNearbyBarracks", Q},
    {"LeaderGetSoldiersType", Q}, {"LeaderGetSoldierUpgradeCategory", Q},
    {"LeaderGetUpgradeCategoryFromSoldierType", Q}, {"LeaderGetUpkeepCost", Q}, {"GetCamouflageDuration", Q},
    {"GetCamouflageTimeLeft", Q}, {"GetRangedEffectDuration", Q}, {"GetRangedEffectTimeLeft", Q},
    {"GetCannonProgress", Q}, {"GetStolenResourceInfo", Q},
    {"GetCurrentPrice", Q}, {"GetCurrentInflation", Q}, {"GetCurrentDeflation", Q}, {"SetCurrentPrice", C},
    {"SetCurrentInflation", C}, {"SetCurrentDeflation", C}, {"CanSellResource", Q}, {"CanBuyResource", Q},
    {"EnableCanSellResource", C}, {"DisableCanSellResource", C}, {"EnableCanBuyResource", C},
    {"DisableCanBuyResource", C}, {"GetSellAmount", Q}, {"DoInstantTransaction", C}, {"DoTransaction", C},
    {"GetTransactionProgress", Q},
};

// Buildings.
const CLogicName BuildingNames[] = {
    {"CreateConstructionSite", C}, {"IsBuilding", Q}, {"IsBuildingActive", Q}, {"IsConstructionComplete", Q},
    {"FillBuildingCostsTable", Q}, {"FillBuildingUpgradeCostsTable", Q}, {"GetTotalUpgradeTimeForBuilding", Q},
    {"GetRemainingUpgradeTimeForBuilding", Q}, {"CancelBuildingUpgrade", C}, {"DEBUG_UpgradeBuilding", C},
    {"GetUpgradeLevelForBuilding", Q}, {"UpgradeBuildingCategory", C}, {"GetBuildingTypeByUpgradeCategory", Q},
    {"GetUpgradeCategoryByBuildingType", Q}, {"GetBuildingTypesInUpgradeCategory", Q},
    {"GetBuildingsByUpgradeCategory", Q}, {"CheckBuildingPlacement", C}, {"ActivateBuildingPlacementChecks", C},
    {"DeactivateBuildingPlacementChecks", C},
    {"GetWorkerTypeByBuilding", Q}, {"GetBuildingWorkPlaceLimit", Q}, {"GetMaxNumWorkersInBuilding", Q},
    {"GetCurrentMaxNumWorkersInBuilding", Q}, {"SetCurrentMaxNumWorkersInBuilding", C},
    {"GetBuildingWorkPlaceUsage", Q}, {"GetAttachedWorkersToBuilding", Q}, {"GetAttachedResidentsToBuilding", Q},
    {"GetAttachedEaterToBuilding", Q}, {"GetBuildingSleepPlaceLimit", Q}, {"GetBuildingSleepPlaceUsage", Q},
    {"GetBuildingFarmPlaceLimit", Q}, {"GetBuildingFarmPlaceUsage", Q}, {"GetMaxNumberOfEaters", Q},
    {"GetMaxNumberOfResidents", Q}, {"IsOvertimeActiveAtBuilding", Q}, {"GetOvertimeRechargeTimeAtBuilding", Q},
    {"IsAlarmModeActive", Q}, {"GetAlarmRechargeTimeInPercent", Q}, {"GetMotivationEffect", Q},
    {"SetBuildingSubAnim", C}, {"GetResourceAmountBelowMine", Q}, {"GetFoundationTop", Q},
    {"IsDefendableBuilding", Q}, {"GetMaxDefenders", Q}, {"GetDefendersSlotsAvailable", Q},
    {"GetBuildingDamageClass", Q}, {"IsAutoFillActive", Q}, {"BarracksBuyLeader", C}, {"IsMerchantOpened", Q},
    {"GetNumerOfMerchantOffers", Q}, {"BuyMerchantOffer", Q}, {"IsMercenaryBuilding", Q},
    {"AddMercenaryOffer", Q}, {"GetMercenaryOffer", Q}, {"IsTechTraderBuilding", Q}, {"AddTechOffer", Q},
    {"GetTechOffer", Q}, {"GetTechnologyResearchedAtBuilding", Q},
};

// Weather, effects, technologies, resources and debug.
const CLogicName WorldNames[] = {
    {"GetWeatherState", Q}, {"GetNextWeatherState", Q}, {"GetTimeToNextWeatherPeriod", Q},
    {"AddWeatherElement", C}, {"SetWeatherOffset", C}, {"SetupGfxSet", C},
    {"GetEnergyRequiredForWeatherChange", Q}, {"IsWeatherChangeActive", Q}, {"SetDurationOfWeatherChange", C},
    {"StartRain", C}, {"StartSnow", C}, {"StopPrecipitation", C}, {"Lightning", C}, {"CreateEffect", C},
    {"DestroyEffect", C}, {"StartAlphaBlending", C},
    {"GetTechnologyState", Q}, {"SetTechnologyState", C}, {"IsTechnologyResearched", Q},
    {"GetTechnologyProgress", Q}, {"FillTechnologyCostsTable", Q},
    {"GetPlayersGlobalResource", Q}, {"AddToPlayersGlobalResource", C}, {"SubFromPlayersGlobalResource", C},
    {"GetRawResourceType", Q}, {"GetBlessingCosts", Q}, {"GetResourceDoodadGoodType", Q},
    {"GetResourceDoodadGoodAmount", Q}, {"SetResourceDoodadGoodAmount", C},
    {"ToggleDebugMode", Q}, {"DebugDumpDorvainsToAttract", Q},
    {"SetAnimalTerritoryCenter", C},
};

}  // namespace

// The reference points to a function-local static, so it stays valid after the call. A row added
// to a table above shows up here by itself, but a new table needs its own insert below.
const std::vector<CLogicName>& MarketBuildingWorldNames() {
    // The lambda runs once, on the first call, and later calls return the finished list. C++
    // guards the initialisation of a local static, so two threads making the first call together
    // still build it once.
    static const std::vector<CLogicName> all = [] {
        std::vector<CLogicName> names;
        // std::begin and std::end take the bounds from the array's type, so no row count has to be
        // kept in step with the table. Rows are appended as they stand: a name listed twice would
        // appear twice in the result. The copied rows still point at the same string literals,
        // which live as long as the program.
        names.insert(names.end(), std::begin(MilitaryMarketNames), std::end(MilitaryMarketNames));
        names.insert(names.end(), std::begin(BuildingNames), std::end(BuildingNames));
        names.insert(names.end(), std::begin(WorldNames), std::end(WorldNames));
        return names;
    }();
    return all;
}

}  // namespace ScriptingTest
