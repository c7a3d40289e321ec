/*
 * Turns script calls into reads and writes on a player's CTradeManager, or into events for a
 * market entity. The helpers in the first unnamed namespace hold the shared pattern: resolve the
 * player from argument 1, go on only with a trade manager, then apply a member function pointer to
 * the good in argument 2. DoTransaction and GetTransactionProgress instead take an entity id as
 * argument 1 and talk to that entity. Setters return 0 because they push no result for the script.
 */
#include "logic/engine/Entity.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/TradeManager.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/scripting/LogicArgs.h"
#include "logic/scripting/LogicFunctionLists.h"
#include "logic/scripting/LogicScriptArgs.h"
#include "logic/scripting/TradeCost.h"
#include "script/LuaValues.h"

// The "Logic" functions of a player's market: prices, what may be traded,
// instant trades and trades at a market building. A good without a price
// entry reads 0 and ignores writes.
namespace GGL {

namespace {

using namespace LogicArgs;

int32_t GoodArg(EScr::CLuaState* L) {
    return EScr::LuaGetInt(L, 2);
}

// A price figure of the player's good; 0.0 when the player is not present.
int PushPriceFigure(EScr::CLuaState* L, float (CTradeManager::*read)(int32_t) const) {
    // One null test is enough because ArgPlayer's result goes straight into Trade. A number is
    // pushed in either case, so the script reads 0 rather than nil.
    const CTradeManager* trade = Trade(ArgPlayer(L, 1));
    return PushNumber(L, trade ? static_cast<double>((trade->*read)(GoodArg(L))) : 0.0);
}

// The new value is argument 3, read as a float. Without a trade manager nothing is written and the
// script gets no sign of it.
void SetPriceFigure(EScr::CLuaState* L, void (CTradeManager::*write)(int32_t, float)) {
    if (CTradeManager* trade = Trade(ArgPlayer(L, 1)))
        (trade->*write)(GoodArg(L), EScr::LuaGetFloat(L, 3));
}

// Pushes 1 or 0 as a number, not as a boolean. Lua counts the number 0 as true, so a script has to
// compare the result with 1.
int PushTradeFlag(EScr::CLuaState* L, bool (CTradeManager::*read)(int32_t) const) {
    const CTradeManager* trade = Trade(ArgPlayer(L, 1));
    return PushNumber(L, trade && (trade->*read)(GoodArg(L)) ? 1 : 0);
}

// The value comes from the C++ caller and not from the script, so an Enable and its Disable share
// one setter and differ only in this constant.
void SetTradeFlag(EScr::CLuaState* L, void (CTradeManager::*write)(int32_t, bool), bool value) {
    if (CTradeManager* trade = Trade(ArgPlayer(L, 1)))
        (trade->*write)(GoodArg(L), value);
}

}  // namespace

int LuaFunc_GetCurrentPrice(EScr::CLuaState* L) {
    return PushPriceFigure(L, &CTradeManager::GetCurrentPrice);
}

int LuaFunc_GetCurrentInflation(EScr::CLuaState* L) {
    return PushPriceFigure(L, &CTradeManager::GetCurrentInflation);
}

int LuaFunc_GetCurrentDeflation(EScr::CLuaState* L) {
    return PushPriceFigure(L, &CTradeManager::GetCurrentDeflation);
}

int LuaFunc_SetCurrentPrice(EScr::CLuaState* L) {
    SetPriceFigure(L, &CTradeManager::SetCurrentPrice);
    return 0;
}

int LuaFunc_SetCurrentInflation(EScr::CLuaState* L) {
    SetPriceFigure(L, &CTradeManager::SetCurrentInflation);
    return 0;
}

int LuaFunc_SetCurrentDeflation(EScr::CLuaState* L) {
    SetPriceFigure(L, &CTradeManager::SetCurrentDeflation);
    return 0;
}

int LuaFunc_CanSellResource(EScr::CLuaState* L) {
    return PushTradeFlag(L, &CTradeManager::CanBeSold);
}

int LuaFunc_CanBuyResource(EScr::CLuaState* L) {
    return PushTradeFlag(L, &CTradeManager::CanBeBought);
}

int LuaFunc_EnableCanSellResource(EScr::CLuaState* L) {
    SetTradeFlag(L, &CTradeManager::SetCanBeSold, true);
    return 0;
}

int LuaFunc_DisableCanSellResource(EScr::CLuaState* L) {
    SetTradeFlag(L, &CTradeManager::SetCanBeSold, false);
    return 0;
}

int LuaFunc_EnableCanBuyResource(EScr::CLuaState* L) {
    SetTradeFlag(L, &CTradeManager::SetCanBeBought, true);
    return 0;
}

int LuaFunc_DisableCanBuyResource(EScr::CLuaState* L) {
    SetTradeFlag(L, &CTradeManager::SetCanBeBought, false);
    return 0;
}

// The player is passed on without a test here, so the answer for an absent one is up to
// GetSellAmount.
int LuaFunc_GetSellAmount(EScr::CLuaState* L) {
    return PushNumber(L, GetSellAmount(ArgPlayer(L, 1), EScr::LuaGetInt(L, 2), EScr::LuaGetInt(L, 3),
                                       EScr::LuaGetFloat(L, 4)));
}

// Reads the same positions and types as LuaFunc_GetSellAmount, but carries the trade out within
// the call and tells the script whether it was done.
int LuaFunc_DoInstantTransaction(EScr::CLuaState* L) {
    const bool done = DoInstantTransaction(ArgPlayer(L, 1), EScr::LuaGetInt(L, 2), EScr::LuaGetInt(L, 3),
                                           EScr::LuaGetFloat(L, 4));
    return PushNumber(L, done ? 1 : 0);
}

// Only starts a trade: the order leaves as a StartTrade event and the script learns no outcome. An
// id that does not resolve sends nothing.
int LuaFunc_DoTransaction(EScr::CLuaState* L) {
    if (EGL::CGLEEntity* market = ArgEntity(L, 1)) {
        CEventTransaction order(BuildingEvents::StartTrade, static_cast<uint32_t>(EScr::LuaGetInt(L, 2)),
                                static_cast<uint32_t>(EScr::LuaGetInt(L, 3)), EScr::LuaGetFloat(L, 4));
        market->DispatchEvent(order);
    }
    return 0;
}

// The market's answer is multiplied by 100, so 0.25 reads 25 in the script. An id that does not
// resolve reads 0, like a trade with no progress yet.
int LuaFunc_GetTransactionProgress(EScr::CLuaState* L) {
    EGL::CGLEEntity* market = ArgEntity(L, 1);
    return PushNumber(L, market ? static_cast<double>(AskFloat(market, BuildingEvents::TradeProgress) * 100.0f) : 0.0);
}

namespace {

// The command or query mark does not tell whether a function has a result: DoInstantTransaction is
// a command and still pushes 1 or 0.
EScr::CLuaFunctionEntry s_marketRecords[] = {
    QN_LOGIC_QUERY(GetCurrentPrice),
    QN_LOGIC_QUERY(GetCurrentInflation),
    QN_LOGIC_QUERY(GetCurrentDeflation),
    QN_LOGIC_COMMAND(SetCurrentPrice),
    QN_LOGIC_COMMAND(SetCurrentInflation),
    QN_LOGIC_COMMAND(SetCurrentDeflation),
    QN_LOGIC_QUERY(CanSellResource),
    QN_LOGIC_QUERY(CanBuyResource),
    QN_LOGIC_COMMAND(EnableCanSellResource),
    QN_LOGIC_COMMAND(DisableCanSellResource),
    QN_LOGIC_COMMAND(EnableCanBuyResource),
    QN_LOGIC_COMMAND(DisableCanBuyResource),
    QN_LOGIC_QUERY(GetSellAmount),
    QN_LOGIC_COMMAND(DoInstantTransaction),
    QN_LOGIC_COMMAND(DoTransaction),
    QN_LOGIC_QUERY(GetTransactionProgress),
};

}  // namespace

}  // namespace GGL
