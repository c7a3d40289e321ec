/*
 * Lets scripts read and change a player's CPlayerStatus, the attraction handler attached to it,
 * and the common CLogicProperties. Most calls resolve the player in argument 1, then use a field
 * or method of the status or go on to the handler; PushRule reads settings that belong to no
 * single player. Changes are made directly on the status or the handler, except for
 * SetDiplomacyState, which posts a command. The small templates at the top keep the null tests in
 * one place, so most getters are a single line.
 */
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerAttraction.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/ResourceRecord.h"
#include "logic/interfaces/C2DVector.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/scripting/LogicFunctionLists.h"
#include "logic/scripting/LogicScriptArgs.h"

#include <vector>

// The functions of "Logic" about players: game state, names and colour,
// taxes and payday, motivation, attraction, diplomacy, tributes and quests.
// An absent player answers 0 (0.0, or the count 0) and is not changed.
namespace GGL {

namespace {

// The status holds the handler under a more general type, so the cast is needed to reach the
// attraction methods. An absent player, a missing handler and a handler of another type all give
// null, and callers need only one test.
CPlayerAttractionHandler* AttractionOf(const CPlayerStatus* status) {
    return status ? dynamic_cast<CPlayerAttractionHandler*>(status->attractionHandler) : nullptr;
}

CPlayerAttractionHandler* ArgAttraction(EScr::CLuaState* L, int index) {
    return AttractionOf(ArgPlayer(L, index));
}

// Shared by the four state setters, which differ only in the constant. The script gets no result,
// so it cannot see from the call whether the player was present.
int SetGameState(EScr::CLuaState* L, int32_t state) {
    if (CPlayerStatus* status = ArgPlayer(L, 1))
        status->SetGameState(state);
    return 0;
}

// A rule of the published rules; 0 without them.
template <class T>
int PushRule(EScr::CLuaState* L, T CLogicProperties::*rule) {
    // The template lets rules of different number types share one path, each widened to double. No
    // player is read, so a script may call these functions without arguments.
    const CLogicProperties* rules = GetLogicProperties();
    return PushNumber(L, rules ? static_cast<double>(rules->*rule) : 0.0);
}

// A count of the player's attraction handler; 0 without one.
template <class Count>
int PushAttractionCount(EScr::CLuaState* L, Count count) {
    // The count is a callable that runs only once a handler is there, so the lambdas below can
    // take a reference and skip the null test.
    const CPlayerAttractionHandler* handler = ArgAttraction(L, 1);
    return PushNumber(L, handler ? static_cast<double>(count(*handler)) : 0.0);
}

// PushIDList takes unsigned ids, so the values are copied and converted one by one. A negative
// value would wrap around: -1 would arrive as 4294967295.
int PushIntList(EScr::CLuaState* L, const std::vector<int32_t>& values) {
    std::vector<uint32_t> ids(values.begin(), values.end());
    return PushIDList(L, ids);
}

}  // namespace

// Game state, names and colour.

int LuaFunc_GetMaximumNumberOfPlayer(EScr::CLuaState* L) {
    // A fixed constant of the player manager, so it needs neither a player nor a running game.
    return PushInt(L, CPlayerManager::MaxPlayer);
}

int LuaFunc_PlayerGetGameState(EScr::CLuaState* L) {
    const CPlayerStatus* status = ArgPlayer(L, 1);
    return PushInt(L, status ? status->playerGameState : 0);
}

// The status is tested before the flag is read, so an absent player reads as not having left.
int LuaFunc_PlayerGetLeftGameFlag(EScr::CLuaState* L) {
    const CPlayerStatus* status = ArgPlayer(L, 1);
    return PushFlag(L, status && status->playerHasLeftGameFlag);
}

// The game turn is pushed as it is stored, without a conversion to seconds.
int LuaFunc_PlayerGetGameStateChangedTime(EScr::CLuaState* L) {
    const CPlayerStatus* status = ArgPlayer(L, 1);
    return PushInt(L, status ? status->playerGameStateChangeGameTurn : 0);
}

int LuaFunc_PlayerSetGameStateToPlaying(EScr::CLuaState* L) {
    return SetGameState(L, PlayerStatePlaying);
}

int LuaFunc_PlayerSetGameStateToWon(EScr::CLuaState* L) {
    return SetGameState(L, PlayerStateWon);
}

int LuaFunc_PlayerSetGameStateToLost(EScr::CLuaState* L) {
    return SetGameState(L, PlayerStateLost);
}

int LuaFunc_PlayerSetGameStateToLeft(EScr::CLuaState* L) {
    return SetGameState(L, PlayerStateLeft);
}

// Only exactly 1 makes the player human; 0, 2 or -1 all clear the flag. This is stricter than
// SetGlobalInvulnerability, where any nonzero number counts.
int LuaFunc_PlayerSetIsHumanFlag(EScr::CLuaState* L) {
    if (CPlayerStatus* status = ArgPlayer(L, 1))
        status->playerIsHumanFlag = ArgInt(L, 2) == 1;
    return 0;
}

// Red, green and blue come from arguments 2, 3 and 4 and are stored as passed, so their range is
// up to the script.
int LuaFunc_PlayerSetPlayerColor(EScr::CLuaState* L) {
    if (CPlayerStatus* status = ArgPlayer(L, 1)) {
        status->playerColorR = ArgInt(L, 2);
        status->playerColorG = ArgInt(L, 3);
        status->playerColorB = ArgInt(L, 4);
    }
    return 0;
}

// The two name setters keep only one of the two name fields filled. This one stores a string table
// key and clears the raw text, because a leftover raw name would leave two competing names.
int LuaFunc_SetPlayerName(EScr::CLuaState* L) {
    if (CPlayerStatus* status = ArgPlayer(L, 1)) {
        // The text may be null, and a string must not be assigned from a null pointer. An empty
        // text is stored instead, which leaves the player with neither name.
        const char* text = ArgString(L, 2);
        status->playerNameStringRaw.clear();
        status->playerNameStringTableKey = text ? text : "";
    }
    return 0;
}

// The reverse of SetPlayerName: the text is stored as it is to be shown, and the string table key
// is cleared.
int LuaFunc_SetPlayerRawName(EScr::CLuaState* L) {
    if (CPlayerStatus* status = ArgPlayer(L, 1)) {
        const char* text = ArgString(L, 2);
        status->playerNameStringTableKey.clear();
        status->playerNameStringRaw = text ? text : "";
    }
    return 0;
}

int LuaFunc_GetNumberOfBuyableHerosForPlayer(EScr::CLuaState* L) {
    const CPlayerStatus* status = ArgPlayer(L, 1);
    return PushInt(L, status ? status->numberOfBuyableHeros : 0);
}

// Replaces the number and does not add to it. To grant one more hero to a player who has 2, a
// script must pass 3.
int LuaFunc_SetNumberOfBuyableHerosForPlayer(EScr::CLuaState* L) {
    if (CPlayerStatus* status = ArgPlayer(L, 1))
        status->numberOfBuyableHeros = ArgInt(L, 2);
    return 0;
}

int LuaFunc_WriteStatisticsToLogFile(EScr::CLuaState*) {
    // The statistics writer writes nothing.
    return 0;
}

// Taxes, payday and motivation.

int LuaFunc_GetTaxLevel(EScr::CLuaState* L) {
    const CPlayerStatus* status = ArgPlayer(L, 1);
    return PushInt(L, status ? status->taxLevel : 0);
}

// Comes from the common rules, so the answer does not depend on a player.
// GetPlayerRegularTaxPerWorker asks the player's status instead.
int LuaFunc_GetTaxAmountOfWorker(EScr::CLuaState* L) {
    return PushRule(L, &CLogicProperties::taxAmount);
}

// The factor is stored unscaled and replaces the earlier one, so setting 1.5 twice leaves 1.5.
int LuaFunc_SetPlayerTaxAmountFactor(EScr::CLuaState* L) {
    if (CPlayerStatus* status = ArgPlayer(L, 1))
        status->taxAmountFactor = ArgFloat(L, 2);
    return 0;
}

int LuaFunc_GetPlayerTaxIncome(EScr::CLuaState* L) {
    const CPlayerStatus* status = ArgPlayer(L, 1);
    return PushInt(L, status ? status->GetTaxIncome() : 0);
}

int LuaFunc_GetPlayerRegularTaxPerWorker(EScr::CLuaState* L) {
    const CPlayerStatus* status = ArgPlayer(L, 1);
    return PushInt(L, status ? status->GetRegularTaxPerWorker() : 0);
}

// Payday figures come from the attraction handler and not from the status, so a player who is
// present but has no handler reads 0 as well.
int LuaFunc_GetPlayerPaydayCost(EScr::CLuaState* L) {
    return PushAttractionCount(L, [](const CPlayerAttractionHandler& h) { return h.GetPaydayCost(); });
}

int LuaFunc_GetPlayerPaydayLeaderCosts(EScr::CLuaState* L) {
    return PushAttractionCount(L, [](const CPlayerAttractionHandler& h) { return h.GetLeaderCosts(); });
}

int LuaFunc_GetPlayerPaydayFrequency(EScr::CLuaState* L) {
    return PushAttractionCount(L, [](const CPlayerAttractionHandler& h) { return h.GetPaydayFrequency(); });
}

int LuaFunc_GetPlayerPaydayTimeLeft(EScr::CLuaState* L) {
    return PushAttractionCount(L, [](const CPlayerAttractionHandler& h) { return h.GetPaydayTimeLeft(); });
}

int LuaFunc_GetPlayerPaysLeaderFlag(EScr::CLuaState* L) {
    const CPlayerAttractionHandler* handler = ArgAttraction(L, 1);
    return PushFlag(L, handler && handler->payLeaderFlag);
}

// The flag lives on the attraction handler. Without a handler the setting is dropped, and
// GetPlayerPaysLeaderFlag goes on answering 0.
int LuaFunc_SetPlayerPaysLeaderFlag(EScr::CLuaState* L) {
    if (CPlayerAttractionHandler* handler = ArgAttraction(L, 1))
        handler->payLeaderFlag = ArgFlag(L, 2);
    return 0;
}

int LuaFunc_GetAverageMotivation(EScr::CLuaState* L) {
    const CPlayerStatus* status = ArgPlayer(L, 1);
    return PushNumber(L, status ? status->GetAverageMotivation(0) : 0.0f);
}

int LuaFunc_AreVillageCentersLocked(EScr::CLuaState* L) {
    // The lambda turns the bool into 1 or 0 so that it passes through the helper for counts. A
    // player without a handler reads as not locked.
    return PushAttractionCount(L, [](const CPlayerAttractionHandler& h) { return h.AreVillageCentersLocked() ? 1 : 0; });
}

// This getter and the four threshold getters after it read the common rules, so they take no
// player. A 0 can also mean that no rules are present.
int LuaFunc_GetLogicPropertiesMotivationThresholdHappy(EScr::CLuaState* L) {
    return PushRule(L, &CLogicProperties::motivationThresholdHappy);
}

int LuaFunc_GetLogicPropertiesMotivationThresholdSad(EScr::CLuaState* L) {
    return PushRule(L, &CLogicProperties::motivationThresholdSad);
}

int LuaFunc_GetLogicPropertiesMotivationThresholdAngry(EScr::CLuaState* L) {
    return PushRule(L, &CLogicProperties::motivationThresholdAngry);
}

int LuaFunc_GetLogicPropertiesMotivationThresholdLeave(EScr::CLuaState* L) {
    return PushRule(L, &CLogicProperties::motivationThresholdLeave);
}

int LuaFunc_GetLogicPropertiesMotivationThresholdVCLock(EScr::CLuaState* L) {
    return PushRule(L, &CLogicProperties::averageMotivationVillageCenterLockThreshold);
}

// Attraction, sleep and eat places.

int LuaFunc_IsPlayerAttractionSlotAvailable(EScr::CLuaState* L) {
    // A 0 can mean that the player has no free attraction or that there is no handler to ask.
    // GetPlayerAttractionLimit helps to tell a full player from a missing one, as far as the limit
    // itself is above 0.
    return PushAttractionCount(L, [](const CPlayerAttractionHandler& h) { return h.HasFreeAttraction() ? 1 : 0; });
}

int LuaFunc_GetPlayerAttractionLimit(EScr::CLuaState* L) {
    return PushAttractionCount(L, [](const CPlayerAttractionHandler& h) { return h.GetAttractionCapacity(); });
}

int LuaFunc_GetPlayerAttractionUsage(EScr::CLuaState* L) {
    return PushAttractionCount(L, [](const CPlayerAttractionHandler& h) { return h.GetPopulation(); });
}

int LuaFunc_GetNumberOfAttractedDorvains(EScr::CLuaState* L) {
    return PushAttractionCount(L, [](const CPlayerAttractionHandler& h) { return h.GetNumberOfUnits(); });
}

int LuaFunc_GetNumberOfAttractedWorker(EScr::CLuaState* L) {
    return PushAttractionCount(L, [](const CPlayerAttractionHandler& h) { return h.GetNumberOfWorkers(); });
}

int LuaFunc_GetNumberOfAttractedSoldiers(EScr::CLuaState* L) {
    return PushAttractionCount(L, [](const CPlayerAttractionHandler& h) { return h.GetNumberOfSoldiers(); });
}

int LuaFunc_GetNumberOfLeader(EScr::CLuaState* L) {
    return PushAttractionCount(L, [](const CPlayerAttractionHandler& h) { return h.GetNumberOfLeaders(); });
}

int LuaFunc_GetNumberOfPlayersWorkerOfType(EScr::CLuaState* L) {
    // Read here and captured by value, because the lambda receives only the handler and has no
    // access to the script's arguments.
    const uint32_t type = ArgID(L, 2);
    return PushAttractionCount(L, [type](const CPlayerAttractionHandler& h) {
        // The handler reports the employed and the free workers through two references, and the
        // script gets their sum: 3 employed and 2 free read 5. Both start at 0, so one that is
        // left untouched adds nothing.
        int32_t employed = 0;
        int32_t free = 0;
        h.GetWorkersOfType(type, employed, free);
        return employed + free;
    });
}

int LuaFunc_GetPlayerSleepPlacesLimit(EScr::CLuaState* L) {
    return PushAttractionCount(L, [](const CPlayerAttractionHandler& h) { return h.GetSleepPlacesLimit(); });
}

int LuaFunc_GetPlayerSleepPlaceUsage(EScr::CLuaState* L) {
    return PushAttractionCount(L, [](const CPlayerAttractionHandler& h) { return h.GetSleepPlacesUsage(); });
}

int LuaFunc_GetPlayerEatPlacesLimit(EScr::CLuaState* L) {
    return PushAttractionCount(L, [](const CPlayerAttractionHandler& h) { return h.GetEatPlacesLimit(); });
}

int LuaFunc_GetPlayerEatPlaceUsage(EScr::CLuaState* L) {
    return PushAttractionCount(L, [](const CPlayerAttractionHandler& h) { return h.GetEatPlacesUsage(); });
}

int LuaFunc_GetNumberOfWorkerWithoutSleepPlace(EScr::CLuaState* L) {
    // This function and the next differ only in the number handed to GetWorkersWithout, 22 here
    // and 21 there. Exchanging the two would exchange the answers.
    return PushAttractionCount(L, [](const CPlayerAttractionHandler& h) { return h.GetWorkersWithout(22); });
}

int LuaFunc_GetNumberOfWorkerWithoutEatPlace(EScr::CLuaState* L) {
    return PushAttractionCount(L, [](const CPlayerAttractionHandler& h) { return h.GetWorkersWithout(21); });
}

int LuaFunc_PlayerReAttachAllWorker(EScr::CLuaState* L) {
    if (CPlayerAttractionHandler* handler = ArgAttraction(L, 1))
        handler->ReAttachAllWorkers(true);
    return 0;
}

// Diplomacy, tributes and quests.

int LuaFunc_GetDiplomacyState(EScr::CLuaState* L) {
    // Asks the record of the player in argument 1 about the player in argument 2. Only the first
    // has to be present here; the second is passed on as a plain number.
    const CPlayerStatus* status = ArgPlayer(L, 1);
    return PushInt(L, status ? status->GetDiplomacy().GetState(ArgInt(L, 2)) : 0);
}

// Posts a command with both player ids and the new state instead of writing to a status. Neither
// id is looked up here. Whether GetDiplomacyState shows the change at once depends on how
// PostLogicCommand handles the command.
int LuaFunc_SetDiplomacyState(EScr::CLuaState* L) {
    EGL::CNetEvent2PlayerIDsAndInteger command(Commands::SetDiplomacy);
    command.playerId1 = ArgInt(L, 1);
    command.playerId2 = ArgInt(L, 2);
    command.value = ArgInt(L, 3);
    PostLogicCommand(command);
    return 0;
}

// Arguments 1 to 5 have fixed meanings and the costs are read starting at argument 6, so a new
// fixed argument would mean moving that start index as well.
int LuaFunc_AddTribute(EScr::CLuaState* L) {
    CResourceRecord costs;
    // Read before the player is known, so for an absent player the costs are parsed and then
    // dropped. The record is a local, and the status must copy whatever it keeps of it.
    costs.ReadFromScript(L, 6);
    if (CPlayerStatus* status = ArgPlayer(L, 1))
        status->AddTribute(ArgInt(L, 2), costs, ArgInt(L, 3), ArgInt(L, 4), ArgString(L, 5));
    return 0;
}

int LuaFunc_RemoveTribute(EScr::CLuaState* L) {
    if (CPlayerStatus* status = ArgPlayer(L, 1))
        status->RemoveTribute(ArgInt(L, 2));
    return 0;
}

// A null pointer stands for no costs. PushCosts is called in either case and decides what the
// script receives, so this function has no separate path for an absent player.
int LuaFunc_GetTributeCosts(EScr::CLuaState* L) {
    const CPlayerStatus* status = ArgPlayer(L, 1);
    return PushCosts(L, status ? status->GetTributeCosts(ArgInt(L, 2)) : nullptr);
}

// The status fills the list through a reference. For an absent player it stays empty but is still
// pushed, so the script gets a count of 0 and not a missing result.
int LuaFunc_GetAllTributes(EScr::CLuaState* L) {
    std::vector<int32_t> ids;
    if (const CPlayerStatus* status = ArgPlayer(L, 1))
        status->GetAllTributes(ids);
    return PushIntList(L, ids);
}

// The null pointer says that the quest has no position; AddQuestEx is the variant that passes one.
// The optional flag comes last in both, as argument 6 here and argument 8 there, because two
// coordinates stand before it.
int LuaFunc_AddQuest(EScr::CLuaState* L) {
    if (CPlayerStatus* status = ArgPlayer(L, 1))
        status->AddQuest(ArgInt(L, 2), ArgInt(L, 3), ArgString(L, 4), ArgString(L, 5), nullptr,
                         ArgOptionalFlag(L, 6));
    return 0;
}

int LuaFunc_AddQuestEx(EScr::CLuaState* L) {
    if (CPlayerStatus* status = ArgPlayer(L, 1)) {
        // The quest gets a pointer to this local, which is valid only during the call, so the
        // position has to be copied if it is to be kept.
        const EGL::C2DVector position{ArgFloat(L, 6), ArgFloat(L, 7)};
        status->AddQuest(ArgInt(L, 2), ArgInt(L, 3), ArgString(L, 4), ArgString(L, 5), &position,
                         ArgOptionalFlag(L, 8));
    }
    return 0;
}

int LuaFunc_SetQuestType(EScr::CLuaState* L) {
    if (CPlayerStatus* status = ArgPlayer(L, 1))
        status->SetQuestType(ArgInt(L, 2), ArgInt(L, 3), ArgOptionalFlag(L, 4));
    return 0;
}

// Passes the position by pointer as AddQuestEx does, but it is never null here, so this call can
// give a quest a place but cannot pass on "no position".
int LuaFunc_SetQuestPosition(EScr::CLuaState* L) {
    if (CPlayerStatus* status = ArgPlayer(L, 1)) {
        const EGL::C2DVector position{ArgFloat(L, 3), ArgFloat(L, 4)};
        status->SetQuestPosition(ArgInt(L, 2), &position, ArgOptionalFlag(L, 5));
    }
    return 0;
}

// The two flags are read in different ways: argument 4, the new done state, goes through ArgFlag,
// while argument 5 goes through ArgOptionalFlag like the last flag of the other quest calls.
int LuaFunc_SetSubQuestDoneFlag(EScr::CLuaState* L) {
    if (CPlayerStatus* status = ArgPlayer(L, 1))
        status->SetSubQuestDoneFlag(ArgInt(L, 2), ArgInt(L, 3), ArgFlag(L, 4), ArgOptionalFlag(L, 5));
    return 0;
}

int LuaFunc_RemoveQuest(EScr::CLuaState* L) {
    if (CPlayerStatus* status = ArgPlayer(L, 1))
        status->RemoveQuest(ArgInt(L, 2), ArgOptionalFlag(L, 3));
    return 0;
}

// Works like GetAllTributes: a player without quests and an absent player both give an empty list.
int LuaFunc_GetAllQuests(EScr::CLuaState* L) {
    std::vector<int32_t> ids;
    if (const CPlayerStatus* status = ArgPlayer(L, 1))
        status->GetAllQuests(ids);
    return PushIntList(L, ids);
}

namespace {

// GetPlayerNumberOfPaidWorker is a second script name for GetNumberOfAttractedWorker. Both give
// the same count, so a change to that function reaches scripts that use either name.
EScr::CLuaFunctionEntry s_playerRecords[] = {
    QN_LOGIC_QUERY(GetMaximumNumberOfPlayer),
    QN_LOGIC_QUERY(PlayerGetGameState),
    QN_LOGIC_QUERY(PlayerGetLeftGameFlag),
    QN_LOGIC_QUERY(PlayerGetGameStateChangedTime),
    QN_LOGIC_COMMAND(PlayerSetGameStateToPlaying),
    QN_LOGIC_COMMAND(PlayerSetGameStateToWon),
    QN_LOGIC_COMMAND(PlayerSetGameStateToLost),
    QN_LOGIC_COMMAND(PlayerSetGameStateToLeft),
    QN_LOGIC_COMMAND(PlayerSetIsHumanFlag),
    QN_LOGIC_COMMAND(PlayerSetPlayerColor),
    QN_LOGIC_COMMAND(SetPlayerName),
    QN_LOGIC_COMMAND(SetPlayerRawName),
    QN_LOGIC_QUERY(GetNumberOfBuyableHerosForPlayer),
    QN_LOGIC_COMMAND(SetNumberOfBuyableHerosForPlayer),
    QN_LOGIC_QUERY(WriteStatisticsToLogFile),
    QN_LOGIC_QUERY(GetTaxLevel),
    QN_LOGIC_QUERY(GetTaxAmountOfWorker),
    QN_LOGIC_COMMAND(SetPlayerTaxAmountFactor),
    QN_LOGIC_QUERY(GetPlayerTaxIncome),
    QN_LOGIC_QUERY(GetPlayerRegularTaxPerWorker),
    QN_LOGIC_QUERY(GetPlayerPaydayCost),
    QN_LOGIC_QUERY(GetPlayerPaydayLeaderCosts),
    QN_LOGIC_QUERY(GetPlayerPaydayFrequency),
    QN_LOGIC_QUERY(GetPlayerPaydayTimeLeft),
    QN_LOGIC_QUERY(GetPlayerPaysLeaderFlag),
    QN_LOGIC_QUERY(SetPlayerPaysLeaderFlag),
    QN_LOGIC_QUERY(GetAverageMotivation),
    QN_LOGIC_QUERY(AreVillageCentersLocked),
    QN_LOGIC_QUERY(GetLogicPropertiesMotivationThresholdHappy),
    QN_LOGIC_QUERY(GetLogicPropertiesMotivationThresholdSad),
    QN_LOGIC_QUERY(GetLogicPropertiesMotivationThresholdAngry),
    QN_LOGIC_QUERY(GetLogicPropertiesMotivationThresholdLeave),
    QN_LOGIC_QUERY(GetLogicPropertiesMotivationThresholdVCLock),
    QN_LOGIC_QUERY(IsPlayerAttractionSlotAvailable),
    QN_LOGIC_QUERY(GetPlayerAttractionLimit),
    QN_LOGIC_QUERY(GetPlayerAttractionUsage),
    QN_LOGIC_QUERY(GetNumberOfAttractedDorvains),
    QN_LOGIC_QUERY(GetNumberOfAttractedWorker),
    QN_LOGIC_QUERY_AS(GetPlayerNumberOfPaidWorker, GetNumberOfAttractedWorker),
    QN_LOGIC_QUERY(GetNumberOfAttractedSoldiers),
    QN_LOGIC_QUERY(GetNumberOfLeader),
    QN_LOGIC_QUERY(GetNumberOfPlayersWorkerOfType),
    QN_LOGIC_QUERY(GetPlayerSleepPlacesLimit),
    QN_LOGIC_QUERY(GetPlayerSleepPlaceUsage),
    QN_LOGIC_QUERY(GetPlayerEatPlacesLimit),
    QN_LOGIC_QUERY(GetPlayerEatPlaceUsage),
    QN_LOGIC_QUERY(GetNumberOfWorkerWithoutSleepPlace),
    QN_LOGIC_QUERY(GetNumberOfWorkerWithoutEatPlace),
    QN_LOGIC_COMMAND(PlayerReAttachAllWorker),
    QN_LOGIC_QUERY(GetDiplomacyState),
    QN_LOGIC_COMMAND(SetDiplomacyState),
    QN_LOGIC_COMMAND(AddTribute),
    QN_LOGIC_COMMAND(RemoveTribute),
    QN_LOGIC_QUERY(GetTributeCosts),
    QN_LOGIC_QUERY(GetAllTributes),
    QN_LOGIC_COMMAND(AddQuest),
    QN_LOGIC_COMMAND(AddQuestEx),
    QN_LOGIC_COMMAND(SetQuestType),
    QN_LOGIC_COMMAND(SetQuestPosition),
    QN_LOGIC_COMMAND(SetSubQuestDoneFlag),
    QN_LOGIC_COMMAND(RemoveQuest),
    QN_LOGIC_QUERY(GetAllQuests),
};

}  // namespace

}  // namespace GGL
