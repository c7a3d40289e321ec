/*
 * Times a trade query as a Lua script sees it, including the script's loop and the passing of
 * arguments and results. The setup creates a game logic tied to one script state, adds trade
 * records to the rules and gives player 1 a new trade manager. The timed loop then calls a Lua
 * function that sums the answers. The logic is released before the script state it was given is
 * closed.
 */
#include "bench/logic/game/BenchRules.h"
#include "logic/engine/GameLogic.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/TradeManager.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"

#include <benchmark/benchmark.h>

namespace {

// "Logic.GetSellAmount" called from a script 10^5 times per iteration, with
// six traded goods (limit: 1 µs per call).
void BM_ScriptGetSellAmount(benchmark::State& state) {
    QNBench::CMountedRules rules;
    EScr::CLuaState* L = EScr::CreateLuaState(nullptr, true);
    GGL::SGameLogicInitData init;
    init.callbackScriptState = L;
    init.secondScriptState = L;
    GGL::CGLGameLogic* logic = GGL::CGLGameLogic::Create(init);
    logic->GetEngine().NewMap(64, 64);
    for (int32_t good : {1, 5, 7, 9, 11, 13}) {
        GGL::CLogicProperties::STradeResource record;
        record.resourceType = static_cast<uint32_t>(good);
        // The goods get different prices: good 5 costs 1.0 and good 13 costs 1.8.
        record.basePrice = 0.5f + 0.1f * static_cast<float>(good);
        GGL::GetLogicProperties()->tradeResources.push_back(record);
    }
    GGL::CPlayerStatus& player = *logic->GetPlayerManager().GetPlayer(1);
    // The player holds its manager by raw pointer, so the old one is deleted by hand. The new one
    // is built only after the six records are in place.
    delete player.tradeManager;
    player.tradeManager = new GGL::CTradeManager(1);
    // The last argument runs from 1 to n, so the calls do not all ask the same question, and the
    // sum gives the function a result to return.
    lua_dostring(L, "function SellAmounts(n) local total = 0\n"
                     "  for i = 1, n do total = total + Logic.GetSellAmount(1, 13, 5, i) end\n"
                     "  return total end");
    constexpr int Calls = 100000;
    for (auto _ : state) {
        lua_getglobal(L, "SellAmounts");
        lua_pushnumber(L, Calls);
        lua_pcall(L, 1, 1, 0);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        // Takes the sum off again, so the stack does not grow from iteration to iteration.
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations() * Calls);
    logic->Release();
    EScr::CloseLuaState(L);
}
BENCHMARK(BM_ScriptGetSellAmount)->Unit(benchmark::kMillisecond);

}  // namespace
