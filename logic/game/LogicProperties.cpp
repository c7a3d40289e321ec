#include "logic/game/LogicProperties.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/TypeHandler.h"
#include "core/TypeHandlerID.h"
#include "core/VectorListHandler.h"
#include "logic/glue/TypeList.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/GlueIDManagers.h"

namespace GGL {

namespace {

using QN::CFieldInfo;
using Props = CLogicProperties;

QN::IIDManager* EntityTypeIds() {
    return EGL::GetIDTable(EGL::EIDTable::EntityTypes);
}

// "FirstBuilding" and "FirstDorvain" enter types the entity list does not hold yet.
const QN::CFieldTypeHandler& AddingEntityTypeHandler() {
    return QN::AddingIDFieldHandler<&EntityTypeIds>;
}

#define QN_INT(element, member) CFieldInfo::Member(element, QN_FIELD_OFFSET(Props, member), 4, &QN::IntFieldHandler)
#define QN_FLOAT(element, member) \
    CFieldInfo::Member(element, QN_FIELD_OFFSET(Props, member), 4, &QN::FloatFieldHandler)
#define QN_ID(element, member, handler) CFieldInfo::Member(element, QN_FIELD_OFFSET(Props, member), 4, &(handler))
#define QN_LIST(element, member, Record, table)                                            \
    CFieldInfo::Embedded(element, QN_FIELD_OFFSET(Props, member), sizeof(Props::Record), table, \
                         QN::GetVectorListHandler<Props::Record>())

template <class Record, class Value>
Value At(const std::vector<Record>& list, int index, Value Record::*member) {
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return Value{};
    return list[static_cast<size_t>(index)].*member;
}

}  // namespace

const CFieldInfo* CLogicProperties::GetFieldTable() {
    using BU = SBuildingUpgradeCategory;
    using DU = SDorvainUpgradeCategory;
    using TL = STaxationLevel;
    using TR = STradeResource;
    using BC = SBlessCategory;
    static const CFieldInfo buildingUpgrade[] = {
        CFieldInfo::Member("Category", QN_FIELD_OFFSET(BU, category), 4, &GetUpgradeCategoryIdFieldHandler()),
        CFieldInfo::Member("FirstBuilding", QN_FIELD_OFFSET(BU, firstBuilding), 4, &AddingEntityTypeHandler()),
        CFieldInfo::Member("NumScholars", QN_FIELD_OFFSET(BU, numScholars), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    static const CFieldInfo dorvainUpgrade[] = {
        CFieldInfo::Member("Category", QN_FIELD_OFFSET(DU, category), 4, &GetUpgradeCategoryIdFieldHandler()),
        CFieldInfo::Member("FirstDorvain", QN_FIELD_OFFSET(DU, firstDorvain), 4, &AddingEntityTypeHandler()),
        CFieldInfo::End(),
    };
    static const CFieldInfo taxationLevel[] = {
        CFieldInfo::Member("RegularTax", QN_FIELD_OFFSET(TL, regularTax), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("MotivationChange", QN_FIELD_OFFSET(TL, motivationChange), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    static const CFieldInfo tradeResource[] = {
        CFieldInfo::Member("ResourceType", QN_FIELD_OFFSET(TR, resourceType), 4, &GetGoodIdFieldHandler()),
        CFieldInfo::Member("BasePrice", QN_FIELD_OFFSET(TR, basePrice), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("MinPrice", QN_FIELD_OFFSET(TR, minPrice), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("MaxPrice", QN_FIELD_OFFSET(TR, maxPrice), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("Inflation", QN_FIELD_OFFSET(TR, inflation), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("Deflation", QN_FIELD_OFFSET(TR, deflation), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("WorkAmount", QN_FIELD_OFFSET(TR, workAmount), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    static const CFieldInfo blessCategory[] = {
        CFieldInfo::Member("Name", QN_FIELD_OFFSET(BC, name), 4, &GetBlessCategoryIdFieldHandler()),
        CFieldInfo::Member("RequiredFaith", QN_FIELD_OFFSET(BC, requiredFaith), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("EntityType", QN_FIELD_OFFSET(BC, entityTypes), 4, &EGL::EntityTypeFieldHandler,
                           QN::GetU32VectorListHandler()),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        QN_INT("CompensationOnBuildingSale", compensationOnBuildingSale),
        QN_LIST("BuildingUpgrade", buildingUpgrades, SBuildingUpgradeCategory, buildingUpgrade),
        QN_LIST("DorvainUpgrade", dorvainUpgrades, SDorvainUpgradeCategory, dorvainUpgrade),
        QN_LIST("TaxationLevel", taxationLevels, STaxationLevel, taxationLevel),
        QN_LIST("TradeResource", tradeResources, STradeResource, tradeResource),
        QN_LIST("BlessCategory", blessCategories, SBlessCategory, blessCategory),
        QN_FLOAT("BuildingUnderConstructionExplorationFactor", buildingUnderConstructionExplorationFactor),
        QN_FLOAT("BuildingPlacementSnapDistance", buildingPlacementSnapDistance),
        QN_FLOAT("BuildingClosedHealthFactor", buildingClosedHealthFactor),
        QN_FLOAT("WeatherExplorationBuildingRainFactor", weatherExplorationBuildingRainFactor),
        QN_FLOAT("WeatherExplorationDorvainRainFactor", weatherExplorationDorvainRainFactor),
        QN_FLOAT("WeatherMoveSpeedRainFactor", weatherMoveSpeedRainFactor),
        QN_FLOAT("WeatherExplorationBuildingSnowFactor", weatherExplorationBuildingSnowFactor),
        QN_FLOAT("WeatherExplorationDorvainSnowFactor", weatherExplorationDorvainSnowFactor),
        QN_FLOAT("WeatherMoveSpeedSnowFactor", weatherMoveSpeedSnowFactor),
        QN_INT("WeatherMissChanceChangeRain", weatherMissChanceChangeRain),
        QN_INT("WeatherMissChanceChangeSnow", weatherMissChanceChangeSnow),
        QN_FLOAT("AttackMoveRange", attackMoveRange),
        QN_INT("TaxAmount", taxAmount),
        QN_FLOAT("TaxPenalty", taxPenalty),
        QN_INT("InitialTaxLevel", initialTaxLevel),
        CFieldInfo::Embedded("BlessingCost", QN_FIELD_OFFSET(Props, blessingCost), sizeof(CResourceRecord),
                             CResourceRecord::GetFieldTable()),
        QN_FLOAT("BlessingBonus", blessingBonus),
        QN_INT("ForceToWorkPenalty", forceToWorkPenalty),
        QN_INT("ResourceDoodadWarnAmount", resourceDoodadWarnAmount),
        QN_INT("FeedbackHandlerUpdateFrequency", feedbackHandlerUpdateFrequency),
        QN_INT("FeedbackHandlerTimeStaysInSystem", feedbackHandlerTimeStaysInSystem),
        QN_FLOAT("MilitaryLeaderAutoAttackRange", militaryLeaderAutoAttackRange),
        QN_FLOAT("MilitaryBuildingAutoAttackRangeFactor", militaryBuildingAutoAttackRangeFactor),
        QN_FLOAT("MilitaryCivilianAutoAttackRangeFactor", militaryCivilianAutoAttackRangeFactor),
        QN_FLOAT("MilitaryDefendRange", militaryDefendRange),
        QN_INT("MilitaryRecentlyAttackedTime", militaryRecentlyAttackedTime),
        QN_INT("MilitaryMaxAttackersPerEntity", militaryMaxAttackersPerEntity),
        QN_FLOAT("CivilianDefenseRadius", civilianDefenseRadius),
        QN_FLOAT("MotivationThresholdHappy", motivationThresholdHappy),
        QN_FLOAT("MotivationThresholdSad", motivationThresholdSad),
        QN_FLOAT("MotivationThresholdAngry", motivationThresholdAngry),
        QN_FLOAT("MotivationThresholdLeave", motivationThresholdLeave),
        QN_FLOAT("AverageMotivationVillageCenterLockThreshold", averageMotivationVillageCenterLockThreshold),
        QN_INT("WorkTimeBase", workTimeBase),
        QN_INT("WorkTimeThresholdWork", workTimeThresholdWork),
        QN_FLOAT("WorkTimeThresholdFarm", workTimeThresholdFarm),
        QN_FLOAT("WorkTimeThresholdResidence", workTimeThresholdResidence),
        QN_FLOAT("WorkTimeThresholdCampFire", workTimeThresholdCampFire),
        QN_FLOAT("MotivationGameStartMaxMotivation", motivationGameStartMaxMotivation),
        QN_FLOAT("MotivationAbsoluteMaxMotivation", motivationAbsoluteMaxMotivation),
        QN_INT("MotivationMillisecondsWithoutJob", motivationMillisecondsWithoutJob),
        QN_INT("HeroResurrectionTime", heroResurrectionTime),
        QN_INT("HeroResurrectionSlippage", heroResurrectionSlippage),
        QN_FLOAT("HeroResurrectionRadius", heroResurrectionRadius),
        QN_FLOAT("HeroResurrectionHealthFactor", heroResurrectionHealthFactor),
        QN_FLOAT("HeroResurrectionActionPointFactor", heroResurrectionActionPointFactor),
        QN_INT("HeroComatoseExploration", heroComatoseExploration),
        QN_INT("BattleSerfMaxSeconds", battleSerfMaxSeconds),
        QN_ID("ExpelEffectID", expelEffectID, GetEffectTypeIdFieldHandler()),
        QN_INT("DefenderMSPerShot", defenderMSPerShot),
        QN_FLOAT("DefenderMaxRange", defenderMaxRange),
        QN_ID("DefenderProjectileEffectType", defenderProjectileEffectType, GetEffectTypeIdFieldHandler()),
        QN_INT("DefenderProjectileDamage", defenderProjectileDamage),
        QN_ID("DefenderProjectileDamageClass", defenderProjectileDamageClass, GetDamageClassIdFieldHandler()),
        QN_INT("DefenderMissChance", defenderMissChance),
        QN_FLOAT("WorkerFlightDistance", workerFlightDistance),
        QN_INT("MaxExperiencePoints", maxExperiencePoints),
        QN_INT("BuildingRecentlyAttackedDuration", buildingRecentlyAttackedDuration),
        QN_FLOAT("EnergyRequiredForWeatherChange", energyRequiredForWeatherChange),
        QN_FLOAT("DefaultDurationOfWeatherChange", defaultDurationOfWeatherChange),
        QN_FLOAT("EnergyDeductedFromOtherPlayers", energyDeductedFromOtherPlayers),
        QN_FLOAT("ConstructionSiteHealthFactor", constructionSiteHealthFactor),
        QN_FLOAT("MaximumFaith", maximumFaith),
        QN_FLOAT("GuardMaxDistanceBuilding", guardMaxDistanceBuilding),
        QN_FLOAT("GuardMoveDistanceBuilding", guardMoveDistanceBuilding),
        QN_FLOAT("GuardMaxDistanceOther", guardMaxDistanceOther),
        QN_FLOAT("GuardMoveDistanceOther", guardMoveDistanceOther),
        QN_FLOAT("NPCInteractionDistance", npcInteractionDistance),
        QN_ID("WeatherTowerAnim", weatherTowerAnim, GetAnimationIdFieldHandler()),
        QN_INT("LeaderNudgeCount", leaderNudgeCount),
        QN_FLOAT("LeaderApproachRange", leaderApproachRange),
        QN_INT("AlarmRechargeTime", alarmRechargeTime),
        QN_INT("OvertimeRechargeTimeInMs", overtimeRechargeTimeInMs),
        CFieldInfo::End(),
    };
    return table;
}

#undef QN_INT
#undef QN_FLOAT
#undef QN_ID
#undef QN_LIST

std::unique_ptr<CLogicProperties> CLogicProperties::LoadFromFile() {
    auto props = std::make_unique<CLogicProperties>();
    GGlue::ReadConfigFile("Data\\Config\\Logic.xml", props.get(), GetFieldTable());
    return props;
}

uint32_t CLogicProperties::GetFirstBuildingOfUpgradeCategory(uint32_t category) const {
    for (const SBuildingUpgradeCategory& record : buildingUpgrades)
        if (record.category == category)
            return record.firstBuilding;
    return 0;
}

bool CLogicProperties::HasBuildingUpgradeCategory(uint32_t category) const {
    for (const SBuildingUpgradeCategory& record : buildingUpgrades)
        if (record.category == category)
            return true;
    return false;
}

uint32_t CLogicProperties::GetBuildingUpgradeCategory(int index) const {
    return At(buildingUpgrades, index, &SBuildingUpgradeCategory::category);
}

uint32_t CLogicProperties::GetBuildingUpgradeFirstBuilding(int index) const {
    return At(buildingUpgrades, index, &SBuildingUpgradeCategory::firstBuilding);
}

int32_t CLogicProperties::GetBuildingUpgradeNumScholars(int index) const {
    return At(buildingUpgrades, index, &SBuildingUpgradeCategory::numScholars);
}

uint32_t CLogicProperties::GetDorvainUpgradeCategory(int index) const {
    return At(dorvainUpgrades, index, &SDorvainUpgradeCategory::category);
}

uint32_t CLogicProperties::GetDorvainUpgradeFirstDorvain(int index) const {
    return At(dorvainUpgrades, index, &SDorvainUpgradeCategory::firstDorvain);
}

int32_t CLogicProperties::GetRegularTax(int level) const {
    return At(taxationLevels, level, &STaxationLevel::regularTax);
}

float CLogicProperties::GetMotivationChange(int level) const {
    return At(taxationLevels, level, &STaxationLevel::motivationChange);
}

const CLogicProperties::STradeResource* CLogicProperties::FindTradeResource(int32_t good) const {
    for (const STradeResource& record : tradeResources)
        if (static_cast<int32_t>(record.resourceType) == good)
            return &record;
    return nullptr;
}

float CLogicProperties::GetBasePrice(int32_t good) const {
    const STradeResource* record = FindTradeResource(good);
    return record ? record->basePrice : 0.0f;
}

float CLogicProperties::GetMinPrice(int32_t good) const {
    const STradeResource* record = FindTradeResource(good);
    return record ? record->minPrice : 0.0f;
}

float CLogicProperties::GetMaxPrice(int32_t good) const {
    const STradeResource* record = FindTradeResource(good);
    return record ? record->maxPrice : 0.0f;
}

float CLogicProperties::GetInflation(int32_t good) const {
    const STradeResource* record = FindTradeResource(good);
    return record ? record->inflation : 0.0f;
}

float CLogicProperties::GetDeflation(int32_t good) const {
    const STradeResource* record = FindTradeResource(good);
    return record ? record->deflation : 0.0f;
}

float CLogicProperties::GetWorkAmount(int32_t good) const {
    const STradeResource* record = FindTradeResource(good);
    return record ? record->workAmount : 0.0f;
}

const CLogicProperties::SBlessCategory* CLogicProperties::FindBlessCategory(uint32_t category) const {
    for (const SBlessCategory& record : blessCategories)
        if (record.name == category)
            return &record;
    return nullptr;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CLogicProperties);
