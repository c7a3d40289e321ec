#pragma once

#include "logic/interfaces/C2DVector.h"
#include "logic/interfaces/GUIStatistics.h"
#include "logic/interfaces/Quest.h"

#include <cstdint>
#include <string>
#include <vector>

namespace EGL {
class CGLEEntity;
}

namespace GGL {

class CBuilding;
class CConstructionSite;
class CDorvain;
class CPlayerStatus;
class CQuestList;
class CTributeList;
struct SDiplomacyData;

// A merchant building's state as the trade window shows it. The texts point
// at the merchant's own properties; null while nothing answers.
struct SGUIMerchantInfo {
    uint32_t buildingId = 0;  // in
    bool offersLeft = false;
    int32_t currentPlayer = 0;
    const std::string* underUseKey = nullptr;
    const std::string* emptyKey = nullptr;
};

struct SGUIResourceInfo {
    uint32_t entityId = 0;  // in
    int32_t amount = 0;
    int32_t good = 0;
};

struct SGUIMotivationInfo {
    uint32_t entityId = 0;  // in
    float maxMotivation = 0.0f;
    float thresholdSad = 0.0f;
    float thresholdAngry = 0.0f;
    float thresholdLeave = 0.0f;
    float thresholdHappy = 0.0f;
};

struct SGUIRefinerInfo {
    uint32_t entityId = 0;  // in
    int32_t good = 0;
    int32_t amount = 0;
    int32_t rawAmount = 0;
};

// The info panel's record of one entity, members in the order the game GUI
// reads them. GetEntityInfo clears the hero-ability fraction, the thief
// progress, the keg value and the three pointers; every other member keeps
// what the caller put there unless the entity's case fills it.
struct SGUIEntityInfo {
    float camouflageFraction = 0.0f;
    float lifespanFraction = 0.0f;
    bool showsMine = false;
    bool villageCenterLocked = false;
    float heroResurrectionElapsed = 0.0f;
    float heroResurrectionTime = 0.0f;
    bool workerFleeing = false;
    bool isHero = false;
    int32_t kegValue = 0;
    int32_t scriptInformation = 0;
    bool overtime = false;
    float kegPlacerProgress = 0.0f;
    float thiefProgress = 0.0f;
    float workTimeFraction = 0.0f;
    int32_t soldierCount = 0;
    int32_t leaderValue = 0;
    float healthFraction = 0.0f;
    float progress = 0.0f;
    int32_t experienceLevel = 0;
    uint32_t entityId = 0;  // in: the entity asked for; out: the entity described
    float workValue = 0.0f;
    bool isRefiner = false;
    bool isWorker = false;
    bool isSerf = false;
    bool isSoldier = false;
    bool isLeader = false;
    bool taskState19 = false;
    std::string taskListName;
    CDorvain* unit = nullptr;
    CBuilding* building = nullptr;
    uint32_t relatedEntity = 0;
    CConstructionSite* constructionSite = nullptr;
    float sizeValue = 0.0f;
    int32_t workers = 0;
    int32_t serfsBuilding = 0;
    int32_t maxWorkers = 0;
    int32_t residents = 0;
    int32_t entered = 0;
    int32_t residentLimit = 0;
    int32_t siteValue = 0;
    int32_t farmUsers = 0;
    int32_t farmLimit = 0;
    float constructionProgress = 0.0f;
    bool isMerchant = false;
};

// The building and construction site an entity-info record shows.
struct SGUIInfoBuilding {
    bool hasBuilding = false;
    uint32_t buildingId = 0;
    int32_t buildingPlayer = 0;
    uint32_t buildingType = 0;
    bool hasConstructionSite = false;
    EGL::C2DVector sitePosition;
};

// A player's population against the room the village offers.
struct SGUIAttractionInfo {
    uint32_t population = 0;
    uint32_t capacity = 0;
    int32_t workersWithoutEatPlace = 0;
    int32_t workersWithoutSleepPlace = 0;
    uint32_t headquarter = 0;  // the first headquarters' id; 0 for none
};

// A payment the map offers a player, as the trade window lists it.
struct SGUITribute {
    int32_t uniqueTributeId = 0;
    int32_t offeringPlayerId = 0;  // 0 for none
    std::string offerStringTableKey;
};

// The game GUI's read-only view of the game logic. No operation changes game
// state, posts a command or draws a random number; an id that names no entity
// answers false, 0 or null or leaves the out-parameters alone. Every operation
// but the destructor, GetTaskListID and ClampIntoWorld runs under the logic's
// floating-point mode. Players are 1-8; positions are world units.
class IGLGUIInterface {
public:
    virtual ~IGLGUIInterface() = default;
    virtual bool CanPlaceEntityType(uint32_t type, float x, float y, float orientation) = 0;
    virtual bool IsEntityTypeBlocked(uint32_t type, float x, float y, float orientation) = 0;
    virtual bool HasBuildOnTypes(uint32_t buildingType) = 0;
    virtual bool FindBuildingPosition(uint32_t type, float x, float y, float& outX, float& outY, float radius) = 0;
    virtual bool IsBuildOnEntity(uint32_t buildingType, uint32_t entityId) = 0;
    virtual bool CanPlayerPlaceBuilding(int32_t player, uint32_t type, float x, float y, float orientation) = 0;
    virtual uint32_t GetTypeOfBuildingUpgradeCategory(int32_t player, uint32_t category) = 0;
    virtual bool IsWallType(uint32_t type) = 0;
    virtual bool IsPositionInWorld(float x, float y) = 0;
    virtual bool IsPositionBlocked(float x, float y) = 0;
    virtual int32_t GetResourceTypeOfEntity(uint32_t entityId) = 0;
    virtual void GetMerchantInfo(SGUIMerchantInfo& info) = 0;
    virtual void GetResourceInfo(SGUIResourceInfo& info) = 0;
    virtual void GetMotivationInfo(SGUIMotivationInfo& info) = 0;
    virtual void GetRefinerInfo(SGUIRefinerInfo& info) = 0;
    virtual void GetEntityInfo(int32_t player, SGUIEntityInfo& info) = 0;
    virtual void GetWorkersOfWorkplace(uint32_t buildingId, std::vector<uint32_t>& ids) = 0;
    virtual void GetWorkersOfResidence(uint32_t buildingId, std::vector<uint32_t>& ids) = 0;
    virtual void GetWorkersOfFarm(uint32_t buildingId, std::vector<uint32_t>& ids) = 0;
    virtual uint32_t GetEntityType(uint32_t entityId) = 0;
    virtual int32_t GetResourceAmount(uint32_t entityId) = 0;
    virtual bool IsEntityOfPlayer(uint32_t entityId, int32_t player) = 0;
    virtual bool IsWorker(uint32_t entityId) = 0;
    virtual bool IsDorvain(uint32_t entityId) = 0;
    virtual bool IsSoldier(uint32_t entityId) = 0;
    virtual uint32_t GetBuildingBase(uint32_t entityId) = 0;
    virtual uint32_t GetLeaderOfSoldier(uint32_t entityId) = 0;
    virtual bool IsLeader(uint32_t entityId) = 0;
    virtual bool IsHero(uint32_t entityId) = 0;
    virtual bool HasScriptInformation(uint32_t entityId) = 0;
    virtual bool IsSerf(uint32_t entityId) = 0;
    virtual bool IsEntityInCategory(uint32_t entityId, uint32_t category) = 0;
    virtual bool IsBuilding(uint32_t entityId) = 0;
    virtual bool IsConstructionSite(uint32_t entityId) = 0;
    virtual bool CanBuildingBeSold(uint32_t entityId, int32_t player) = 0;
    virtual bool CanBuildingBeUpgraded(uint32_t entityId, int32_t player) = 0;
    virtual bool IsConvertibleBy(uint32_t entityId, int32_t player) = 0;
    virtual bool IsAnimal(uint32_t entityId) = 0;
    virtual bool IsMerchantOpenFor(uint32_t entityId, int32_t player) = 0;
    virtual uint32_t GetMerchantBuilding(uint32_t entityId) = 0;
    virtual uint32_t GetAttackTarget(uint32_t entityId, int32_t player) = 0;
    virtual uint32_t GetSnipeTarget(uint32_t heroId, uint32_t targetId, int32_t player) = 0;
    virtual uint32_t GetShurikenTarget(uint32_t heroId, uint32_t targetId, int32_t player) = 0;
    virtual bool IsEntityAliveAndNotHostile(uint32_t entityId, int32_t player) = 0;
    virtual int32_t GetHealth(uint32_t entityId) = 0;
    virtual int32_t GetMaxHealth(uint32_t entityId) = 0;
    virtual int32_t GetPlayer(uint32_t entityId) = 0;
    virtual uint32_t GetBuildingOfEntity(uint32_t entityId) = 0;
    virtual uint32_t FindEntityOfUpgradeCategoryAt(float x, float y, uint32_t category, int32_t player) = 0;
    virtual bool CanSerfExtractAt(uint32_t serfId, int32_t good, float x, float y) = 0;
    virtual bool CanSerfWorkOn(uint32_t serfId, uint32_t entityId) = 0;
    virtual EGL::CGLEEntity* GetEntity(uint32_t entityId) = 0;
    virtual bool IsBarracksOfPlayer(uint32_t entityId, int32_t player) = 0;
    virtual uint32_t GetBuildingDamageClass(uint32_t entityId) = 0;
    virtual void SnapToGrid(float x, float y, float& outX, float& outY) = 0;
    virtual void GetSoldiersOfLeader(uint32_t leaderId, std::vector<uint32_t>& ids) = 0;
    virtual bool ToggleDebugMode() = 0;
    virtual bool IsDebugMode() = 0;
    virtual bool IsBuildingType(uint32_t type) = 0;
    virtual CTributeList* GetPlayerTributes(int32_t player) = 0;
    virtual CQuestList* GetPlayerQuests(int32_t player) = 0;
    virtual SDiplomacyData* GetPlayerDiplomacy(int32_t player) = 0;
    virtual CPlayerStatus* GetPlayerStatus(int32_t player) = 0;
    // The same operation as GetResourceTypeOfEntity.
    virtual int32_t GetResourceTypeOfEntity2(uint32_t entityId) = 0;
    virtual bool IsSnowWeather() = 0;
    virtual uint32_t GetSyncChecksum() = 0;
    virtual bool IsFreePlacementBuildingType(uint32_t type) = 0;
    virtual int32_t GetSector(uint32_t entityId) = 0;
    virtual int32_t GetSectorAt(const EGL::C2DVector& position) = 0;
    virtual bool CanBuildingWork(uint32_t entityId, int32_t value) = 0;
    virtual bool IsTechnologyUsedForStatistics(uint32_t technology) = 0;
    virtual EGL::C2DVector GetFreePositionNear(const EGL::C2DVector& position, uint32_t entityId) = 0;
    virtual bool IsPositionExplored(int32_t player, const EGL::C2DVector& position) = 0;
    virtual uint32_t GetTaskListID(const char* name) = 0;
    virtual const char* GetTaskListName(uint32_t id) = 0;
    virtual bool IsThief(uint32_t entityId) = 0;
    virtual bool DoesThiefCarryGoods(uint32_t entityId) = 0;
    virtual bool CanGoodsBeStolenFrom(uint32_t entityId) = 0;
    virtual bool CanSecureStolenGoodsAt(uint32_t entityId) = 0;
    virtual bool IsBridge(uint32_t entityId) = 0;
    virtual bool IsBridgeFreeOfKegs(uint32_t entityId) = 0;
    virtual bool IsArmedKeg(uint32_t entityId) = 0;
    // The state (EDiplomacyState) of `player` towards `towards`; 0 when
    // either is outside 1-8 or `player` is absent.
    virtual int32_t GetDiplomacyState(int32_t player, int32_t towards) = 0;
    // The entity's script name; empty for an unnamed entity and for no entity.
    virtual std::string GetEntityName(uint32_t entityId) = 0;
    // Above 0 when the player may select the entity; 0 for no entity.
    virtual float GetUserSelectableValue(uint32_t entityId) = 0;
    // The position moved `margin` world units inside the current world's
    // edges where it lies beyond them; unchanged without a world.
    virtual EGL::C2DVector ClampIntoWorld(const EGL::C2DVector& position, float margin) = 0;
    // The player's name as the map set it, raw and as a text key; false, both
    // left alone, for a player without a status.
    virtual bool GetPlayerName(int32_t player, std::string& raw, std::string& tableKey) = 0;
    // False, the record left alone, for a player without a status or an attraction handler.
    virtual bool GetAttractionInfo(int32_t player, SGUIAttractionInfo& info) = 0;
    // The technology's state as the GUI shows it (CTechnologyStates::GetStateForGUI);
    // 0 for a player without a status.
    virtual uint32_t GetTechnologyStateForGUI(int32_t player, uint32_t technology) = 0;
    // What a record GetEntityInfo has just filled shows of its building and
    // construction site; the parts it has none of are left alone.
    virtual void GetInfoBuilding(const SGUIEntityInfo& info, SGUIInfoBuilding& out) = 0;
    // The principal task of the named task list of the published task-list
    // manager; 0 for an unknown list, a list without one or no manager.
    virtual uint32_t GetPrincipalTaskOfTaskList(const char* taskList) = 0;
    // The id of a principal-task name; 0 when unknown or without a manager.
    virtual uint32_t GetPrincipalTaskID(const char* name) = 0;
    // Copies of the player's quests in list order; false, the list emptied,
    // for a player without a status.
    virtual bool GetQuests(int32_t player, std::vector<SQuest>& quests) = 0;
    // A copy of the player's quest of that id; false, the record left alone, when there is none.
    virtual bool GetQuest(int32_t player, int32_t questId, SQuest& quest) = 0;
    // The player's tributes in list order; false, the list emptied, for a
    // player without a status.
    virtual bool GetTributes(int32_t player, std::vector<SGUITribute>& tributes) = 0;
    // A copy of the player's statistics and colour; false, the record left
    // alone, for a player without a status.
    virtual bool GetPlayerStatistics(int32_t player, SGUIPlayerStatistics& out) = 0;
};

}  // namespace GGL
