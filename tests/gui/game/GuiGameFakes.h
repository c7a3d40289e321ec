/*
 * Provides scripted replacements for the surroundings of the game GUI, so that tests can set up a
 * situation through public fields and read back what the GUI did. The logic fake answers from an
 * entity table and from per-player maps, and unknown ids or players give null, zero or false.
 * Commands end up flattened in the sink's list, while the view fake both answers from its tables
 * and keeps what it was told. The logic, view and camera fakes do not share data: an entity added
 * to the logic must be entered in the view's tables separately before it can be picked or shown.
 */
#pragma once

#include "gui/game/ViewServices.h"

#include "core/Event.h"
#include "logic/engine/Entity.h"
#include "logic/engine/TaskList.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/PlayerAttraction.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/CommandEvents.h"
#include "logic/interfaces/GLEGUIInterface.h"
#include "logic/interfaces/GLGUIInterface.h"
#include "logic/interfaces/GUIRecordCopies.h"
#include "logic/interfaces/NetEvents.h"
#include "render/ext/tools/DefCameraBehaviour.h"

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

// Stand-ins for what the game GUI reads and feeds: a logic of entities made
// in a table (both GUI interfaces at once), a command sink that records, view
// services that record and answer picks from a table, and a camera behaviour
// that consumes what a test tells it to. Header-only: the benchmark uses them too.
namespace GuiGameTest {

// An entity of the fake logic. Every flag is a query answer.
struct SFakeEntity {
    // Entities belong to player 1 unless told otherwise. Player 0 counts as nobody's enemy in
    // Hostile().
    int32_t player = 1;
    // Answers IsDorvain().
    bool person = false;
    bool worker = false;
    bool soldier = false;
    bool leader = false;
    bool hero = false;
    bool serf = false;
    bool thief = false;
    bool building = false;
    bool site = false;
    bool animal = false;
    bool keg = false;
    // Answers both IsBridge() and IsBridgeFreeOfKegs(), so a bridge here is free of kegs by
    // definition.
    bool bridge = false;
    bool carriesGoods = false;
    bool stealable = false;
    // Answers CanSecureStolenGoodsAt().
    bool refuge = false;
    // Copied into the engine object once, in Add(). Changing it later through Get() does not reach
    // that object.
    bool selectable = true;
    // At 0 the entity stops being an attack target but stays in the table and keeps its valid id.
    int32_t health = 100;
    int32_t maxHealth = 100;
    int32_t resourceType = 0;
    uint32_t type = 1;
    // Independent of the leader's soldiers list: a test that needs both directions has to fill in
    // both.
    uint32_t leaderId = 0;
    uint32_t buildingOf = 0;
    // The sector of the entity itself; the sector under a map position comes from positionSector
    // instead.
    int32_t sector = 1;
    EGL::C2DVector position;
    // Category 0 is not found even when it is listed here.
    std::set<uint32_t> categories;
    std::vector<uint32_t> soldiers;
};

// One object implements both interfaces, so the engine and game queries about an id are answered
// from the same table and cannot disagree.
class CFakeLogic final : public GGL::IGLGUIInterface, public EGL::IGLEGUIInterface {
public:
    // Slots 1 to 8 are indexed by player number, so each learns its own number here. Slot 0 keeps
    // its defaults.
    CFakeLogic() {
        for (int player = 1; player <= 8; ++player)
            m_diplomacy[player].playerId = player;
    }

