/*
 * Gives scripts the players' feedback records and map exploration. The feedback functions find a
 * player's handler, read a turn number with its details and push the turn as game time in
 * milliseconds. The exploration functions read one cell, or change sharing and the update that the
 * players object holds. All of them start from the current game logic, which may be absent, and
 * the table at the end binds them to their names in "Logic".
 */
#include "logic/engine/C2DBitArray.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/LogicFPMode.h"
#include "logic/engine/LogicScriptLists.h"
#include "logic/engine/PlayerExploration.h"
#include "logic/engine/PlayerFeedback.h"
#include "logic/engine/Players.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

// The functions of "Logic" over the players: feedback times and exploration.
// Absent players answer zeros and are left alone.
namespace EGL {

namespace {

// Folds "no world" and "no players" into one null, so callers have a single pointer to test.
CGLEPlayers* Players() {
    CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    return world ? world->GetPlayers() : nullptr;
}

const CPlayerFeedbackHandler* FeedbackArg(EScr::CLuaState* L, int index) {
    const CGLEPlayers* players = Players();
    return players ? players->GetFeedbackHandler(EScr::LuaGetInt(L, index)) : nullptr;
}

// Multiplies the turn number by the length of a turn: turn 50 at a length of 100 gives 5000. The
// current world is used without a test, so call this only once a feedback handler has been found
// through that world, as the callers here do.
double GameTimeMs(uint32_t turn) {
    return static_cast<double>(turn) * CGLEGameLogic::GetCurrent()->GetGameTime().turnLength;
}

// Pushes the values in the order written, which is the order the script receives them, and returns
// their number as the Lua result count.
int PushNumbers(EScr::CLuaState* L, std::initializer_list<double> values) {
    for (double value : values)
        EScr::LuaPushDouble(L, value);
    return static_cast<int>(values.size());
}

// States outside 0..6 and messages outside 0..3 answer the defaults.
int FeedbackGetLastGrievanceGameTimeMS(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const CPlayerFeedbackHandler* feedback = FeedbackArg(L, 1);
    uint32_t turn = 0;
    uint32_t entityType = 0;
    // Both out values are used only when GetFeedback succeeds.
    if (feedback && feedback->GetFeedback(static_cast<uint32_t>(EScr::LuaGetInt(L, 2)),
                                          static_cast<uint32_t>(EScr::LuaGetInt(L, 3)), turn, entityType))
        return PushNumbers(L, {GameTimeMs(turn), static_cast<double>(entityType)});
    return PushNumbers(L, {0.0, 0.0});
}

int FeedbackGetEntityTypeArrivalGameTimeMS(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const CPlayerFeedbackHandler* feedback = FeedbackArg(L, 1);
    const uint32_t turn = feedback ? feedback->GetArrivalTurn(static_cast<uint32_t>(EScr::LuaGetInt(L, 2))) : 0;
    // Turn 0 stands for no arrival and answers 0 without calling GameTimeMs, which needs a world.
    return PushNumbers(L, {turn != 0 ? GameTimeMs(turn) : 0.0});
}

int FeedbackGetLastMessageGameTimeMS(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const CPlayerFeedbackHandler* feedback = FeedbackArg(L, 1);
    uint32_t turn = 0;
    uint32_t entityId = 0;
    // The id goes out as a signed number, matching the signed integers in which scripts pass ids
    // back: 0x80000001 becomes -2147483647.
    if (feedback && feedback->GetGenericMessage(static_cast<uint32_t>(EScr::LuaGetInt(L, 2)), turn, entityId))
        return PushNumbers(L, {GameTimeMs(turn), static_cast<double>(static_cast<int32_t>(entityId))});
    return PushNumbers(L, {0.0, 0.0});
}

int FeedbackGetLastRunningOutOfResourceMessageGameTimeMS(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const CPlayerFeedbackHandler* feedback = FeedbackArg(L, 1);
    uint32_t turn = 0;
    C2DVector position;
    // Success and failure both push three values, so a script can always unpack time, x and y.
    if (feedback && feedback->GetResourceRunningOut(static_cast<uint32_t>(EScr::LuaGetInt(L, 2)), turn, position))
        return PushNumbers(L, {GameTimeMs(turn), position.x, position.y});
    return PushNumbers(L, {0.0, 0.0, 0.0});
}

int IsMapPositionExplored(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const CGLEPlayers* players = Players();
    const CPlayerExplorationHandler* exploration =
        players ? players->GetExplorationHandler(EScr::LuaGetInt(L, 1)) : nullptr;
    const CGLELandscape* landscape = CGLEGameLogic::GetCurrent() ? CGLEGameLogic::GetCurrent()->GetLandscape()
                                                                 : nullptr;
    bool explored = false;
    if (exploration && landscape) {
        const CIntPosition cell = landscape->ToCellNearest({EScr::LuaGetFloat(L, 2), EScr::LuaGetFloat(L, 3)});
        // The signs are tested before the casts, because -1 would turn into 4294967295 as an
        // unsigned index.
        explored = cell.x >= 0 && cell.y >= 0 &&
                   exploration->GetSeen().Get(static_cast<uint32_t>(cell.x), static_cast<uint32_t>(cell.y)) != 0;
    }
    return PushNumbers(L, {explored ? 1.0 : 0.0});
}

int SetShareExplorationWithPlayerFlag(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    if (CGLEPlayers* players = Players())
        players->SetShareExploration(EScr::LuaGetInt(L, 1), EScr::LuaGetInt(L, 2), EScr::LuaGetInt(L, 3) != 0);
    return 0;
}

int ActivateUpdateOfExplorationForAllPlayers(EScr::CLuaState* /*L*/) {
    CLogicFPMode fpMode;
    // The range starts at 1, so player 0 is left out.
    if (CGLEPlayers* players = Players())
        players->GetExplorationUpdate().SetPlayerRange(1, CGLEPlayers::MaxPlayer);
    return 0;
}

int ForceFullExplorationUpdate(EScr::CLuaState* /*L*/) {
    CLogicFPMode fpMode;
    // Only resets the state; nothing is redrawn during this call.
    if (CGLEPlayers* players = Players())
        players->GetExplorationUpdate().state = 0;
    return 0;
}

// Functions that only read are on the query list; the three that change something are on the
// command list.
EScr::CLuaFunctionEntry s_records[] = {
    {LogicQueryList(), "Logic", "FeedbackGetLastGrievanceGameTimeMS", &FeedbackGetLastGrievanceGameTimeMS,
     "Game time (ms) and entity type of a player's grievance (player, reason, state)."},
    {LogicQueryList(), "Logic", "FeedbackGetEntityTypeArrivalGameTimeMS", &FeedbackGetEntityTypeArrivalGameTimeMS,
     "Game time (ms) of the first arrival of an entity type (player, type)."},
    {LogicQueryList(), "Logic", "FeedbackGetLastMessageGameTimeMS", &FeedbackGetLastMessageGameTimeMS,
     "Game time (ms) and entity of a player's last message of a kind (player, message 0-3)."},
    {LogicQueryList(), "Logic", "FeedbackGetLastRunningOutOfResourceMessageGameTimeMS",
     &FeedbackGetLastRunningOutOfResourceMessageGameTimeMS,
     "Game time (ms), x and y of the last message that a good runs out (player, good)."},
    {LogicQueryList(), "Logic", "IsMapPositionExplored", &IsMapPositionExplored,
     "1 when the player has explored the place (player, x, y)."},
    {LogicCommandList(), "Logic", "SetShareExplorationWithPlayerFlag", &SetShareExplorationWithPlayerFlag,
     "Whether a player sees what another player sees (player, other player, flag)."},
    {LogicCommandList(), "Logic", "ActivateUpdateOfExplorationForAllPlayers",
     &ActivateUpdateOfExplorationForAllPlayers, "Updates the exploration of players 1 to 8."},
    {LogicCommandList(), "Logic", "ForceFullExplorationUpdate", &ForceFullExplorationUpdate,
     "Redraws every player's exploration in the next turn."},
};

}  // namespace

}  // namespace EGL
