#pragma once

#include <cstdint>

namespace GGL {

class CPlayerStatus;
class CTradeManager;

// The price of an instant trade on a player's market: buying `buyAmount` of
// the buy good costs ceil(amount * rate * 0.1) * 10 of the sell good, the
// rate being the trade manager's exchange rate, all in single precision.
// A good without a price entry makes the trade impossible; a sell good priced
// 0 against a priced buy good makes the cost infinite.
struct STradeCost {
    bool priced = false;  // both goods have price entries
    float cost = 0.0f;
};

STradeCost GetTradeCost(const CTradeManager& trade, int32_t sellGood, int32_t buyGood, float buyAmount);

// The cost as a script number: truncated toward zero, the largest int32 for
// an infinite cost (nobody can pay it), 0 without a trade manager or entries.
int32_t GetSellAmount(const CPlayerStatus* player, int32_t sellGood, int32_t buyGood, float buyAmount);

// Buys at once when the player is present, both goods have entries, the buy
// amount is not negative, the cost is finite and covered (raw goods
// counting), the sell good may be sold and the buy good bought: adds the buy
// good, takes the cost (a shortfall from the raw good), moves the prices.
// False, with nothing changed, otherwise.
bool DoInstantTransaction(CPlayerStatus* player, int32_t sellGood, int32_t buyGood, float buyAmount);

}  // namespace GGL