    // Adds an entity; answers its id (from 1).
    uint32_t Add(const SFakeEntity& entity) {
        // The counter only goes up, so the id of a removed entity is not handed out again by it.
        const uint32_t id = m_nextId++;
        m_entities[id] = entity;
        auto logicEntity = std::make_unique<EGL::CGLEEntity>();
        logicEntity->SetUserSelectable(entity.selectable);
        m_objects[id] = std::move(logicEntity);
        return id;
    }
    // Throws std::out_of_range for an unknown id. The reference stays good until the entity is
    // removed or renumbered, since other insertions do not move map elements.
    SFakeEntity& Get(uint32_t id) { return m_entities.at(id); }
    // Both tables have to lose the id together, because GetEntity() reads one and the flag queries
    // read the other. Pointers obtained from GetEntity() for this id end here; an unknown id
    // changes nothing.
    void Remove(uint32_t id) {
        m_entities.erase(id);
        m_objects.erase(id);
    }
    // Gives the new id the old one's entity.
    void Renumber(uint32_t oldId, uint32_t newId) {
        // The new id must differ from the old one, which is removed at the end. The engine object
        // is moved and not rebuilt, so a pointer to it stays good under the new id. m_nextId is
        // not advanced.
        m_entities[newId] = m_entities.at(oldId);
        m_objects[newId] = std::move(m_objects.at(oldId));
        Remove(oldId);
    }
    // State 3 is the value Hostile() looks for. It is set both ways because that check reads only
    // the asking player's row. Both numbers index the table directly and must lie within 1 to 8.
    void SetHostile(int a, int b) {
        m_diplomacy[a].states[b] = 3;
        m_diplomacy[b].states[a] = 3;
    }
    // Any state other than 3 ends hostility, so this also undoes SetHostile() for the pair.
    void SetFriendly(int a, int b) {
        m_diplomacy[a].states[b] = 1;
        m_diplomacy[b].states[a] = 1;
    }
    // The world is a square of this many world units; positions outside it are not in the world.
    float worldSize = 100000.0f;
    // Cells of 100 world units: position (250, 1030) lies in cell (2, 10).
    std::set<std::pair<int, int>> blockedCells;
    bool snow = false;
    // Stands still until a test changes it.
    uint32_t turn = 0;
    // The entity types' names, and the players' states (none unless given).
    std::map<uint32_t, std::string> typeNames;
    // A missing entry and a null pointer both mean that the player has no status, and the queries
    // built on it then report failure or 0.
    std::map<int32_t, std::unique_ptr<GGL::CPlayerStatus>> statuses;
    // The players' quests and tributes (none unless given), and the players that are not present.
    std::map<int32_t, GGL::CQuestList> quests;
    std::map<int32_t, GGL::CTributeList> tributes;
    // Players 1 to 8 count as present unless listed here.
    std::set<int32_t> absent;
    // The technologies the statistics list.
    std::set<uint32_t> statisticsTechnologies;
    // Placement: the building type of each upgrade category, the answer of
    // the afford-and-place test, the free position the search finds (none
    // unless told) and how often it was asked, the sector under every
    // position, the sector an entity under a sector-less position is reached
    // from, and the build-area answer.
    std::map<uint32_t, uint32_t> categoryTypes;
    bool placeable = false;
    bool hasFreeBuildingPosition = false;
    EGL::C2DVector freeBuildingPosition;
    int freeBuildingSearches = 0;
    uint32_t lastSearchedType = 0;
    int32_t positionSector = 1;
    // While this is 0, CanBuildingWork() refuses every sector.
    int32_t entitySector = 0;
    // Returned by IsPositionExplored() for any player and position.
    bool inBuildArea = true;

