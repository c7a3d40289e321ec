/*
 * Holds the tunable numbers of the game rules in one object: scalar members beside five lists of
 * small records. LoadFromFile builds the object and hands its ownership to the caller,
 * GetFieldTable describes the members to the reader of the file, and the const getters then answer
 * from the lists without changing anything. Some getters take a position in a list, others an id
 * that is compared with the records, so the two kinds of argument must not be mixed up. The
 * members are public, and other logic code reads the scalars directly.
 */
#pragma once

#include "core/Object.h"
#include "logic/game/ResourceRecord.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QN {
// Only pointers to this type appear below, so the declaration spares includers the field table
// header.
struct CFieldInfo;
}

namespace GGL {

// The game-wide rules of the logic, read from "Data\Config\Logic.xml" once per
// game logic and read-only afterwards. An element missing from the file keeps
// the default below; list elements append records in file order. Lookups scan
// the lists in order and the first match wins; positions and goods without a
// record answer 0.
class CLogicProperties : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x9A702187;

    // The virtual destructor gives the record a hidden table pointer on the usual compilers, so
    // its first field does not start at offset 0 and the record must not be filled by a raw memory
    // copy.
    class SBuildingUpgradeCategory {
    public:
        virtual ~SBuildingUpgradeCategory() = default;
        uint32_t category = 0;
        uint32_t firstBuilding = 0;
        int32_t numScholars = 1;
    };
    class SDorvainUpgradeCategory {
    public:
        virtual ~SDorvainUpgradeCategory() = default;
        uint32_t category = 0;
        uint32_t firstDorvain = 0;
    };
    // The position of a record in its list is the tax level, so reordering the elements in the
    // file renumbers the levels.
    class STaxationLevel {
    public:
        virtual ~STaxationLevel() = default;
        int32_t regularTax = 0;
        float motivationChange = 0.0f;
    };
    // One tradable good, found by its resourceType and not by its position, so the order of these
    // records matters only when a type occurs twice.
    class STradeResource {
    public:
        virtual ~STradeResource() = default;
        uint32_t resourceType = 0;
        float basePrice = 0.0f;
        float minPrice = 0.0f;
        float maxPrice = 0.0f;
        float inflation = 0.0f;
        float deflation = 0.0f;
        float workAmount = 0.0f;
    };
    class SBlessCategory {
    public:
        virtual ~SBlessCategory() = default;
        // A numeric id, not text, despite the member's name.
        uint32_t name = 0;
        float requiredFaith = 0.0f;
        std::vector<uint32_t> entityTypes;
    };

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t) override { return nullptr; }

    // A default object filled from "Data\Config\Logic.xml"; a missing file
    // throws the file system's QN::CFileException.
    static std::unique_ptr<CLogicProperties> LoadFromFile();
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t GetFirstBuildingOfUpgradeCategory(uint32_t category) const;
    // Tells a missing category from a present one whose first building is 0, since
    // GetFirstBuildingOfUpgradeCategory answers 0 for both.
    bool HasBuildingUpgradeCategory(uint32_t category) const;
    uint32_t GetBuildingUpgradeCategory(int index) const;
    uint32_t GetBuildingUpgradeFirstBuilding(int index) const;
    int32_t GetBuildingUpgradeNumScholars(int index) const;
    uint32_t GetDorvainUpgradeCategory(int index) const;
    uint32_t GetDorvainUpgradeFirstDorvain(int index) const;
    // A level past the end of the list answers 0, which a caller cannot tell from a level that
    // takes no tax.
    int32_t GetRegularTax(int level) const;
    float GetMotivationChange(int level) const;
    float GetBasePrice(int32_t good) const;
    float GetMinPrice(int32_t good) const;
    float GetMaxPrice(int32_t good) const;
    float GetInflation(int32_t good) const;
    float GetDeflation(int32_t good) const;
    float GetWorkAmount(int32_t good) const;
    // Hands out the whole record, because its list of entity types cannot be answered as a single
    // number the way the prices are.
    const SBlessCategory* FindBlessCategory(uint32_t category) const;

    // Members in their order in the object (the snow factors lie before the
    // rain factors, unlike in the file).
    int32_t compensationOnBuildingSale = 100;
    std::vector<SBuildingUpgradeCategory> buildingUpgrades;
    std::vector<SDorvainUpgradeCategory> dorvainUpgrades;
    std::vector<STaxationLevel> taxationLevels;
    std::vector<STradeResource> tradeResources;
    std::vector<SBlessCategory> blessCategories;
    float buildingUnderConstructionExplorationFactor = 1.0f;
    float buildingPlacementSnapDistance = 100.0f;
    // The data files give it; without them a closed building gets no health bonus.
    float buildingClosedHealthFactor = 0.0f;
    // A factor of 1 leaves a product unchanged and a chance change of 0 leaves a sum unchanged, so
    // these defaults are the neutral values.
    float weatherExplorationBuildingSnowFactor = 1.0f;
    float weatherExplorationDorvainSnowFactor = 1.0f;
    float weatherMoveSpeedSnowFactor = 1.0f;
    float weatherExplorationBuildingRainFactor = 1.0f;
    float weatherExplorationDorvainRainFactor = 1.0f;
    float weatherMoveSpeedRainFactor = 1.0f;
    int32_t weatherMissChanceChangeRain = 0;
    int32_t weatherMissChanceChangeSnow = 0;
    float attackMoveRange = 1.0f;
    int32_t taxAmount = 0;
    float taxPenalty = 0.0f;
    int32_t initialTaxLevel = 0;
    CResourceRecord blessingCost;
    float blessingBonus = 0.0f;
    int32_t forceToWorkPenalty = 0;
    int32_t resourceDoodadWarnAmount = 0;
    int32_t feedbackHandlerUpdateFrequency = 15;
    int32_t feedbackHandlerTimeStaysInSystem = 60;
    // The one default below zero; code that compares distances with it must expect a negative
    // number.
    float militaryLeaderAutoAttackRange = -1.0f;
    float militaryBuildingAutoAttackRangeFactor = 0.0f;
    float militaryCivilianAutoAttackRangeFactor = 0.0f;
    float militaryDefendRange = 0.0f;
    int32_t militaryRecentlyAttackedTime = 0;
    int32_t militaryMaxAttackersPerEntity = 0;
    float civilianDefenseRadius = 1.0f;
    float motivationThresholdHappy = 0.0f;
    float motivationThresholdSad = 0.0f;
    float motivationThresholdAngry = 0.0f;
    float motivationThresholdLeave = 0.0f;
    // CPlayerAttractionHandler locks the village centers while the average motivation is strictly
    // below this value. With 0.5 an average of 0.5 still leaves them open; with the default only a
    // negative average locks them.
    float averageMotivationVillageCenterLockThreshold = 0.0f;
    int32_t workTimeBase = 0;
    int32_t workTimeThresholdWork = 0;
    float workTimeThresholdFarm = 0.0f;
    float workTimeThresholdResidence = 0.0f;
    float workTimeThresholdCampFire = 0.0f;
    float motivationGameStartMaxMotivation = 0.0f;
    float motivationAbsoluteMaxMotivation = 0.0f;
    int32_t motivationMillisecondsWithoutJob = 0;
    int32_t heroResurrectionTime = 1;
    int32_t heroResurrectionSlippage = 0;
    float heroResurrectionRadius = 0.0f;
    float heroResurrectionHealthFactor = 0.0f;
    float heroResurrectionActionPointFactor = 0.0f;
    int32_t heroComatoseExploration = 0;
    int32_t battleSerfMaxSeconds = 0;
    uint32_t expelEffectID = 0;
    int32_t defenderMSPerShot = 0;
    float defenderMaxRange = 0.0f;
    uint32_t defenderProjectileEffectType = 0;
    int32_t defenderProjectileDamage = 0;
    uint32_t defenderProjectileDamageClass = 0;
    int32_t defenderMissChance = 0;
    float workerFlightDistance = 0.0f;
    int32_t maxExperiencePoints = 0;
    int32_t buildingRecentlyAttackedDuration = 0;
    float energyRequiredForWeatherChange = 0.0f;
    float defaultDurationOfWeatherChange = 0.0f;
    float energyDeductedFromOtherPlayers = 0.0f;
    float constructionSiteHealthFactor = 1.0f;
    float maximumFaith = 0.0f;
    float guardMaxDistanceBuilding = 0.0f;
    float guardMoveDistanceBuilding = 0.0f;
    float guardMaxDistanceOther = 0.0f;
    float guardMoveDistanceOther = 0.0f;
    float npcInteractionDistance = 300.0f;
    uint32_t weatherTowerAnim = 0;
    int32_t leaderNudgeCount = 3;
    float leaderApproachRange = 200.0f;
    int32_t alarmRechargeTime = 180000;
    int32_t overtimeRechargeTimeInMs = 60000;

private:
    const STradeResource* FindTradeResource(int32_t good) const;
};

}  // namespace GGL
