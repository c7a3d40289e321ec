/*
 * Prices a trade of one good for another and carries it out at once. GetSellAmount and
 * DoInstantTransaction share GetTradeCost, so the quoted and the charged price follow the same
 * rounding.
 */
#include "logic/scripting/TradeCost.h"

#include "logic/game/PlayerStatus.h"
#include "logic/game/TradeManager.h"

#include <cmath>
#include <limits>

namespace GGL {

STradeCost GetTradeCost(const CTradeManager& trade, int32_t sellGood, int32_t buyGood, float buyAmount) {
    STradeCost result;
    // Both goods need an entry; otherwise priced stays unset, and callers must test it before
    // using cost.
    if (!trade.FindEntry(sellGood) || !trade.FindEntry(buyGood))
        return result;
    result.priced = true;
    const float rate = trade.GetExchangeRate(buyGood, sellGood);
    // Rounds up to the next multiple of 10: 85 units at a rate of 1.5 make 127.5, then 12.75, 13
    // and finally 130.
    result.cost = std::ceil(buyAmount * rate * 0.1f) * 10.0f;
    return result;
}

int32_t GetSellAmount(const CPlayerStatus* player, int32_t sellGood, int32_t buyGood, float buyAmount) {
    const CTradeManager* trade = player ? player->GetTradeManager() : nullptr;
    if (!trade)
        return 0;
    const STradeCost price = GetTradeCost(*trade, sellGood, buyGood, buyAmount);
    if (!price.priced || std::isnan(price.cost))
        return 0;
    // Converting an out-of-range float to int is undefined, so the limits are handled first:
    // 3000000000 answers 2147483647.
    if (price.cost >= 2147483647.0f)
        return std::numeric_limits<int32_t>::max();
    if (price.cost <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(price.cost);
}

bool DoInstantTransaction(CPlayerStatus* player, int32_t sellGood, int32_t buyGood, float buyAmount) {
    CTradeManager* trade = player ? player->GetTradeManager() : nullptr;
    // Written as a negation so that NaN is refused along with negative amounts.
    if (!trade || !(buyAmount >= 0.0f))
        return false;
    const STradeCost price = GetTradeCost(*trade, sellGood, buyGood, buyAmount);
    if (!price.priced || !std::isfinite(price.cost) || !trade->CanBeSold(sellGood) || !trade->CanBeBought(buyGood))
        return false;
    if (player->resources.GetAmount(sellGood, true) < price.cost)
        return false;
    // All refusals lie above this point, so a rejected trade leaves the stock unchanged.
    player->resources.Add(buyGood, buyAmount);
    player->resources.Subtract(sellGood, price.cost, 0.0f);
    STrade done;
    done.player = player->GetPlayerID();
    done.sellGood = sellGood;
    done.sellAmount = price.cost;
    done.buyGood = buyGood;
    done.buyAmount = buyAmount;
    trade->ApplyTransaction(done);
    return true;
}

}  // namespace GGL