    // GGL::IGLGUIInterface
    bool CanPlaceEntityType(uint32_t, float, float, float) override { return false; }
    bool IsEntityTypeBlocked(uint32_t, float, float, float) override { return false; }
    bool HasBuildOnTypes(uint32_t) override { return false; }
    // The search is counted and its type noted before the answer is chosen, so failed searches
    // show up as well. The position asked for is ignored, and x and y keep their values on
    // failure.
    bool FindBuildingPosition(uint32_t type, float, float, float& x, float& y, float) override {
        ++freeBuildingSearches;
        lastSearchedType = type;
        if (!hasFreeBuildingPosition)
            return false;
        x = freeBuildingPosition.x;
        y = freeBuildingPosition.y;
        return true;
    }
    bool IsBuildOnEntity(uint32_t, uint32_t) override { return false; }
    // Ignores the position. Even with placeable set, player 0 and type 0 are refused, and type 0
    // is what an unknown upgrade category yields.
    bool CanPlayerPlaceBuilding(int32_t player, uint32_t type, float, float, float) override {
        return placeable && player >= 1 && type != 0;
    }
    uint32_t GetTypeOfBuildingUpgradeCategory(int32_t, uint32_t category) override {
        const auto found = categoryTypes.find(category);
        return found == categoryTypes.end() ? 0 : found->second;
    }
    bool IsWallType(uint32_t) override { return false; }
    // Both edges belong to the world: with the default size, x = 100000 is inside and x = -1 is
    // not.
    bool IsPositionInWorld(float x, float y) override {
        return 0.0f <= x && x <= worldSize && 0.0f <= y && y <= worldSize;
    }
    // The cast cuts towards zero, so coordinates between -100 and 0 share cell 0 with those from 0
    // to 100. World bounds are not looked at here; a caller that cares has to ask
    // IsPositionInWorld() as well.
    bool IsPositionBlocked(float x, float y) override {
        return blockedCells.count({static_cast<int>(x / 100.0f), static_cast<int>(y / 100.0f)}) != 0;
    }
    int32_t GetResourceTypeOfEntity(uint32_t id) override { return Find(id) ? Find(id)->resourceType : 0; }
    // This and the other empty info and worker queries leave the caller's record or list
    // untouched, so the caller sees whatever it put there beforehand.
    void GetMerchantInfo(GGL::SGUIMerchantInfo&) override {}
    void GetResourceInfo(GGL::SGUIResourceInfo&) override {}
    void GetMotivationInfo(GGL::SGUIMotivationInfo&) override {}
    void GetRefinerInfo(GGL::SGUIRefinerInfo&) override {}
    void GetEntityInfo(int32_t, GGL::SGUIEntityInfo&) override {}
    void GetWorkersOfWorkplace(uint32_t, std::vector<uint32_t>&) override {}
    void GetWorkersOfResidence(uint32_t, std::vector<uint32_t>&) override {}
    void GetWorkersOfFarm(uint32_t, std::vector<uint32_t>&) override {}
    uint32_t GetEntityType(uint32_t id) override { return Find(id) ? Find(id)->type : 0; }
    int32_t GetResourceAmount(uint32_t) override { return 0; }
    bool IsEntityOfPlayer(uint32_t id, int32_t player) override { return Find(id) && Find(id)->player == player; }
    bool IsWorker(uint32_t id) override { return Flag(id, &SFakeEntity::worker); }
    bool IsDorvain(uint32_t id) override { return Flag(id, &SFakeEntity::person); }
    bool IsSoldier(uint32_t id) override { return Flag(id, &SFakeEntity::soldier); }
    // Each id is its own base; no second entity is involved.
    uint32_t GetBuildingBase(uint32_t id) override { return id; }
    uint32_t GetLeaderOfSoldier(uint32_t id) override { return Find(id) ? Find(id)->leaderId : 0; }
    bool IsLeader(uint32_t id) override { return Flag(id, &SFakeEntity::leader); }
    bool IsHero(uint32_t id) override { return Flag(id, &SFakeEntity::hero); }
    bool HasScriptInformation(uint32_t) override { return false; }
    bool IsSerf(uint32_t id) override { return Flag(id, &SFakeEntity::serf); }
    bool IsEntityInCategory(uint32_t id, uint32_t category) override {
        return Find(id) && category != 0 && Find(id)->categories.count(category) != 0;
    }
    bool IsBuilding(uint32_t id) override { return Flag(id, &SFakeEntity::building); }
    bool IsConstructionSite(uint32_t id) override { return Flag(id, &SFakeEntity::site); }
    // IsBuilding() has to come first: it is false for an unknown id, which keeps Find() from being
    // dereferenced as null.
    bool CanBuildingBeSold(uint32_t id, int32_t player) override { return IsBuilding(id) && Find(id)->player == player; }
    bool CanBuildingBeUpgraded(uint32_t id, int32_t player) override { return CanBuildingBeSold(id, player); }
    bool IsConvertibleBy(uint32_t, int32_t) override { return true; }
    bool IsAnimal(uint32_t id) override { return Flag(id, &SFakeEntity::animal); }
    bool IsMerchantOpenFor(uint32_t, int32_t) override { return false; }
    uint32_t GetMerchantBuilding(uint32_t) override { return 0; }
    // Answers the id itself for a target and 0 for none. After SetHostile(1, 2), player 1 gets the
    // id of player 2's entity while its health is above 0, and 0 once it is not.
    uint32_t GetAttackTarget(uint32_t id, int32_t player) override {
        return Find(id) && Hostile(player, Find(id)->player) && Find(id)->health > 0 ? id : 0;
    }
    // Which entity shoots makes no difference, so range is not part of the answer.
    uint32_t GetSnipeTarget(uint32_t, uint32_t id, int32_t player) override { return GetAttackTarget(id, player); }
    uint32_t GetShurikenTarget(uint32_t, uint32_t id, int32_t player) override { return GetAttackTarget(id, player); }
    bool IsEntityAliveAndNotHostile(uint32_t, int32_t) override { return false; }
    int32_t GetHealth(uint32_t id) override { return Find(id) ? Find(id)->health : 0; }
    int32_t GetMaxHealth(uint32_t id) override { return Find(id) ? Find(id)->maxHealth : 0; }
    int32_t GetPlayer(uint32_t id) override { return Find(id) ? Find(id)->player : 0; }
    uint32_t GetBuildingOfEntity(uint32_t id) override { return Find(id) ? Find(id)->buildingOf : 0; }
    uint32_t FindEntityOfUpgradeCategoryAt(float, float, uint32_t, int32_t) override { return 0; }
    bool CanSerfExtractAt(uint32_t, int32_t good, float, float) override { return good != 0; }
    bool CanSerfWorkOn(uint32_t, uint32_t) override { return false; }
    // The table keeps ownership; the pointer ends with Remove().
    EGL::CGLEEntity* GetEntity(uint32_t id) override {
        const auto found = m_objects.find(id);
        return found == m_objects.end() ? nullptr : found->second.get();
    }
    bool IsBarracksOfPlayer(uint32_t, int32_t) override { return false; }
    uint32_t GetBuildingDamageClass(uint32_t) override { return 0; }
    // To the nearest whole tile of 100 world units.
    void SnapToGrid(float x, float y, float& outX, float& outY) override {
        // Adding half a tile before rounding down picks the nearest line: 149 becomes 100 and 160
        // becomes 200. Because floor is used and not a cast, negative values work alike: -160
        // becomes -200.
        outX = std::floor(x * 0.01f + 0.5f) * 100.0f;
        outY = std::floor(y * 0.01f + 0.5f) * 100.0f;
    }
    // Replaces the list for a known id, even by an empty one, and leaves it alone for an unknown
    // id.
    void GetSoldiersOfLeader(uint32_t id, std::vector<uint32_t>& ids) override {
        if (Find(id))
            ids = Find(id)->soldiers;
    }
    bool ToggleDebugMode() override { return false; }
    bool IsDebugMode() override { return false; }
    bool IsBuildingType(uint32_t) override { return false; }
    // Points into the public map, so changes through it are seen by later queries. Null means no
    // list at all, which differs from an empty list.
    GGL::CTributeList* GetPlayerTributes(int32_t player) override {
        const auto found = tributes.find(player);
        return found == tributes.end() ? nullptr : &found->second;
    }
    GGL::CQuestList* GetPlayerQuests(int32_t player) override {
        const auto found = quests.find(player);
        return found == quests.end() ? nullptr : &found->second;
    }
    // Slot 0 exists in the array but is not handed out.
    GGL::SDiplomacyData* GetPlayerDiplomacy(int32_t player) override {
        return player >= 1 && player <= 8 ? &m_diplomacy[player] : nullptr;
    }
    GGL::CPlayerStatus* GetPlayerStatus(int32_t player) override {
        const auto found = statuses.find(player);
        return found == statuses.end() ? nullptr : found->second.get();
    }
    int32_t GetResourceTypeOfEntity2(uint32_t id) override { return GetResourceTypeOfEntity(id); }
    bool IsSnowWeather() override { return snow; }
    uint32_t GetSyncChecksum() override { return 0; }
    bool IsFreePlacementBuildingType(uint32_t) override { return false; }
    int32_t GetSector(uint32_t id) override { return Find(id) ? Find(id)->sector : 0; }
    // The same answer for any position. A test sets it to 0 to stand for ground without a sector.
    int32_t GetSectorAt(const EGL::C2DVector&) override { return positionSector; }
    // Sector 0 means none, so it fails even when entitySector is 0 too.
    bool CanBuildingWork(uint32_t, int32_t sector) override { return sector != 0 && sector == entitySector; }
    bool IsTechnologyUsedForStatistics(uint32_t t) override { return statisticsTechnologies.count(t) != 0; }
    // The position itself while it is in the world and free, else the nearest free one
    // 100 to 500 units north, south, east or west; the logic's "none" otherwise.
    EGL::C2DVector GetFreePositionNear(const EGL::C2DVector& p, uint32_t) override {
        // Both checks are needed, as a cell outside the world is not listed as blocked.
        const auto free = [this](const EGL::C2DVector& q) { return IsPositionInWorld(q.x, q.y) && !IsPositionBlocked(q.x, q.y); };
        if (free(p))
            return p;
        // Goes outwards ring by ring, so the shortest distance wins, and within a ring the order
        // is +y, -y, +x, -x. If only the cell of (250, 250) is blocked, the answer is (250, 350).
        // Whole hundreds are exact in a float, so the ring at 500 is included.
        for (float d = 100.0f; d <= 500.0f; d += 100.0f) {
            for (const EGL::C2DVector q : {EGL::C2DVector{p.x, p.y + d}, EGL::C2DVector{p.x, p.y - d},
                                           EGL::C2DVector{p.x + d, p.y}, EGL::C2DVector{p.x - d, p.y}}) {
                if (free(q))
                    return q;
            }
        }
        // Lies outside the world, so IsPositionInWorld() rejects it.
        return {-100.0f, -100.0f};
    }
    bool IsPositionExplored(int32_t, const EGL::C2DVector&) override { return inBuildArea; }
    uint32_t GetTaskListID(const char*) override { return 0; }
    const char* GetTaskListName(uint32_t) override { return nullptr; }
    bool IsThief(uint32_t id) override { return Flag(id, &SFakeEntity::thief); }
    bool DoesThiefCarryGoods(uint32_t id) override { return Flag(id, &SFakeEntity::carriesGoods); }
    bool CanGoodsBeStolenFrom(uint32_t id) override { return Flag(id, &SFakeEntity::stealable); }
    bool CanSecureStolenGoodsAt(uint32_t id) override { return Flag(id, &SFakeEntity::refuge); }
    bool IsBridge(uint32_t id) override { return Flag(id, &SFakeEntity::bridge); }
    bool IsBridgeFreeOfKegs(uint32_t id) override { return Flag(id, &SFakeEntity::bridge); }
    bool IsArmedKeg(uint32_t id) override { return Flag(id, &SFakeEntity::keg); }
    // Reads the first player's row only; a player outside 1 to 8 gets 0.
    int32_t GetDiplomacyState(int32_t player, int32_t towards) override {
        return player >= 1 && player <= 8 ? m_diplomacy[player].GetState(towards) : 0;
    }
    // Asks the engine object and not the SFakeEntity, which has no name field.
    std::string GetEntityName(uint32_t id) override {
        const EGL::CGLEEntity* entity = GetEntity(id);
        return entity ? entity->GetName() : std::string();
    }
    float GetUserSelectableValue(uint32_t id) override {
        const EGL::CGLEEntity* entity = GetEntity(id);
        return entity ? entity->GetUserSelectableValue() : 0.0f;
    }
    // No world: positions stay where they are.
    EGL::C2DVector ClampIntoWorld(const EGL::C2DVector& position, float) override { return position; }
    // On failure both strings stay as the caller passed them.
    bool GetPlayerName(int32_t player, std::string& raw, std::string& tableKey) override {
        const GGL::CPlayerStatus* status = GetPlayerStatus(player);
        if (!status)
            return false;
        raw = status->playerNameStringRaw;
        tableKey = status->playerNameStringTableKey;
        return true;
    }
    // Needs a status whose handler really is a CPlayerAttractionHandler, which the class id check
    // confirms. Otherwise info is left as it was.
    bool GetAttractionInfo(int32_t player, GGL::SGUIAttractionInfo& info) override {
        const GGL::CPlayerStatus* status = GetPlayerStatus(player);
        const auto* attraction =
            status ? QN::CastByClassId<GGL::CPlayerAttractionHandler>(status->attractionHandler) : nullptr;
        if (!attraction)
            return false;
        info.population = attraction->GetPopulation();
        info.capacity = attraction->GetAttractionCapacity();
        info.workersWithoutEatPlace = attraction->workersWithoutEatPlace;
        info.workersWithoutSleepPlace = attraction->workersWithoutSleepPlace;
        info.headquarter = attraction->GetHeadquarter();
        return true;
    }
    // The fake's entity info names no building.
    void GetInfoBuilding(const GGL::SGUIEntityInfo&, GGL::SGUIInfoBuilding&) override {}
    // Uses the engine's global task list manager and not a table of this fake, so a test needs
    // that manager loaded to get anything but 0. A null name or an unknown list gives 0 as well.
    uint32_t GetPrincipalTaskOfTaskList(const char* taskList) override {
        const EGL::CGLETaskListMgr* lists = EGL::GetTaskListMgr();
        const EGL::CGLETaskList* list = lists && taskList ? lists->GetTaskListByName(taskList) : nullptr;
        return list ? list->GetPrincipalTask() : 0;
    }
    uint32_t GetPrincipalTaskID(const char* name) override {
        const EGL::CGLETaskListMgr* lists = EGL::GetTaskListMgr();
        return lists && name ? lists->GetPrincipalTaskID(name) : 0;
    }
    uint32_t GetTechnologyStateForGUI(int32_t player, uint32_t technology) override {
        const GGL::CPlayerStatus* status = GetPlayerStatus(player);
        return status ? status->technologyStates.GetStateForGUI(technology) : 0;
    }
    // The list is overwritten either way. A player without a quest list and one with no quests
    // both give an empty result, and only the return value tells them apart.
    bool GetQuests(int32_t player, std::vector<GGL::SQuest>& list) override {
        const GGL::CQuestList* own = GetPlayerQuests(player);
        list = own ? own->quests : std::vector<GGL::SQuest>();
        return own != nullptr;
    }
    // The caller's quest is written only when the id is found.
    bool GetQuest(int32_t player, int32_t id, GGL::SQuest& quest) override {
        GGL::CQuestList* own = GetPlayerQuests(player);
        const GGL::SQuest* found = own ? own->Find(id) : nullptr;
        if (found)
            quest = *found;
        return found != nullptr;
    }
    // Cleared first, so that a player without tributes does not leave earlier entries in the
    // caller's list.
    bool GetTributes(int32_t player, std::vector<GGL::SGUITribute>& list) override {
        const GGL::CTributeList* own = GetPlayerTributes(player);
        list.clear();
        if (own)
            GGL::CopyTributes(*own, list);
        return own != nullptr;
    }
    // Colours and statistics both come from the player's status; without one nothing is written.
    bool GetPlayerStatistics(int32_t player, GGL::SGUIPlayerStatistics& out) override {
        const GGL::CPlayerStatus* status = GetPlayerStatus(player);
        if (!status)
            return false;
        out.colorR = status->playerColorR;
        out.colorG = status->playerColorG;
        out.colorB = status->playerColorB;
        GGL::CopyStatistics(status->statistics, out.statistics);
        return true;
    }

