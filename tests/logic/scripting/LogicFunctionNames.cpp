/*
 * Gathers the names of script functions, each with a yes/no flag, into one list for the tests. Two
 * tables here hold the names about entities and about players, and a third group comes from
 * MarketBuildingWorldNames. AllLogicNames joins the three on its first call and hands out the same
 * list from then on. A new name only has to be added to its table, as the sizes are worked out by
 * the compiler.
 */
#include "LogicFunctionNames.h"

#include <cstddef>

namespace ScriptingTest {

namespace {

// Short names for the flag keep the tables narrow. The flag can't be told from a function's name:
// SetPlayerPaysLeaderFlag and HeroSetAbilityChargeSeconds carry Q, while GetMaximumFaith and
// GetBlessCostByBlessCategory carry C. Look at the neighbouring entries with care before changing
// one.
constexpr bool Q = false;
constexpr bool C = true;

// Entities, units, heroes, serfs and workers.
const CLogicName EntityNames[] = {
    {"IsDorvain", Q}, {"SetOnScreenInformation", Q}, {"GetCurrentTaskList", Q},
    {"FillDorvainUpgradeCostsTable", Q}, {"FillSerfCostsTable", Q}, {"DEBUG_UpgradeDorvain", C},
    {"GetAttractionLimitValueByEntityType", Q}, {"GetDorvainsAttractionLimitValue", Q},
    {"ChangeDorvainPlayerID", C}, {"ChangeAllEntitiesPlayerID", C}, {"CheckDorvainPlacement", C},
    {"MoveDorvain", C}, {"GetNumberOfDorvains", Q}, {"GetEntityDamage", Q}, {"GetEntityArmor", Q},
    {"SetSpeedFactor", C}, {"SetModelAndAnimSet", C},
    {"IsWorker", Q}, {"IsSerf", Q}, {"IsLeader", Q}, {"IsHero", Q}, {"DorvainStand", C},
    {"DorvainAggressive", C}, {"DorvainDefend", C}, {"GetDorvainsMotivation", Q}, {"GetMerchantBuildingId", Q},
    {"SentinelGetUrgency", Q}, {"GetBattleSerfMaxSeconds", Q}, {"GetBattleSerfSecondsLeft", Q},
    {"GetBlessCostByBlessCategory", C}, {"GetMaximumFaith", C},
    {"ForceWorkerToWork", C}, {"SetWorkTaskListsPerCycle", C}, {"GetDorvainsWorkBuilding", Q},
    {"GetDorvainsResidence", Q}, {"GetDorvainsFarm", Q}, {"IsDorvainAtWork", Q}, {"IsDorvainAtResidence", Q},
    {"IsDorvainAtFarm", Q}, {"GetNumberOfIdleSerfs", Q}, {"GetNextIdleSerf", Q},
    {"GetNextWorkerWithoutFarmOrResidence", Q}, {"GetNextWorkerWithoutFarm", Q},
    {"GetNextWorkerWithoutResidence", Q}, {"GetNextEntityOfPlayerOfTypeAtBuilding", Q},
    {"GetNextLeader", Q}, {"GetLeaderExperienceLevel", Q}, {"GetLeadersGroupAttractionLimitValue", Q},
    {"GetDorvainTypeByUpgradeCategory", Q}, {"GetDorvainTypesInUpgradeCategory", Q}, {"UpgradeDorvain", C},
    {"UpgradeDorvainCategory", C}, {"GetHeroes", Q}, {"HeroGetActionPoints", Q}, {"HeroGetMaxActionPoints", Q},
    {"HeroSetActionPoints", C}, {"HeroChangeActionPoints", C}, {"HeroGetActionPointCostForAbility", Q},
    {"HeroIsAbilitySupported", Q}, {"HeroGetAbiltityChargeSeconds", Q}, {"HeroGetAbilityRechargeTime", Q},
    {"HeroSetAbilityChargeSeconds", Q},
};

// Players.
const CLogicName PlayerNames[] = {
    {"GetMaximumNumberOfPlayer", Q}, {"PlayerGetGameState", Q}, {"PlayerGetLeftGameFlag", Q},
    {"PlayerGetGameStateChangedTime", Q}, {"PlayerSetGameStateToPlaying", C}, {"PlayerSetGameStateToWon", C},
    {"PlayerSetGameStateToLost", C}, {"PlayerSetGameStateToLeft", C}, {"PlayerSetIsHumanFlag", C},
    {"PlayerSetPlayerColor", C}, {"SetPlayerName", C}, {"SetPlayerRawName", C},
    {"GetNumberOfBuyableHerosForPlayer", Q}, {"SetNumberOfBuyableHerosForPlayer", C},
    {"WriteStatisticsToLogFile", Q},
    {"GetTaxLevel", Q}, {"GetTaxAmountOfWorker", Q}, {"SetPlayerTaxAmountFactor", C}, {"GetPlayerTaxIncome", Q},
    {"GetPlayerRegularTaxPerWorker", Q}, {"GetPlayerPaydayCost", Q}, {"GetPlayerPaydayLeaderCosts", Q},
    {"GetPlayerPaydayFrequency", Q}, {"GetPlayerPaydayTimeLeft", Q}, {"GetPlayerPaysLeaderFlag", Q},
    {"SetPlayerPaysLeaderFlag", Q}, {"GetAverageMotivation", Q}, {"AreVillageCentersLocked", Q},
    {"GetLogicPropertiesMotivationThresholdHappy", Q}, {"GetLogicPropertiesMotivationThresholdSad", Q},
    {"GetLogicPropertiesMotivationThresholdAngry", Q}, {"GetLogicPropertiesMotivationThresholdLeave", Q},
    {"GetLogicPropertiesMotivationThresholdVCLock", Q},
    {"IsPlayerAttractionSlotAvailable", Q}, {"GetPlayerAttractionLimit", Q}, {"GetPlayerAttractionUsage", Q},
    {"GetNumberOfAttractedDorvains", Q}, {"GetNumberOfAttractedWorker", Q}, {"GetPlayerNumberOfPaidWorker", Q},
    {"GetNumberOfAttractedSoldiers", Q}, {"GetNumberOfLeader", Q}, {"GetNumberOfPlayersWorkerOfType", Q},
    {"GetPlayerSleepPlacesLimit", Q}, {"GetPlayerSleepPlaceUsage", Q}, {"GetPlayerEatPlacesLimit", Q},
    {"GetPlayerEatPlaceUsage", Q}, {"GetNumberOfWorkerWithoutSleepPlace", Q},
    {"GetNumberOfWorkerWithoutEatPlace", Q}, {"PlayerReAttachAllWorker", C},
    {"GetDiplomacyState", Q}, {"SetDiplomacyState", C}, {"AddTribute", C}, {"RemoveTribute", C},
    {"GetTributeCosts", Q}, {"GetAllTributes", Q}, {"AddQuest", C}, {"AddQuestEx", C}, {"SetQuestType", C},
    {"SetQuestPosition", C}, {"SetSubQuestDoneFlag", C}, {"RemoveQuest", C}, {"GetAllQuests", Q},
};

// Taking the table by reference to an array lets the compiler find N. A plain pointer would lose
// the length, and each call would have to pass a count that must be kept in step with the table.
template <std::size_t N>
void Append(std::vector<CLogicName>& all, const CLogicName (&names)[N]) {
    // Adds at the end, so the order of the table is kept, and a name that is listed twice stays in
    // the list twice.
    all.insert(all.end(), names, names + N);
}

}  // namespace

const std::vector<CLogicName>& AllLogicNames() {
    // Built once, when first asked for, and kept until the program ends, so callers may hold on to
    // the reference. The lambda lets the list be filled step by step and still be const
    // afterwards.
    static const std::vector<CLogicName> all = [] {
        std::vector<CLogicName> names;
        Append(names, EntityNames);
        Append(names, PlayerNames);
        // The function is called twice, for the begin and for the end, so it must return a
        // reference to the same list both times; two separate copies would give iterators that
        // don't belong together.
        names.insert(names.end(), MarketBuildingWorldNames().begin(), MarketBuildingWorldNames().end());
        return names;
    }();
    return all;
}

}  // namespace ScriptingTest
