/*
 * Connects scripts to a player's technology states and stock of goods, and to the costs in the
 * technology table and the logic properties. Player functions take the player number first and
 * resolve it through ArgPlayer, so an absent player reads as 0 and changes nothing. Costs leave in
 * two forms: written into a table the script supplies, or pushed as separate results.
 */
#include "logic/engine/Entity.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/Goods.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/LogicUtilities.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/Technology.h"
#include "logic/game/TechnologyTables.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/scripting/LogicFunctionLists.h"
#include "logic/scripting/LogicScriptArgs.h"
#include "script/LuaValues.h"

// The "Logic" functions of a player's technologies and goods, and the debug
// switches. Technology ids outside the tables read and write nothing.
namespace GGL {

namespace {

// Points into the player's status, so the result is for use within the current call and should not
// be kept.
CTechnologyStates* Technologies(EScr::CLuaState* L) {
    CPlayerStatus* player = ArgPlayer(L, 1);
    return player ? &player->technologyStates : nullptr;
}

}  // namespace

int LuaFunc_GetTechnologyState(EScr::CLuaState* L) {
    const CTechnologyStates* states = Technologies(L);
    // Asks for the GUI's view of the state, while IsTechnologyResearched compares the plain
    // GetState; the two calls are not interchangeable without checking both.
    return PushNumber(L, states ? states->GetStateForGUI(ArgID(L, 2)) : 0);
}

// 0-2 are stored, 3 researches at once with the notifications, others do nothing.
int LuaFunc_SetTechnologyState(EScr::CLuaState* L) {
    CTechnologyStates* states = Technologies(L);
    const uint32_t technology = ArgID(L, 2);
    const int32_t state = ArgInt(L, 3);
    if (!states)
        return 0;
    // The range test must precede the cast: -1 would otherwise turn into 4294967295 and be stored
    // as a state.
    if (state >= 0 && state <= 2)
        states->SetState(technology, static_cast<uint32_t>(state));
    else if (state == 3)
        states->SetResearched(technology);
    return 0;
}

int LuaFunc_IsTechnologyResearched(EScr::CLuaState* L) {
    const CTechnologyStates* states = Technologies(L);
    // The null test short-circuits, so an absent player gives 0 without a state lookup.
    return PushFlag(L, states && states->GetState(ArgID(L, 2)) == CTechnologyStates::StateResearched);
}

int LuaFunc_GetTechnologyProgress(EScr::CLuaState* L) {
    const CTechnologyStates* states = Technologies(L);
    return PushInt(L, states ? states->GetProgressPercent(ArgID(L, 2)) : 0);
}

int LuaFunc_FillTechnologyCostsTable(EScr::CLuaState* L) {
    const CGLGameLogic* logic = GetGameLogic();
    const CTechnologyTable* table = logic ? logic->GetTechnologies() : nullptr;
    const STechnology* technology = table ? table->Get(ArgID(L, 1)) : nullptr;
    // The answer goes into the table given as argument 2, not onto the stack. An unknown
    // technology still writes zeros to entries 1-17, so costs left from an earlier call with the
    // same table don't survive.
    FillCostTable(L, 2, technology ? &technology->resourceCosts : nullptr);
    return 0;
}

int LuaFunc_GetPlayersGlobalResource(EScr::CLuaState* L) {
    const CPlayerStatus* player = ArgPlayer(L, 1);
    return PushNumber(L, player ? static_cast<double>(player->resources.GetAmount(ArgInt(L, 2), false)) : 0.0);
}

int LuaFunc_AddToPlayersGlobalResource(EScr::CLuaState* L) {
    // The amount is read as a float, so fractions such as 2.5 reach the stock untruncated.
    if (CPlayerStatus* player = ArgPlayer(L, 1))
        player->resources.Add(ArgInt(L, 2), ArgFloat(L, 3));
    return 0;
}

// Changes the stock and also reports: 1 when Subtract succeeds, 0 when it refuses or the player is
// absent. Scripts should check the result before granting what was paid for.
int LuaFunc_SubFromPlayersGlobalResource(EScr::CLuaState* L) {
    CPlayerStatus* player = ArgPlayer(L, 1);
    return PushFlag(L, player && player->resources.Subtract(ArgInt(L, 2), ArgFloat(L, 3), 0.0f));
}

int LuaFunc_GetRawResourceType(EScr::CLuaState* L) {
    const int32_t good = ArgInt(L, 1);
    // IsGood screens the number first, so the lookup runs only for valid goods and others answer
    // 0.
    return PushInt(L, IsGood(good) ? GetRawResourceType(good) : 0);
}

int LuaFunc_GetBlessingCosts(EScr::CLuaState* L) {
    const CLogicProperties* rules = GetLogicProperties();
    // Pushes 17 results even without properties, so a script can unpack a fixed number of values.
    return PushCosts(L, rules ? &rules->blessingCost : nullptr);
}

int LuaFunc_ToggleDebugMode(EScr::CLuaState* /*L*/) {
    ToggleDebugMode();
    return 0;
}

int LuaFunc_DebugDumpDorvainsToAttract(EScr::CLuaState* /*L*/) {
    return 0;
}

namespace {

EScr::CLuaFunctionEntry s_technologyRecords[] = {
    QN_LOGIC_QUERY(GetTechnologyState),
    QN_LOGIC_COMMAND(SetTechnologyState),
    QN_LOGIC_QUERY(IsTechnologyResearched),
    QN_LOGIC_QUERY(GetTechnologyProgress),
    QN_LOGIC_QUERY(FillTechnologyCostsTable),
    QN_LOGIC_QUERY(GetPlayersGlobalResource),
    QN_LOGIC_COMMAND(AddToPlayersGlobalResource),
    QN_LOGIC_COMMAND(SubFromPlayersGlobalResource),
    QN_LOGIC_QUERY(GetRawResourceType),
    QN_LOGIC_QUERY(GetBlessingCosts),
    QN_LOGIC_QUERY(ToggleDebugMode),
    QN_LOGIC_QUERY(DebugDumpDorvainsToAttract),
};

}  // namespace

}  // namespace GGL
