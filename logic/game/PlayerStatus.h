#pragma once

#include "core/Object.h"
#include "core/Signal.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/GameStatistics.h"
#include "logic/game/QuestList.h"
#include "logic/game/ResourceRecord.h"
#include "logic/game/TechnologyStates.h"
#include "logic/game/TributeList.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QN {
struct CFieldInfo;
}

namespace GGL {

class CSerfManager;
class CTradeManager;
class CNetEventEventTechnologyPlayerIDAndEntityID;

// Game states of a player ("PlayerGameState").
enum EPlayerGameState : int32_t {
    PlayerStateNotStarted = 0,
    PlayerStatePlaying = 1,
    PlayerStateWon = 2,
    PlayerStateLost = 3,
    PlayerStateLeft = 4,
};

// The game-side state of one present player: goods, taxes, motivation
// limits, game state, name and colour, relations, tributes, quests and the
// per-player managers. Reached through CPlayerManager::GetPlayer. The rules
// are those the game logic publishes (their defaults while none are).
// Fields are public where other parts of the logic read and write them
// directly; the field table gives their saved names and order.
class CPlayerStatus : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x005C6348;

    // The empty status that loading fills: player 0 everywhere, no managers.
    CPlayerStatus();
    // The status of a new player: tax level and maximum motivation from the
    // rules, its serf manager. The manager makes it meet the present players.
    explicit CPlayerStatus(int32_t player);
    ~CPlayerStatus() override;
    CPlayerStatus(const CPlayerStatus&) = delete;
    CPlayerStatus& operator=(const CPlayerStatus&) = delete;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t) override { return nullptr; }
    static const QN::CFieldInfo* GetFieldTable();
    // After loading: drops manager objects of the wrong class or given twice
    // (a damaged save). False when something was dropped.
    bool AfterLoad();

    int32_t GetPlayerID() const { return playerId; }
    SDiplomacyData& GetDiplomacy() { return diplomacyData; }
    const SDiplomacyData& GetDiplomacy() const { return diplomacyData; }
    // Null while the player has none (a status made for loading).
    CSerfManager* GetSerfManager() const;
    CTradeManager* GetTradeManager() const;

    // Once per logic turn: attraction, research, tributes and quests,
    // statistics, then the alarm's recharge time goes down by 100 ms.
    void Tick();
    // Whether the change took effect (see the .cpp's table); won and lost
    // call "GameCallback_PlayerStateChanged". State 4 always sets the left flag.
    bool SetGameState(int32_t state);

    // The rules' "TaxAmount" times TaxAmountFactor, truncated.
    int32_t GetTaxAmountPerWorker() const;
    // Per-worker amounts times the attraction handler's workers (0 without one).
    int32_t GetTaxIncome() const;
    // "RegularTax" of level TaxLevel; 0 for a level the rules do not have.
    int32_t GetRegularTaxPerWorker() const;
    int32_t GetRegularTaxIncome() const;
    float GetTaxMotivationChange() const;
    // CurrentMaxMotivation, capped by the rules' absolute maximum.
    float GetMaxMotivation() const;
    // Keeps the old maximum for a value below the village-centre lock threshold.
    void SetCurrentMaxMotivation(float value);
    // Moves the maximum by delta; raises the workers by a positive delta, or
    // limits them to the new maximum (a change of 0.0) for a negative one.
    void ChangeMotivation(float delta);
    // Sends 0x13019 to every worker of the player, in the engine's order.
    void ChangeWorkersMotivation(float value, int32_t flag);
    // The mean motivation of the player's workers that are not suspended,
    // leaving out `excludedEntity`; the maximum motivation without any.
    float GetAverageMotivation(uint32_t excludedEntity) const;
    // Switching it off makes the alarm wait the rules' "AlarmRechargeTime".
    void SetWorkerAlarmMode(bool on);
    void SetDurationOfWeatherChange(float duration) { durationOfWeatherChange = duration; }
    // True when the goods cover the costs; otherwise, with feedback, posts
    // 0x13010 with the first missing good and its shortfall.
    bool HasResources(const CResourceRecord& costs, bool withFeedback) const;
    // Takes one buyable hero; false when none is left.
    bool UseBuyableHero();

    // Tributes offered to the player (see CTributeList).
    bool AddTribute(int32_t id, const CResourceRecord& costs, int32_t ownerEntity, int32_t offeringPlayer,
                    const char* offerKey) {
        return tributes.Add(id, costs, ownerEntity, offeringPlayer, offerKey);
    }
    bool RemoveTribute(int32_t id) { return tributes.Remove(id); }
    const STribute* FindTribute(int32_t id) const { return tributes.Find(id); }
    const CResourceRecord* GetTributeCosts(int32_t id) const;
    void GetAllTributes(std::vector<int32_t>& ids) const { tributes.GetAll(ids); }
    // Asks "GameCallback_FulfillTribute"(player, id) once the player can
    // afford it: 0 pays nothing, any other answer pays and posts 0x1C003 to
    // the trigger system, and 1 also removes the tribute.
    bool PayTribute(int32_t id);

    // Quests of the player (see CQuestList); a null position is none.
    bool AddQuest(int32_t id, int32_t type, const char* nameKey, const char* descriptionKey,
                  const EGL::C2DVector* position, bool notify) {
        return quests.Add(id, type, nameKey, descriptionKey, position, notify);
    }
    bool SetQuestType(int32_t id, int32_t type, bool notify) { return quests.SetType(id, type, notify); }
    bool SetQuestPosition(int32_t id, const EGL::C2DVector* position, bool notify) {
        return quests.SetPosition(id, position, notify);
    }
    bool SetSubQuestDoneFlag(int32_t id, int32_t index, bool done, bool notify) {
        return quests.SetSubQuestDoneFlag(id, index, done, notify);
    }
    bool RemoveQuest(int32_t id, bool notify) { return quests.Remove(id, notify); }
    void GetAllQuests(std::vector<int32_t>& ids) const { quests.GetAll(ids); }

    // Appends (technology, current turn / 10) to the statistics; called when a research completes.
    void AddResearchedTechnology(uint32_t technology) { statistics.AddResearchedTechnology(technology); }
    // Appends (type, current turn / 10) to the statistics; called when a building upgrade completes.
    void AddUpgradedBuilding(uint32_t entityType) { statistics.AddUpgradedBuilding(entityType); }

    // Fired when the player researched a technology; not saved.
    QN::TSignal<const CNetEventEventTechnologyPlayerIDAndEntityID&> TechnologyResearched;

    // Saved fields, in saved order.
    int32_t playerId = 0;
    std::string playerNameStringTableKey;
    std::string playerNameStringRaw;
    CResourceRecord resources;
    float taxAmountFactor = 0.0f;
    int32_t taxLevel = 0;
    float currentMaxMotivation = 0.0f;
    float durationOfWeatherChange = 0.0f;
    int32_t numberOfBuyableHeros = 0;
    bool workerAlarmMode = false;
    int32_t alarmRechargeTime = 0;  // milliseconds
    int32_t playerGameState = PlayerStateNotStarted;
    bool playerHasLeftGameFlag = false;
    int32_t playerGameStateChangeGameTurn = 0;
    bool playerIsHumanFlag = false;
    int32_t playerColorR = 255;
    int32_t playerColorG = 255;
    int32_t playerColorB = 255;
    CTributeList tributes;
    CQuestList quests;
    CGameStatistics statistics;
    SDiplomacyData diplomacyData;
    // Initialised last in construction; their researched signal reaches TechnologyResearched.
    CTechnologyStates technologyStates;
    // The five managers, owned; null until their classes join (serf manager:
    // always made for a player), and callers skip null ones.
    QN::IObject* serfManager = nullptr;
    QN::IObject* attractionHandler = nullptr;
    QN::IObject* buildingUpgradeManager = nullptr;
    QN::IObject* dorvainUpgradeManager = nullptr;
    QN::IObject* tradeManager = nullptr;

private:
    // The scalars as the status is made and ended with; the managers' slots null.
    void Reset();
    void ReleaseManagers();
    void ForwardResearched(const CNetEventEventTechnologyPlayerIDAndEntityID& event) {
        TechnologyResearched.Raise(event);
    }
    // Workers (category "Worker") of the player, in the engine's order.
    std::vector<uint32_t> GetWorkers() const;
};

}  // namespace GGL