    // EGL::IGLEGUIInterface
    bool GetEntityPosition(uint32_t id, float& x, float& y, float& orientation) override {
        // Checked before any output is written, so an unknown id leaves the three values alone.
        // Entities here have no orientation, hence 0.
        if (!Find(id))
            return false;
        x = Find(id)->position.x;
        y = Find(id)->position.y;
        orientation = 0.0f;
        return true;
    }
    // Forwards to the game interface's query so that the two cannot drift apart.
    int32_t GetEntityPlayer(uint32_t id) override { return GetPlayer(id); }
    uint32_t GetEntityTypeByName(const char*) override { return 0; }
    float GetEntityDistance(uint32_t, float, float) override { return 0.0f; }
    // The text belongs to typeNames and lasts while that entry is unchanged. An unnamed type gives
    // null, not an empty string.
    const char* GetEntityTypeName(uint32_t type) override {
        const auto found = typeNames.find(type);
        return found == typeNames.end() ? nullptr : found->second.c_str();
    }
    int32_t GetEntityHealth(uint32_t id) override { return GetHealth(id); }
    // Being in the table is all that counts: an entity with health 0 is still valid and is not
    // reported as dead or missing until Remove().
    bool IsEntityIDValid(uint32_t id) override { return Find(id) != nullptr; }
    bool IsEntityDeadOrMissing(uint32_t id) override { return !Find(id); }
    bool IsPlayerPresent(int32_t player) override { return player >= 1 && player <= 8 && !absent.count(player); }
    uint32_t GetCurrentTurn() override { return turn; }

private:
    // The lookup behind the entity queries. Ids start at 1, so 0 finds nothing and gives null,
    // which callers must check.
    SFakeEntity* Find(uint32_t id) {
        const auto found = m_entities.find(id);
        return found == m_entities.end() ? nullptr : &found->second;
    }
    // Takes a pointer to the member, so one function serves all the flag queries and an unknown id
    // is false for each of them.
    bool Flag(uint32_t id, bool SFakeEntity::*flag) { return Find(id) && Find(id)->*flag; }
    // One-sided: it looks at what player holds against other, not the reverse. Nobody is hostile
    // to himself or to player 0. The player number is used as an index without a check, so it has
    // to be within 0 to 8.
    bool Hostile(int32_t player, int32_t other) {
        return other != 0 && other != player && m_diplomacy[player].GetState(other) == 3;
    }

