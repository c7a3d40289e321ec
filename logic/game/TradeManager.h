#pragma once

#include "core/Object.h"

#include <cstdint>
#include <vector>

namespace QN {
struct CFieldInfo;
}

namespace GGL {

// One completed trade: the player gives `sellAmount` of `sellGood` and gets
// `buyAmount` of `buyGood`.
struct STrade {
    int32_t player = 0;
    int32_t sellGood = 0;
    float sellAmount = 0.0f;
    int32_t buyGood = 0;
    float buyAmount = 0.0f;
};

// A player's market prices: one entry per trade resource of the rules, in
// their order. Prices compound by the inflation on buying and by the
// deflation on selling, one step per whole unit, then are bounded by the
// rules' "MinPrice" and "MaxPrice"; Gold keeps its price. A good without an
// entry reads 0 and ignores writes.
class CTradeManager : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0xEB6032D7;
    static constexpr int32_t GoodGold = 1;

    struct SPriceEntry {
        int32_t resourceType = 0;
        float currentPrice = 0.0f;
        float currentInflation = 0.0f;
        float currentDeflation = 0.0f;
        bool canBeSold = true;
        bool canBeBought = true;
    };

    // The empty manager that loading fills.
    CTradeManager() = default;
    // The manager of a new player, from the published rules.
    explicit CTradeManager(int32_t player);

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t) override { return nullptr; }
    // "PlayerID", then "TradeData" with the entries' fields in order.
    static const QN::CFieldInfo* GetFieldTable();

    int32_t GetPlayerID() const { return m_playerId; }
    const std::vector<SPriceEntry>& GetEntries() const { return m_entries; }
    // The first entry of the good; null when it has none.
    SPriceEntry* FindEntry(int32_t good);
    const SPriceEntry* FindEntry(int32_t good) const;

    float GetCurrentPrice(int32_t good) const;
    float GetCurrentInflation(int32_t good) const;
    float GetCurrentDeflation(int32_t good) const;
    // Stored without bounds.
    void SetCurrentPrice(int32_t good, float value);
    void SetCurrentInflation(int32_t good, float value);
    void SetCurrentDeflation(int32_t good, float value);
    bool CanBeSold(int32_t good) const;
    bool CanBeBought(int32_t good) const;
    void SetCanBeSold(int32_t good, bool value);
    void SetCanBeBought(int32_t good, bool value);

    // Price of the buy good over that of the sell good; 0 when the buy good's
    // price is not above 0.
    float GetExchangeRate(int32_t buyGood, int32_t sellGood) const;
    // The buy good's price rises by the buy amount, then the sell good's
    // falls by the sell amount.
    void ApplyTransaction(const STrade& trade);
    void UpdatePrice(int32_t good, float amount, bool rising);
    void UpdatePrice(SPriceEntry* entry, float amount, bool rising);

private:
    int32_t m_playerId = 0;
    std::vector<SPriceEntry> m_entries;
};

}  // namespace GGL
