#pragma once

#include "core/FieldTable.h"
#include "logic/engine/Behavior.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/GameEvents.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace GGL {

class CServiceBuildingBehaviorProperties;

// A market's trade order: the player pays "SellAmount" of the sold good and,
// once "Progress" reaches the total work, gets "BuyAmount" of the bought good.
// Player 0: no transaction.
struct CTransaction {
    int32_t playerId = 0;
    int32_t sellResourceType = 0;
    int32_t buyResourceType = 0;
    float buyAmount = 0.0f;
    float sellAmount = 0.0f;
    float progress = 0.0f;

    // The order of a present player, priced by its trade manager as
    // ceil(buy amount x rate x 0.1) x 10; player 0 when it is not present.
    static CTransaction Make(int32_t player, int32_t sellGood, int32_t buyGood, float buyAmount);
    // Sell and buy amounts times the goods' "WorkAmount" of the rules; 0 without a player.
    float GetTotalWork() const;
    bool IsComplete() const { return GetTotalWork() <= progress; }
    static const QN::CFieldInfo* GetFieldTable();
};

// Told to the scripts when a market completed a trade (0x1C005).
class CEventGoodsTraded : public CEventTransaction, public EGL::IEventEntityID {
public:
    static constexpr uint32_t ClassId = 0x90CC5403;
    CEventGoodsTraded(uint32_t eventId, uint32_t market, uint32_t sell, float sold, uint32_t buy, float bought)
        : CEventTransaction(eventId, sell, buy, bought), marketId(market), sellAmount(sold) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;
    uint32_t GetEntityID() const override { return marketId; }

    uint32_t marketId = 0;
    float sellAmount = 0.0f;
};

// Trades goods for its building's player, one order at a time: an order
// (0x1700A) is paid at once, the workers' trade steps (0x17007) add the
// work amount of the props to its progress, and at the total the goods are
// delivered, prices move and scripts and the GUI are told. A cancel (0x1700B)
// refunds an order that is not complete yet; 0x17009 answers the progress.
class CMarketBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x90A53E97;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    void SetProps(const EGL::CGLEBehaviorProps* props) override;

    // The behaviour's table, then "Transaction".
    static const QN::CFieldInfo* GetFieldTable();

    const CTransaction& GetTransaction() const { return transaction; }
    // "Progress" over the total work; 1.0 without work.
    float GetProgress() const;

    CTransaction transaction;

private:
    void OnOrder(CEventTransaction* event);
    void OnCancel(QN::CEvent* event);
    void OnTradeStep(QN::CEvent* event);
    void OnGetProgress(QN::CEvent* event);
    void TellCompleted();

    const CServiceBuildingBehaviorProperties* m_props = nullptr;
};

}  // namespace GGL