    uint32_t m_nextId = 1;
    // Holds the same ids as m_objects; Add(), Remove() and Renumber() change both.
    std::map<uint32_t, SFakeEntity> m_entities;
    std::map<uint32_t, std::unique_ptr<EGL::CGLEEntity>> m_objects;
    // Nine slots, so that players 1 to 8 can be used as indexes directly.
    GGL::SDiplomacyData m_diplomacy[9];
};

// Keeps a copy of every command's event id, class and fields that the tests read.
struct SPosted {
    // Fields that the command's class does not carry keep their zero defaults, so a 0 can mean
    // either absent or sent as 0.
    uint32_t eventId = 0;
    uint32_t classId = 0;
    uint32_t entity1 = 0;
    uint32_t entity2 = 0;
    int32_t player = 0;
    int32_t sender = 0;  // the stamp of the command's sender
    // One entry for commands with a single position, the whole path for those with an array, and
    // empty for the rest.
    std::vector<EGL::C2DVector> positions;
    float orientation = 0.0f;
    uint32_t type = 0;   // a building's or foundation's type
    uint32_t type2 = 0;  // a cannon's type
    std::vector<uint32_t> serfs;
};

// Copies what it needs during the call and keeps no reference to the event.
class CRecordingSink final : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent& event) override;
    std::vector<SPosted> posted;
};

