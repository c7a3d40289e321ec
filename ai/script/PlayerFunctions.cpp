// The "Player_*" functions of the script table "AI": switching a computer
// player on and off, its free goods and its troop counts.

#include "ai/Player.h"
#include "ai/script/ScriptTable.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

#include <array>
#include <cmath>

namespace GAI {

namespace {

// Also fixes where an argument after the goods sits: they fill positions 2 to 7, so the next one
// is 2 + 6 = 8.
constexpr int GoodCount = 6;
// The refresher slot of each good in argument order: gold, clay, iron,
// sulfur, stone, wood (silver, slot 2, is no script's).
constexpr std::array<int, GoodCount> GoodSlots{0, 5, 3, 1, 4, 6};

// The six goods that follow the player argument.
std::array<int32_t, GoodCount> ReadGoods(EScr::CLuaState* L) {
    std::array<int32_t, GoodCount> goods{};
    // Position 1 holds the player, so good i is argument 2 + i. A good the script leaves out reads
    // 0 and is set to 0; it does not keep its old value.
    for (int i = 0; i < GoodCount; ++i)
        goods[i] = ScriptArgs::Int(L, 2 + i);
    return goods;
}

}  // namespace

int LuaFunc_Player_EnableAi(EScr::CLuaState* L) {
    if (CPlayer* player = ScriptArgs::Player(L, 1, "Player_EnableAi"))
        player->SetAiEnabled(true);
    return 0;
}

int LuaFunc_Player_DisableAi(EScr::CLuaState* L) {
    if (CPlayer* player = ScriptArgs::Player(L, 1, "Player_DisableAi"))
        player->SetAiEnabled(false);
    return 0;
}

int LuaFunc_Player_SetResources(EScr::CLuaState* L) {
    CPlayer* player = ScriptArgs::Player(L, 1, "Player_SetResources");
    const std::array<int32_t, GoodCount> goods = ReadGoods(L);
    if (!player)
        return 0;
    for (int i = 0; i < GoodCount; ++i) {
        // GoodSlots turns the argument order into the slot that both calls use: iron is the third
        // good (i = 2, argument 4) and goes to slot 3. Target and stock get the same amount.
        player->GetResources().SetTarget(GoodSlots[i], goods[i]);
        CPlayerComponentResources::SetAmount(player->GetPlayerId(), GoodSlots[i], goods[i]);
    }
    return 0;
}

// Sets the targets only; unlike Player_SetResources it does not touch the current stock.
int LuaFunc_Player_SetResourceLimits(EScr::CLuaState* L) {
    CPlayer* player = ScriptArgs::Player(L, 1, "Player_SetResourceLimits");
    const std::array<int32_t, GoodCount> goods = ReadGoods(L);
    if (!player)
        return 0;
    for (int i = 0; i < GoodCount; ++i)
        player->GetResources().SetTarget(GoodSlots[i], goods[i]);
    return 0;
}

int LuaFunc_Player_SetResourceRefreshRates(EScr::CLuaState* L) {
    CPlayer* player = ScriptArgs::Player(L, 1, "Player_SetResourceRefreshRates");
    const std::array<int32_t, GoodCount> amounts = ReadGoods(L);
    const float period = ScriptArgs::Float(L, 2 + GoodCount);
    if (!player)
        return 0;
    // A saved game holds only finite periods.
    if (!std::isfinite(period)) {
        ScriptArgs::Error("Player_SetResourceRefreshRates", "the period is not a number");
        return 0;
    }
    // Reached only with a player and a finite period, so a rejected call changes neither the
    // amounts nor the period.
    for (int i = 0; i < GoodCount; ++i)
        player->GetResources().SetRefreshAmount(GoodSlots[i], amounts[i]);
    player->GetResources().SetPeriod(period);
    return 0;
}

int LuaFunc_Player_GetBalance(EScr::CLuaState* L) {
    CPlayer* player = ScriptArgs::Player(L, 1, "Player_GetBalance");
    // The second player is looked up only once the first is found, so a call with two bad ids logs
    // one error, not two.
    CPlayer* other = player ? ScriptArgs::Player(L, 2, "Player_GetBalance") : nullptr;
    // One number is pushed in either case, to match the result count of 1; 0.0 also stands for a
    // failed lookup.
    EScr::LuaPushDouble(L, other ? player->GetBalance(*other) : 0.0);
    return 1;
}

int LuaFunc_Player_GetNumberOfLeaders(EScr::CLuaState* L) {
    CPlayer* player = ScriptArgs::Player(L, 1, "Player_GetNumberOfLeaders");
    // An id without a computer player counts as 0, so the script still gets a number after the
    // logged error.
    const size_t count = player ? player->GetEntityLists().Get(CPlayerComponentEntityLists::Leaders).size() : 0;
    EScr::LuaPushInt(L, static_cast<int32_t>(count));
    return 1;
}

int LuaFunc_Player_GetNumberOfSerfs(EScr::CLuaState* L) {
    CPlayer* player = ScriptArgs::Player(L, 1, "Player_GetNumberOfSerfs");
    const size_t count = player ? player->GetEntityLists().Get(CPlayerComponentEntityLists::Serfs).size() : 0;
    EScr::LuaPushInt(L, static_cast<int32_t>(count));
    return 1;
}

namespace {

// Nothing uses this array by name: constructing its entries links them into the list that
// RegisterScriptFunctions hands on. A function without an entry here cannot be called from
// scripts.
EScr::CLuaFunctionEntry s_playerFunctions[] = {
    QN_AI_FUNCTION(Player_EnableAi),
    QN_AI_FUNCTION(Player_DisableAi),
    QN_AI_FUNCTION(Player_SetResources),
    QN_AI_FUNCTION(Player_SetResourceLimits),
    QN_AI_FUNCTION(Player_SetResourceRefreshRates),
    QN_AI_FUNCTION(Player_GetBalance),
    QN_AI_FUNCTION(Player_GetNumberOfLeaders),
    QN_AI_FUNCTION(Player_GetNumberOfSerfs),
};

}  // namespace

}  // namespace GAI
