/*
 * Holds one player's goods, taxes, motivation limit, game state and tributes, and owns five
 * manager objects that work beside them. Figures from the rules are looked up through Rules() at
 * the moment of use, so tax and motivation answers follow the rules published then. Tick advances
 * the parts turn by turn; state changes and tribute payments call into the script, and motivation
 * changes travel to the workers as events. Some managers hold pointers back into the status, so
 * after loading AfterLoad must run before the status is ticked or used.
 */
#include "logic/game/PlayerStatus.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/PlatformUtils.h"
#include "core/TypeHandler.h"
#include "logic/engine/CategoryTable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/game/DiplomacyEvents.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerAttraction.h"
#include "logic/game/SerfManager.h"
#include "logic/game/TradeManager.h"
#include "logic/game/UpgradeManager.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/TechnologyResearchedEvent.h"
#include "logic/interfaces/events/WorkerEventIds.h"
#include "script/ScriptCallbacks.h"

#include <cstdint>
#include <set>

namespace GGL {

namespace {

constexpr int32_t TurnMilliseconds = 100;

// The published rules, or their defaults while no game logic publishes any.
const CLogicProperties& Rules() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The published rules are asked for anew at each call: rules published later replace
    // the defaults from then on.
    static const CLogicProperties defaults;
    const CLogicProperties* rules = GetLogicProperties();
    return rules ? *rules : defaults;
}

// Truncated toward zero; amounts beyond the int32 range (a damaged save) are
// held at its ends and NaN reads 0, as a float-to-int conversion must not overflow.
int32_t Truncate(float value) {
    // NaN is the one value that differs from itself. It must be caught first, as both range tests
    // below are false for it and it would reach the cast.
    if (!(value == value))
        return 0;
    // 2147483520 is the largest float below 2^31, so the next float up would already overflow. It
    // reads as 2147483647; inside the range only the fraction goes: 7.9 gives 7 and -7.9 gives -7.
    if (value >= 2147483520.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Answers 0 without a current engine logic, so a state change made then is stamped with turn 0.
uint32_t CurrentTurn() {
    const EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world ? world->GetCurrentTurn() : 0;
}

// The number of workers (free and employed) of the attraction handler; none without one.
int32_t AttractedWorkers(const QN::IObject* attractionHandler) {
    const auto* handler = QN::CastByClassId<CPlayerAttractionHandler>(attractionHandler);
    return handler ? handler->GetNumberOfWorkers() : 0;
}

}  // namespace

// The signal is connected here as well, because the connection is not part of the saved fields: a
// loaded status forwards completed research just as a new one does.
CPlayerStatus::CPlayerStatus() {
    Reset();
    technologyStates.Researched.Connect(this, &CPlayerStatus::ForwardResearched);
}

// Reset comes before the assignments, since it clears the player id and the tax factor and nulls
// the manager slots; run later it would lose the managers made below.
CPlayerStatus::CPlayerStatus(int32_t player)
    : tributes(player), quests(player), statistics(player), diplomacyData(player) {
    Reset();
    technologyStates.Researched.Connect(this, &CPlayerStatus::ForwardResearched);
    taxAmountFactor = 1.0f;
    playerId = player;
    const CLogicProperties& rules = Rules();
    taxLevel = rules.initialTaxLevel;
    currentMaxMotivation = rules.motivationGameStartMaxMotivation;
    // Serf manager, attraction handler, building and unit upgrade managers,
    // trade manager: the others join as their classes do.
    serfManager = new CSerfManager(player);
    auto* attraction = new CPlayerAttractionHandler(player);
    attraction->SetOwner(this);
    attractionHandler = attraction;
    buildingUpgradeManager = new CBuildingUpgradeManager(player);
    dorvainUpgradeManager = new CDorvainUpgradeManager(player);
    // Both upgrade managers get a pointer to this status's own goods, not a copy, so they see each
    // change at once. The cast relies on the two slots having just been filled with upgrade
    // managers.
    for (QN::IObject* manager : {buildingUpgradeManager, dorvainUpgradeManager})
        static_cast<CUpgradeManager*>(manager)->SetOwnerResources(&resources);
    tradeManager = new CTradeManager(player);
    technologyStates.Initialize(player);
}

// The managers go first: Reset only nulls their slots, so the reverse order would leak them. It
// also means they are gone before the goods and lists that some of them point to are destroyed
// with the members.
CPlayerStatus::~CPlayerStatus() {
    ReleaseManagers();
    Reset();
}

void CPlayerStatus::ReleaseManagers() {
    for (QN::IObject** manager :
         {&attractionHandler, &serfManager, &buildingUpgradeManager, &dorvainUpgradeManager, &tradeManager}) {
        delete *manager;
        *manager = nullptr;
    }
}

// Touches neither the goods, tributes, quests and statistics nor the relations and technology
// states. The manager slots are overwritten without a delete, so on a status that has managers
// ReleaseManagers must come first.
void CPlayerStatus::Reset() {
    playerId = 0;
    playerNameStringTableKey.clear();
    playerNameStringRaw.clear();
    taxAmountFactor = 0.0f;
    taxLevel = 0;
    currentMaxMotivation = 0.0f;
    numberOfBuyableHeros = 0;
    workerAlarmMode = false;
    alarmRechargeTime = 0;
    playerGameState = PlayerStateNotStarted;
    durationOfWeatherChange = 0.0f;
    playerHasLeftGameFlag = false;
    playerGameStateChangeGameTurn = 0;
    playerIsHumanFlag = false;
    serfManager = attractionHandler = buildingUpgradeManager = dorvainUpgradeManager = tradeManager = nullptr;
    playerColorR = playerColorG = playerColorB = 255;
}

CSerfManager* CPlayerStatus::GetSerfManager() const {
    return QN::CastByClassId<CSerfManager>(serfManager);
}

CTradeManager* CPlayerStatus::GetTradeManager() const {
    return QN::CastByClassId<CTradeManager>(tradeManager);
}

// Checks the five slots in a fixed order, then gives the surviving managers their pointers back to
// this status. A false answer still leaves a usable object: rejected slots are null.
bool CPlayerStatus::AfterLoad() {
    bool whole = true;
    // The status itself counts as taken from the start, so a slot that points back to it is only
    // nulled and never deleted.
    std::set<QN::IObject*> taken{this};
    std::set<QN::IObject*> dropped;
    auto keep = [&](QN::IObject*& slot, uint32_t classId) {
        if (!slot)
            return;
        if (!taken.insert(slot).second) {
            slot = nullptr;  // given twice: the first holder keeps it
            whole = false;
            return;
        }
        // An object of the wrong class stays in the taken set. A trade manager found in the serf
        // slot and again in the trade slot is therefore dropped at the first and nulled as a
        // repeat at the second, so neither slot keeps a pointer to the deleted object.
        if (slot->GetClassIdentifier() != classId) {
            dropped.insert(slot);
            slot = nullptr;
            whole = false;
        }
    };
    keep(serfManager, CSerfManager::ClassId);
    keep(attractionHandler, CPlayerAttractionHandler::ClassId);
    keep(buildingUpgradeManager, CBuildingUpgradeManager::ClassId);
    keep(dorvainUpgradeManager, CDorvainUpgradeManager::ClassId);
    keep(tradeManager, CTradeManager::ClassId);
    // Being a set, this holds each rejected object once, so each is deleted once, after the five
    // slots have been cleared of it.
    for (QN::IObject* object : dropped)
        delete object;
    // The owner is not among this status's saved fields and must be set again, as in the
    // constructor.
    if (auto* attraction = QN::CastByClassId<CPlayerAttractionHandler>(attractionHandler))
        attraction->SetOwner(this);
    // The class ids were checked above, so a non-null slot here does hold an upgrade manager and
    // the static_casts are valid.
    for (QN::IObject* manager : {buildingUpgradeManager, dorvainUpgradeManager})
        if (manager) {
            static_cast<CUpgradeManager*>(manager)->AfterLoad();
            static_cast<CUpgradeManager*>(manager)->SetOwnerResources(&resources);
        }
    return whole;
}

void CPlayerStatus::Tick() {
    if (auto* attraction = QN::CastByClassId<CPlayerAttractionHandler>(attractionHandler))
        attraction->Tick();
    technologyStates.Tick();
    tributes.Tick();
    quests.Tick();
    statistics.Tick();
    // A time that is no multiple of 100 dips below zero for one turn before it settles: 250, 150,
    // 50, -50, 0. Readers should test for greater than zero, not for zero.
    if (alarmRechargeTime > 0)
        alarmRechargeTime -= TurnMilliseconds;
    else
        alarmRechargeTime = 0;
}

// requested   current   effect                                      answer
// 1           0         playing, change turn                         true
// 2, 3        1         won/lost, change turn, script callback       true
// 4           1         left flag, state 4, change turn              true
// 4           2, 3      left flag                                    true
// 4           0, 4      left flag                                    false
// otherwise             nothing                                      false
bool CPlayerStatus::SetGameState(int32_t state) {
    switch (state) {
    case PlayerStatePlaying:
        if (playerGameState != PlayerStateNotStarted)
            return false;
        playerGameState = state;
        playerGameStateChangeGameTurn = static_cast<int32_t>(CurrentTurn());
        return true;
    case PlayerStateWon:
    case PlayerStateLost:
        if (playerGameState != PlayerStatePlaying)
            return false;
        // State and turn are written before the callback, so a script that reads them sees the new
        // state, and a nested request to win or lose is refused.
        playerGameState = state;
        playerGameStateChangeGameTurn = static_cast<int32_t>(CurrentTurn());
        if (EScr::CLuaState* L = GetCallbackScriptState()) {
            EScr::CallFunction2Numbers(L, "GameCallback_PlayerStateChanged", playerId, state);
            // The floating-point mode is set again after a script call, before the logic goes on
            // calculating.
            QN::SetFloatingPointMode();
        }
        return true;
    case PlayerStateLeft:
        // The flag is set before the state is looked at, so it sticks even when the answer is
        // false. A finished game keeps won or lost as its state, and the turn of that result stays
        // too.
        playerHasLeftGameFlag = true;
        if (playerGameState == PlayerStatePlaying) {
            playerGameState = state;
            playerGameStateChangeGameTurn = static_cast<int32_t>(CurrentTurn());
            return true;
        }
        return playerGameState == PlayerStateWon || playerGameState == PlayerStateLost;
    default:
        return false;
    }
}

int32_t CPlayerStatus::GetTaxAmountPerWorker() const {
    // The cut is made per worker, before GetTaxIncome multiplies. With a tax amount of 5 and a
    // factor of 1.5, each worker pays 7, and ten workers bring 70, not 75.
    return Truncate(static_cast<float>(Rules().taxAmount) * taxAmountFactor);
}

int32_t CPlayerStatus::GetTaxIncome() const {
    return GetTaxAmountPerWorker() * AttractedWorkers(attractionHandler);
}

int32_t CPlayerStatus::GetRegularTaxPerWorker() const {
    return Rules().GetRegularTax(taxLevel);
}

int32_t CPlayerStatus::GetRegularTaxIncome() const {
    return GetRegularTaxPerWorker() * AttractedWorkers(attractionHandler);
}

float CPlayerStatus::GetTaxMotivationChange() const {
    return Rules().GetMotivationChange(taxLevel);
}

float CPlayerStatus::GetMaxMotivation() const {
    // The cap is applied on reading, not on storing, so the stored maximum may lie above it and
    // shows again if rules with a higher cap are published.
    const float cap = Rules().motivationAbsoluteMaxMotivation;
    return cap < currentMaxMotivation ? cap : currentMaxMotivation;
}

void CPlayerStatus::SetCurrentMaxMotivation(float value) {
    if (value >= Rules().averageMotivationVillageCenterLockThreshold)
        currentMaxMotivation = value;
}

// Starts from the capped maximum: with a cap of 3.0, a stored 3.5 and a delta of -0.5, the new
// maximum is 2.5, not 3.0. If the result falls below the lock threshold the maximum stays as it
// was, yet the workers are still sent their event. A delta of 0 sends none.
void CPlayerStatus::ChangeMotivation(float delta) {
    SetCurrentMaxMotivation(GetMaxMotivation() + delta);
    if (delta > 0.0f)
        ChangeWorkersMotivation(delta, 0);
    else if (delta < 0.0f)
        ChangeWorkersMotivation(0.0f, 0);
}

std::vector<uint32_t> CPlayerStatus::GetWorkers() const {
    std::vector<uint32_t> workers;
    // Category id 0 is taken as no category, and the list is then empty without a walk over the
    // entities.
    const uint32_t category = CategoryWorker.GetID();
    if (category == 0)
        return workers;
    EGL::CPlayerEntityIterator it(playerId, EGL::GetCategoryEntityTypes(category));
    while (it.Next())
        workers.push_back(it.Current()->GetID());
    return workers;
}

void CPlayerStatus::ChangeWorkersMotivation(float value, int32_t flag) {
    // The one event object is dispatched to each worker in turn. Each id is looked up again just
    // before its dispatch, so a worker removed by an earlier handler is skipped.
    CEventChangeMotivation change(value, flag);
    // Ids first: a worker's handler may change the player's entity lists.
    for (uint32_t id : GetWorkers())
        if (EGL::CGLEEntity* worker = EGL::GetEntityByID(id))
            worker->DispatchEvent(change);
}

float CPlayerStatus::GetAverageMotivation(uint32_t excludedEntity) const {
    float sum = 0.0f;
    int32_t count = 0;
    for (uint32_t id : GetWorkers()) {
        EGL::CGLEEntity* worker = EGL::GetEntityByID(id);
        if (!worker || id == excludedEntity || worker->IsSuspended())
            continue;
        // A fresh query for each worker keeps one worker's answer from being read as the next
        // one's.
        EGL::CEventGetValueFloat query(WorkerEvents::Motivation);
        worker->DispatchEvent(query);
        sum += query.GetValue();
        ++count;
    }
    // The count test also avoids a division by zero. Workers at 0.8 and 0.4 with a third suspended
    // give 0.6, as the suspended one is in neither sum nor count.
    return count > 0 ? sum / static_cast<float>(count) : GetMaxMotivation();
}

// Repeating the current mode changes nothing, so switching off twice does not restart the recharge
// time. That time is not consulted here when the mode is switched on.
void CPlayerStatus::SetWorkerAlarmMode(bool on) {
    if (workerAlarmMode == on)
        return;
    workerAlarmMode = on;
    if (!on)
        alarmRechargeTime = Rules().alarmRechargeTime;
}

bool CPlayerStatus::HasResources(const CResourceRecord& costs, bool withFeedback) const {
    if (resources.HasEnough(costs))
        return true;
    if (withFeedback) {
        std::vector<std::pair<int32_t, float>> missing;
        resources.GetMissing(costs, missing);
        // Guards front(), which must not be called on an empty vector; with nothing listed as
        // missing, no event is posted.
        if (!missing.empty()) {
            EGL::CNetEventPlayerIDGoodTypeAndInteger feedback(FeedbackEvents::NotEnoughResources);
            feedback.playerId = playerId;
            feedback.goodType = static_cast<uint32_t>(missing.front().first);
            // The shortfall is sent as a whole number, cut toward zero: 12.7 missing is reported
            // as 12.
            feedback.value = Truncate(missing.front().second);
            EGL::CGlobalEventPoster::GetInstance().Post(feedback);
        }
    }
    return false;
}

bool CPlayerStatus::UseBuyableHero() {
    if (numberOfBuyableHeros <= 0)
        return false;
    --numberOfBuyableHeros;
    return true;
}

// The pointer leads into the tribute itself, so it must not be kept past a change of the tribute
// list.
const CResourceRecord* CPlayerStatus::GetTributeCosts(int32_t id) const {
    const STribute* tribute = tributes.Find(id);
    return tribute ? &tribute->costs : nullptr;
}

// The goods are checked twice: before the script, so that it is asked only about an affordable
// tribute and the player gets feedback otherwise, and again by Pay with the goods left afterwards.
// Without a script state nothing can be agreed, so nothing is paid.
bool CPlayerStatus::PayTribute(int32_t id) {
    EScr::CLuaState* L = GetCallbackScriptState();
    if (!L)
        return false;
    const STribute* tribute = tributes.Find(id);
    if (!tribute || !HasResources(tribute->costs, true))
        return false;
    // Copies: the script may change the list while it runs.
    const CResourceRecord costs = tribute->costs;
    const int32_t offeringPlayer = tribute->offeringPlayerId;
    const int32_t answer = EScr::CallFunction2NumbersReturningInt(L, "GameCallback_FulfillTribute", playerId, id);
    QN::SetFloatingPointMode();
    // A script that spent the goods meanwhile gets nothing paid either.
    if (answer == 0 || !resources.Pay(costs))
        return false;
    // From here on the goods are paid, so the answer is true even with no trigger system to tell.
    if (EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent())
        if (QN::IPostEvent* triggers = world->GetTriggerSystem())
            triggers->PostEvent(CEventTributePaid(playerId, offeringPlayer, id));
    // An answer such as 2 pays but leaves the tribute in the list, where it can be paid again. The
    // removal goes by id, because the pointer found earlier may be stale after the script ran.
    if (answer == 1)
        tributes.Remove(id);
    return true;
}

const QN::CFieldInfo* CPlayerStatus::GetFieldTable() {
    using QN::CFieldInfo;
    using S = CPlayerStatus;
    // The names are the keys in the save, and the sizes must match the members: 4 for numbers, 1
    // for flags. A new member is saved only once it has an entry here, before End, which closes
    // the table.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("PlayerID", QN_FIELD_OFFSET(S, playerId), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("PlayerNameStringTableKey", QN_FIELD_OFFSET(S, playerNameStringTableKey),
                           sizeof(std::string), &QN::StdStringFieldHandler),
        CFieldInfo::Member("PlayerNameStringRaw", QN_FIELD_OFFSET(S, playerNameStringRaw), sizeof(std::string),
                           &QN::StdStringFieldHandler),
        CFieldInfo::Embedded("Resources", QN_FIELD_OFFSET(S, resources), sizeof(CResourceRecord),
                             CResourceRecord::GetFieldTable()),
        CFieldInfo::Member("TaxAmountFactor", QN_FIELD_OFFSET(S, taxAmountFactor), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("TaxLevel", QN_FIELD_OFFSET(S, taxLevel), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("CurrentMaxMotivation", QN_FIELD_OFFSET(S, currentMaxMotivation), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("DurationOfWeatherChange", QN_FIELD_OFFSET(S, durationOfWeatherChange), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("NumberOfBuyableHeros", QN_FIELD_OFFSET(S, numberOfBuyableHeros), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Member("WorkerAlarmMode", QN_FIELD_OFFSET(S, workerAlarmMode), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("AlarmRechargeTime", QN_FIELD_OFFSET(S, alarmRechargeTime), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("PlayerGameState", QN_FIELD_OFFSET(S, playerGameState), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("PlayerHasLeftGameFlag", QN_FIELD_OFFSET(S, playerHasLeftGameFlag), 1,
                           &QN::BoolFieldHandler),
        CFieldInfo::Member("PlayerGameStateChangeGameTurn", QN_FIELD_OFFSET(S, playerGameStateChangeGameTurn), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Member("PlayerIsHumanFlag", QN_FIELD_OFFSET(S, playerIsHumanFlag), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("PlayerColorR", QN_FIELD_OFFSET(S, playerColorR), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("PlayerColorG", QN_FIELD_OFFSET(S, playerColorG), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("PlayerColorB", QN_FIELD_OFFSET(S, playerColorB), 4, &QN::IntFieldHandler),
        CFieldInfo::Embedded("Tributes", QN_FIELD_OFFSET(S, tributes), sizeof(CTributeList),
                             CTributeList::GetFieldTable()),
        CFieldInfo::Embedded("Quests", QN_FIELD_OFFSET(S, quests), sizeof(CQuestList), CQuestList::GetFieldTable()),
        CFieldInfo::Embedded("Statistics", QN_FIELD_OFFSET(S, statistics), sizeof(CGameStatistics),
                             CGameStatistics::GetFieldTable()),
        CFieldInfo::Embedded("DiplomacyData", QN_FIELD_OFFSET(S, diplomacyData), sizeof(SDiplomacyData),
                             SDiplomacyData::GetFieldTable()),
        CFieldInfo::Embedded("TechnologyStates", QN_FIELD_OFFSET(S, technologyStates), sizeof(CTechnologyStates),
                             CTechnologyStates::GetFieldTable()),
        CFieldInfo::Pointer("SerfManager", QN_FIELD_OFFSET(S, serfManager)),
        CFieldInfo::Pointer("AttractionHandler", QN_FIELD_OFFSET(S, attractionHandler)),
        CFieldInfo::Pointer("BuildingUpgradeManager", QN_FIELD_OFFSET(S, buildingUpgradeManager)),
        CFieldInfo::Pointer("DorvainUpgradeManager", QN_FIELD_OFFSET(S, dorvainUpgradeManager)),
        CFieldInfo::Pointer("TradeManager", QN_FIELD_OFFSET(S, tradeManager)),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL

// Registers the class under its id, so that a status can be made by id when a save is loaded.
QN_REGISTER_CLASS(GGL::CPlayerStatus);