// Defined outside the class in a header, so it has to be inline to be included by more than one
// source file. The first class that matches fills the copy and the remaining ones are not tried.
inline void CRecordingSink::PostEvent(const QN::CEvent& event) {
    SPosted copy;
    copy.eventId = event.GetEventType();
    copy.classId = event.GetClassIdentifier();
    copy.sender = event.GetSender();
    if (const auto* building = QN::CastByClassId<GGL::CNetEventBuildingCreator>(&event)) {
        copy.player = building->playerId;
        copy.type = building->entityType;
        copy.positions.push_back(building->position);
        copy.orientation = building->orientation;
        copy.serfs = building->serfs;
    } else if (const auto* cannon = QN::CastByClassId<GGL::CNetEventCannonCreator>(&event)) {
        // A cannon command carries two types: the foundation goes into type and the cannon into
        // type2.
        copy.entity1 = cannon->entityId;
        copy.type = cannon->foundationType;
        copy.type2 = cannon->cannonType;
        copy.positions.push_back(cannon->position);
        copy.orientation = cannon->orientation;
    } else if (const auto* two = QN::CastByClassId<EGL::CNetEvent2Entities>(&event)) {
        copy.entity1 = two->entityId1;
        copy.entity2 = two->entityId2;
    } else if (const auto* array = QN::CastByClassId<EGL::CNetEventEntityAndPosArray>(&event)) {
        copy.entity1 = array->entityId;
        copy.positions = array->positions;
        copy.orientation = array->orientation;
    } else if (const auto* pos = QN::CastByClassId<EGL::CNetEventEntityAndPos>(&event)) {
        copy.entity1 = pos->entityId;
        copy.positions.push_back({pos->x, pos->y});
    } else if (const auto* one = QN::CastByClassId<EGL::CNetEventEntityID>(&event)) {
        copy.entity1 = one->entityId;
    } else if (const auto* withPlayer = QN::CastByClassId<EGL::CNetEventEntityIDAndPlayerID>(&event)) {
        copy.entity1 = withPlayer->entityId;
        copy.player = withPlayer->playerId;
    }
    // Reached for unrecognised classes too, which are recorded with just their event id, class id
    // and sender. The list thus keeps the number and order of all commands.
    posted.push_back(copy);
}


