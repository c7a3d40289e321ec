/*
 * Gives the GUI one concrete object to question about placement, entities, players, quests,
 * tributes and task lists, by overriding the virtual methods of IGLGUIInterface. Entities, types
 * and players are named by plain integers, so a caller can ask again later without keeping an
 * object pointer. Answers come back as return values, through non-const references that the caller
 * supplies, or as raw pointers to engine and player objects. The object's own data is two class
 * numbers that start at 0, so the declarations impose no order of calls between the queries.
 */
#pragma once

#include "logic/interfaces/GLGUIInterface.h"

namespace GGL {

// The game logic's GUI interface: every answer is read from the game logic,
// the entity store, the player manager, the rules and the landscape at the
// time of the call; the object holds nothing. The game logic makes it through
// the interface factory that this library installs.
class CGLGUIInterface final : public IGLGUIInterface {
public:
    CGLGUIInterface();
    // That this compiles with override proves the base destructor is virtual, so deleting the
    // object through an IGLGUIInterface pointer runs this destructor too.
    ~CGLGUIInterface() override;
    // Takes no player, unlike CanPlayerPlaceBuilding; use that one where the answer has to depend
    // on who is building.
    bool CanPlaceEntityType(uint32_t type, float x, float y, float orientation) override;
    bool IsEntityTypeBlocked(uint32_t type, float x, float y, float orientation) override;
    bool HasBuildOnTypes(uint32_t buildingType) override;
    // The search radius comes last, after the two outputs. The start point is passed by value, so
    // the same two variables may serve as start and result.
    bool FindBuildingPosition(uint32_t type, float x, float y, float& outX, float& outY, float radius) override;
    bool IsBuildOnEntity(uint32_t buildingType, uint32_t entityId) override;
    bool CanPlayerPlaceBuilding(int32_t player, uint32_t type, float x, float y, float orientation) override;
    uint32_t GetTypeOfBuildingUpgradeCategory(int32_t player, uint32_t category) override;
    bool IsWallType(uint32_t type) override;
    bool IsPositionInWorld(float x, float y) override;
    bool IsPositionBlocked(float x, float y) override;
    int32_t GetResourceTypeOfEntity(uint32_t entityId) override;
    // No entity id is passed, and the struct is a non-const reference that can carry input as well
    // as output. Check which of its fields have to be set before the call; the same goes for the
    // three queries that follow.
    void GetMerchantInfo(SGUIMerchantInfo& info) override;
    void GetResourceInfo(SGUIResourceInfo& info) override;
    void GetMotivationInfo(SGUIMotivationInfo& info) override;
    void GetRefinerInfo(SGUIRefinerInfo& info) override;
    void GetEntityInfo(int32_t player, SGUIEntityInfo& info) override;
    // The ids go into the caller's vector and the return type is void, so an empty vector is the
    // only way to see that there are no workers.
    void GetWorkersOfWorkplace(uint32_t buildingId, std::vector<uint32_t>& ids) override;
    void GetWorkersOfResidence(uint32_t buildingId, std::vector<uint32_t>& ids) override;
    void GetWorkersOfFarm(uint32_t buildingId, std::vector<uint32_t>& ids) override;
    uint32_t GetEntityType(uint32_t entityId) override;
    int32_t GetResourceAmount(uint32_t entityId) override;
    // The player comes last here but first in methods such as CanPlayerPlaceBuilding and
    // GetDiplomacyState. Ids and players are both integers that convert silently, so swapped
    // arguments still compile.
    bool IsEntityOfPlayer(uint32_t entityId, int32_t player) override;
    bool IsWorker(uint32_t entityId) override;
    bool IsDorvain(uint32_t entityId) override;
    bool IsSoldier(uint32_t entityId) override;
    uint32_t GetBuildingBase(uint32_t entityId) override;
    uint32_t GetLeaderOfSoldier(uint32_t entityId) override;
    bool IsLeader(uint32_t entityId) override;
    bool IsHero(uint32_t entityId) override;
    bool HasScriptInformation(uint32_t entityId) override;
    bool IsSerf(uint32_t entityId) override;
    bool IsEntityInCategory(uint32_t entityId, uint32_t category) override;
    bool IsBuilding(uint32_t entityId) override;
    bool IsConstructionSite(uint32_t entityId) override;
    bool CanBuildingBeSold(uint32_t entityId, int32_t player) override;
    bool CanBuildingBeUpgraded(uint32_t entityId, int32_t player) override;
    bool IsConvertibleBy(uint32_t entityId, int32_t player) override;
    bool IsAnimal(uint32_t entityId) override;
    bool IsMerchantOpenFor(uint32_t entityId, int32_t player) override;
    uint32_t GetMerchantBuilding(uint32_t entityId) override;
    uint32_t GetAttackTarget(uint32_t entityId, int32_t player) override;
    uint32_t GetSnipeTarget(uint32_t heroId, uint32_t targetId, int32_t player) override;
    uint32_t GetShurikenTarget(uint32_t heroId, uint32_t targetId, int32_t player) override;
    bool IsEntityAliveAndNotHostile(uint32_t entityId, int32_t player) override;
    int32_t GetHealth(uint32_t entityId) override;
    int32_t GetMaxHealth(uint32_t entityId) override;
    int32_t GetPlayer(uint32_t entityId) override;
    uint32_t GetBuildingOfEntity(uint32_t entityId) override;
    uint32_t FindEntityOfUpgradeCategoryAt(float x, float y, uint32_t category, int32_t player) override;
    bool CanSerfExtractAt(uint32_t serfId, int32_t good, float x, float y) override;
    bool CanSerfWorkOn(uint32_t serfId, uint32_t entityId) override;
    // A raw pointer carries no lifetime guarantee. Keep the id and ask again instead of storing
    // the result across game turns.
    EGL::CGLEEntity* GetEntity(uint32_t entityId) override;
    bool IsBarracksOfPlayer(uint32_t entityId, int32_t player) override;
    uint32_t GetBuildingDamageClass(uint32_t entityId) override;
    // The inputs are copies, so a position can be snapped in place by passing the same variables
    // as input and output.
    void SnapToGrid(float x, float y, float& outX, float& outY) override;
    void GetSoldiersOfLeader(uint32_t leaderId, std::vector<uint32_t>& ids) override;
    bool ToggleDebugMode() override;
    bool IsDebugMode() override;
    bool IsBuildingType(uint32_t type) override;
    // This and the three getters below return non-const pointers, so a write through one changes
    // the object it points to. GetTributes and GetQuests fill a vector owned by the caller
    // instead.
    CTributeList* GetPlayerTributes(int32_t player) override;
    CQuestList* GetPlayerQuests(int32_t player) override;
    SDiplomacyData* GetPlayerDiplomacy(int32_t player) override;
    CPlayerStatus* GetPlayerStatus(int32_t player) override;
    // A separate virtual method beside GetResourceTypeOfEntity; both override the base, so neither
    // can be dropped or merged without changing IGLGUIInterface.
    int32_t GetResourceTypeOfEntity2(uint32_t entityId) override;
    bool IsSnowWeather() override;
    uint32_t GetSyncChecksum() override;
    bool IsFreePlacementBuildingType(uint32_t type) override;
    int32_t GetSector(uint32_t entityId) override;
    int32_t GetSectorAt(const EGL::C2DVector& position) override;
    bool CanBuildingWork(uint32_t entityId, int32_t value) override;
    bool IsTechnologyUsedForStatistics(uint32_t technology) override;
    EGL::C2DVector GetFreePositionNear(const EGL::C2DVector& position, uint32_t entityId) override;
    bool IsPositionExplored(int32_t player, const EGL::C2DVector& position) override;
    uint32_t GetTaskListID(const char* name) override;
    const char* GetTaskListName(uint32_t id) override;
    bool IsThief(uint32_t entityId) override;
    bool DoesThiefCarryGoods(uint32_t entityId) override;
    bool CanGoodsBeStolenFrom(uint32_t entityId) override;
    bool CanSecureStolenGoodsAt(uint32_t entityId) override;
    bool IsBridge(uint32_t entityId) override;
    bool IsBridgeFreeOfKegs(uint32_t entityId) override;
    bool IsArmedKeg(uint32_t entityId) override;
    int32_t GetDiplomacyState(int32_t player, int32_t towards) override;
    // Returned by value, so the caller's string stays valid whatever later happens to the entity;
    // GetTaskListName hands out a bare character pointer instead.
    std::string GetEntityName(uint32_t entityId) override;
    float GetUserSelectableValue(uint32_t entityId) override;
    EGL::C2DVector ClampIntoWorld(const EGL::C2DVector& position, float margin) override;
    bool GetPlayerName(int32_t player, std::string& raw, std::string& tableKey) override;
    bool GetAttractionInfo(int32_t player, SGUIAttractionInfo& info) override;
    uint32_t GetTechnologyStateForGUI(int32_t player, uint32_t technology) override;
    // Reads the same struct type that GetEntityInfo fills, but as const, so the entity info is
    // input here and only the second argument is written.
    void GetInfoBuilding(const SGUIEntityInfo& info, SGUIInfoBuilding& out) override;
    uint32_t GetPrincipalTaskOfTaskList(const char* taskList) override;
    uint32_t GetPrincipalTaskID(const char* name) override;
    bool GetQuests(int32_t player, std::vector<SQuest>& quests) override;
    bool GetQuest(int32_t player, int32_t questId, SQuest& quest) override;
    bool GetTributes(int32_t player, std::vector<SGUITribute>& tributes) override;
    bool GetPlayerStatistics(int32_t player, SGUIPlayerStatistics& out) override;

private:
    // Both numbers are set to 0 before the constructor body runs, so 0 is what a reader sees until
    // something assigns them.
    uint32_t m_animalClass = 0;
    uint32_t m_bridgeClass = 0;
};

}  // namespace GGL