// Answers picks from tables keyed by pixel; records acknowledgements and notes.
class CFakeView final : public GGUI::IViewServices {
public:
    // Only the exact pixel matches, with no tolerance around it. A filter can still turn the
    // entity down, which looks to the caller like an empty pixel; without a filter any entry is
    // accepted.
    uint32_t PickEntity(int32_t x, int32_t y, GGUI::IPickFilter* filter) override {
        const auto found = entities.find({x, y});
        if (found == entities.end())
            return 0;
        // Accept() asks for this argument; its value afterwards does not influence the pick.
        bool solid = false;
        return !filter || filter->Accept(found->second, solid) ? found->second : 0;
    }
    // Mode 5 reads the water table and any other mode the ground table, so a test can give one
    // pixel different points for the two. A miss leaves point unchanged.
    bool PickGround(int32_t x, int32_t y, int mode, float point[3]) override {
        const auto& table = mode == 5 ? water : ground;
        const auto found = table.find({x, y});
        if (found == table.end())
            return false;
        for (int i = 0; i < 3; ++i)
            point[i] = found->second[i];
        return true;
    }
    float GetSurfaceHeight(float, float) override { return surfaceHeight; }
    // Only the latest preview is kept, without a history of calls.
    void SetPreviewModel(uint32_t type, float angle) override {
        previewModel = type;
        previewAngle = angle;
    }
    void SetPreviewPosition(float x, float y, float z) override { previewAt = {x, y, z}; }
    void SetPreviewLook(uint32_t look) override { previewLook = look; }
    void AcknowledgePosition(float x, float y) override { acknowledged.push_back({x, y}); }
    // Counts the calls; the selection passed in is not kept.
    void SetSelectionList(const GGUI::CEntitySelection&) override { ++selectionLists; }
    void SetViewingPlayer(int32_t player) override { viewingPlayer = player; }
    void LookAt(float x, float y) override { lookedAt.push_back({x, y}); }
    // Keeps the kind and drops the position.
    void AddMiniMapSignal(int32_t kind, float, float) override { signals.push_back(kind); }
    void AddNote(const std::string& text, float seconds) override { notes.push_back({text, seconds}); }
    // Good 2 is the only one with a name, which lets tests cover both the named and the unnamed
    // case.
    std::string GetGoodName(int32_t good) override { return good == 2 ? "Clay" : ""; }
    std::string GetLocalUserName() override { return localUserName; }
    void OnFeedbackEvent(const QN::CEvent& event) override { feedback.push_back(event.GetEventType()); }
    // The clock stands still until a test changes now, so timing is exact.
    double GetTimeSeconds() override { return now; }
    void GetScreenSize(int32_t& width, int32_t& height) override {
        width = screenWidth;
        height = screenHeight;
    }
    void SetCameraMouseFlag(bool on) override { cameraMouseFlag = on; }
    // Appends in ascending id order without clearing the list. Entities that are not displayed are
    // included; only GetDisplayedPosition() looks at that flag.
    void GetEntitiesOfPlayer(int32_t player, std::vector<uint32_t>& ids) override {
        for (const auto& [id, entity] : shown) {
            if (entity.player == player)
                ids.push_back(id);
        }
    }
    // An entity with displayed off is treated like one that is not in the table.
    bool GetDisplayedPosition(uint32_t id, float& x, float& y) override {
        const auto found = shown.find(id);
        if (found == shown.end() || !found->second.displayed)
            return false;
        x = found->second.x;
        y = found->second.y;
        return true;
    }
    float GetTileTerrainHeight(float, float) override { return terrainHeight; }
    float GetWaterHeight(float, float) override { return waterHeight; }
    // The readout is overwritten even when the answer is false, so only the return value says
    // whether it counts. The network readout works the same way.
    bool GetCameraReadout(GGUI::SCameraReadout& readout) override {
        readout = camera;
        return hasCamera;
    }
    bool GetNetworkReadout(GGUI::SNetworkReadout& readout) override {
        readout = network;
        return hasNetwork;
    }
    void GetVisibleRegions(std::vector<std::pair<int32_t, int32_t>>& out) override { out = regions; }
    // The tile number is per cell, but the height is the same terrainHeight for the whole map.
    bool GetGridCell(int32_t cellX, int32_t cellY, float& height, uint32_t& tile) override {
        const auto found = tiles.find({cellX, cellY});
        if (found == tiles.end())
            return false;
        height = terrainHeight;
        tile = found->second;
        return true;
    }
    // One shared bit is enough: mask 3 finds entries under bit 1 and under bit 2. An entity
    // entered under both is then added twice, and the list is not cleared beforehand.
    void GetRegionEntities(int32_t regionX, int32_t regionY, uint32_t mask, std::vector<uint32_t>& ids) override {
        for (const auto& [key, id] : regionEntities) {
            if (std::get<0>(key) == regionX && std::get<1>(key) == regionY && (std::get<2>(key) & mask) != 0)
                ids.push_back(id);
        }
    }
    // A world point lies at a tenth of its x and y on screen.
    bool ProjectToScreen(float x, float y, float z, float& screenX, float& screenY) override {
        // The height has no effect on the screen point, so it is recorded for tests to check.
        // World (500, 300) lands on (50, 30), and no point counts as off screen.
        projectedHeights.push_back(z);
        screenX = x / 10.0f;
        screenY = y / 10.0f;
        return true;
    }

    // Entity ids for picking, by screen pixel. This is separate from shown, which lists entities
    // by id with their world position.
    std::map<std::pair<int32_t, int32_t>, uint32_t> entities;
    std::map<std::pair<int32_t, int32_t>, std::array<float, 3>> ground;
    std::map<std::pair<int32_t, int32_t>, std::array<float, 3>> water;
    std::vector<EGL::C2DVector> acknowledged;
    float surfaceHeight = 0.0f;
    // The placement preview as last set.
    uint32_t previewModel = 0;
    float previewAngle = 0.0f;
    std::array<float, 3> previewAt = {0.0f, 0.0f, 0.0f};
    uint32_t previewLook = 0;
    std::vector<EGL::C2DVector> lookedAt;
    std::vector<int32_t> signals;
    std::vector<uint32_t> feedback;
    std::vector<std::pair<std::string, float>> notes;
    int32_t viewingPlayer = 0;
    int selectionLists = 0;

    // An entity the display shows, by logic id.
    struct SShown {
        int32_t player = 1;
        float x = 0.0f;
        float y = 0.0f;
        bool displayed = true;
    };
    // Being an ordered map, it makes GetEntitiesOfPlayer() answer in a repeatable order.
    std::map<uint32_t, SShown> shown;
    double now = 100.0;
    int32_t screenWidth = 1024;
    int32_t screenHeight = 768;
    // Starts on, so that a test can notice it being switched off.
    bool cameraMouseFlag = true;
    std::string localUserName;
    float terrainHeight = 0.0f;
    float waterHeight = 0.0f;
    std::vector<float> projectedHeights;
    GGUI::SCameraReadout camera;
    bool hasCamera = false;
    GGUI::SNetworkReadout network;
    bool hasNetwork = false;
    std::vector<std::pair<int32_t, int32_t>> regions;
    // Tile numbers by grid cell; cells without one are outside the map.
    std::map<std::pair<int32_t, int32_t>, uint32_t> tiles;
    // (region x, region y, access category bit) to entity id.
    std::multimap<std::tuple<int32_t, int32_t, uint32_t>, uint32_t> regionEntities;
};

// Consumes every event while `consume` is set; its mode is `dragging`.
class CFakeCamera final : public ERwTools::ICameraBehaviour {
public:
    // Counted before answering, so seen also includes the events that were not consumed.
    bool HandleInput(const QN::CEvent&, QN::IObject*) override {
        ++seen;
        return consume;
    }
    void SetCoordTransformer(ERwTools::ICoordTransformer*, bool) override {}
    bool IsDragging() const override { return dragging; }
    void ResetMouse() override {}

    bool consume = false;
    bool dragging = false;
    int seen = 0;
};

}  // namespace GuiGameTest
