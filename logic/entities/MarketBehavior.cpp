/*
 * Runs a building's trade from payment to delivery, with the single CTransaction member as the
 * shared state. An order is priced and paid before it replaces that member; trade steps then raise
 * its progress until it meets the total work. Completion is not a flag but a comparison of
 * progress with work, so an empty transaction counts as complete and both steps and refunds pass
 * it by. At delivery the goods come first, then the price change, then the messages to scripts and
 * GUI.
 */
#include "logic/entities/MarketBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Event.h"
#include "core/PlatformUtils.h"
#include "core/TypeHandler.h"
#include "logic/engine/Entity.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/ServiceBuildingBehaviorProps.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/TradeManager.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/GameEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"
#include "script/ScriptCallbacks.h"

#include <cmath>

namespace GGL {

namespace {

// Ties the market to the props class of service buildings, the same class SetProps casts to.
const QN::CPropsRegistration s_marketBehaviorProps(CMarketBehavior::ClassId,
                                                   CServiceBuildingBehaviorProperties::ClassId);

CPlayerStatus* PresentPlayer(int32_t player) {
    CGLGameLogic* game = GetGameLogic();
    // Null without a running game, for player 0, or when the player manager has nobody under the
    // number; callers test the result.
    return game && player != 0 ? game->GetPlayerManager().GetPlayer(player) : nullptr;
}

CTradeManager* TradeManagerOf(int32_t player) {
    const CPlayerStatus* status = PresentPlayer(player);
    return status ? status->GetTradeManager() : nullptr;
}

}  // namespace

CTransaction CTransaction::Make(int32_t player, int32_t sellGood, int32_t buyGood, float buyAmount) {
    CTransaction made;
    made.sellResourceType = sellGood;
    made.buyResourceType = buyGood;
    made.buyAmount = buyAmount;
    // Without a trade manager both the player and the sell amount stay 0, and OnOrder then refuses
    // the order because player 0 has no status.
    if (const CTradeManager* prices = TradeManagerOf(player)) {
        made.playerId = player;
        const float rate = prices->GetExchangeRate(buyGood, sellGood);
        // Rounds the price up to a full ten: 100 bought at a rate of 1.23 cost 123, a tenth of
        // that is 12.3, rounded up 13, so 130 is asked.
        made.sellAmount = std::ceil(buyAmount * rate * 0.1f) * 10.0f;
    }
    return made;
}

float CTransaction::GetTotalWork() const {
    if (playerId == 0)
        return 0.0f;
    const CLogicProperties* rules = GetLogicProperties();
    // Missing rules also give 0 work, which makes IsComplete true for a transaction with
    // non-negative progress.
    if (!rules)
        return 0.0f;
    // Both sides of the trade cost work: 130 sold and 100 bought at 0.1 work per unit make 13 + 10
    // = 23.
    return sellAmount * rules->GetWorkAmount(sellResourceType) + buyAmount * rules->GetWorkAmount(buyResourceType);
}

const QN::CFieldInfo* CTransaction::GetFieldTable() {
    using QN::CFieldInfo;
    using T = CTransaction;
    // The total work is not stored but computed again from the amounts and the rules, so changed
    // work amounts also change how far a stored trade has come.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("PlayerID", QN_FIELD_OFFSET(T, playerId), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("SellResourceType", QN_FIELD_OFFSET(T, sellResourceType), 4, &GetGoodIdFieldHandler()),
        CFieldInfo::Member("BuyResourceType", QN_FIELD_OFFSET(T, buyResourceType), 4, &GetGoodIdFieldHandler()),
        CFieldInfo::Member("BuyAmount", QN_FIELD_OFFSET(T, buyAmount), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("SellAmount", QN_FIELD_OFFSET(T, sellAmount), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("Progress", QN_FIELD_OFFSET(T, progress), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void* CEventGoodsTraded::CastToIdentifier(uint32_t interfaceId) {
    // The cast to the second base must happen before the pointer becomes void*, since that base
    // lies at another address than the event itself. Other identifiers get null.
    return interfaceId == EGL::IEventEntityID::InterfaceId ? static_cast<EGL::IEventEntityID*>(this) : nullptr;
}

const QN::CFieldInfo* CMarketBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Embedded("Transaction", QN_FIELD_OFFSET(CMarketBehavior, transaction), sizeof(CTransaction),
                             CTransaction::GetFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

void CMarketBehavior::AddHandlers(uint32_t id) {
    EGL::CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CMarketBehavior;
    entity->AddEventHandler(
        BuildingEvents::StartTrade,
        new EGL::TEventHandler<BuildingEvents::StartTrade, CEventTransaction, Self>(this, &Self::OnOrder));
    entity->AddEventHandler(
        BuildingEvents::CancelTrade,
        new EGL::TEventHandler<BuildingEvents::CancelTrade, QN::CEvent, Self>(this, &Self::OnCancel));
    entity->AddEventHandler(
        BuildingEvents::TradeStep,
        new EGL::TEventHandler<BuildingEvents::TradeStep, QN::CEvent, Self>(this, &Self::OnTradeStep));
    entity->AddEventHandler(
        BuildingEvents::TradeProgress,
        new EGL::TEventHandler<BuildingEvents::TradeProgress, QN::CEvent, Self>(this, &Self::OnGetProgress));
}

void CMarketBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CServiceBuildingBehaviorProperties*>(props);
}

float CMarketBehavior::GetProgress() const {
    const float total = transaction.GetTotalWork();
    // The test keeps an empty transaction from dividing by zero.
    return total > 0.0f ? transaction.progress / total : 1.0f;
}

void CMarketBehavior::OnOrder(CEventTransaction* event) {
    const EGL::CGLEEntity* market = GetEntity();
    if (!market)
        return;
    const CTransaction order = CTransaction::Make(market->GetPlayer(), static_cast<int32_t>(event->sellGood),
                                                  static_cast<int32_t>(event->buyGood), event->amount);
    // Looks up the player of the priced order, not of the market, so an order that could not be
    // priced fails here as well.
    CPlayerStatus* status = PresentPlayer(order.playerId);
    // An order the player cannot pay is refused, and the running one stays.
    if (!status || !(order.sellAmount >= 0.0f) ||
        !status->resources.Subtract(order.sellResourceType, order.sellAmount, 0.0f))
        return;
    // Reached only after Subtract has taken the goods. The new order starts with progress 0.
    transaction = order;
}

void CMarketBehavior::OnCancel(QN::CEvent*) {
    // A completed trade was delivered: clearing it gives nothing back.
    if (!transaction.IsComplete())
        if (CPlayerStatus* status = PresentPlayer(transaction.playerId))
            status->resources.Add(transaction.sellResourceType, transaction.sellAmount);
    // Back to player 0, so a second cancel finds a complete transaction and refunds nothing.
    transaction = CTransaction{};
}

void CMarketBehavior::OnTradeStep(QN::CEvent*) {
    // Keeps further steps from delivering a finished trade again, and ends steps on a market
    // without an order.
    if (transaction.IsComplete())
        return;
    CPlayerStatus* status = PresentPlayer(transaction.playerId);
    if (!status)
        return;
    const float total = transaction.GetTotalWork();
    const EGL::CGLEEntity* market = GetEntity();
    // The work per step is that of the market's present owner, while goods and payment belong to
    // the player stored in the transaction. The two can differ if the building's player changes
    // during a trade.
    const int32_t owner = market ? market->GetPlayer() : transaction.playerId;
    // Without props a step adds nothing, and a trade with work left stays open.
    transaction.progress += m_props ? m_props->GetWorkAmount(owner) : 0.0f;
    // With a total of 50 and 20 per step, progress goes 20, 40, 60; the third step passes this
    // test and delivers.
    if (total > transaction.progress)
        return;
    // Cut back to the total, so GetProgress answers exactly 1.0 and the transaction reads as
    // complete until it is cancelled or replaced.
    transaction.progress = total;
    status->resources.Add(transaction.buyResourceType, transaction.buyAmount);
    // The goods are delivered even without a trade manager; then just the prices stay as they are.
    if (CTradeManager* prices = status->GetTradeManager()) {
        STrade trade;
        trade.player = transaction.playerId;
        trade.sellGood = transaction.sellResourceType;
        trade.sellAmount = transaction.sellAmount;
        trade.buyGood = transaction.buyResourceType;
        trade.buyAmount = transaction.buyAmount;
        prices->ApplyTransaction(trade);
    }
    TellCompleted();
}

void CMarketBehavior::TellCompleted() {
    EScr::CLuaState* L = GetCallbackScriptState();
    // Without a script state nothing below is sent, neither the trigger event nor the GUI's
    // feedback event.
    if (!L)
        return;
    const uint32_t market = GetEntityID();
    if (EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent())
        if (QN::IPostEvent* triggers = world->GetTriggerSystem())
            triggers->PostEvent(CEventGoodsTraded(
                GameEvents::GoodsTraded, market, static_cast<uint32_t>(transaction.sellResourceType),
                transaction.sellAmount, static_cast<uint32_t>(transaction.buyResourceType), transaction.buyAmount));
    EScr::CallFunction2Numbers(L, "GameCallback_OnTransactionComplete", static_cast<int>(market), 0);
    // Set again after the script call, before the game goes on with its float arithmetic.
    QN::SetFloatingPointMode();
    EGL::CNetEventEntityID complete(FeedbackEvents::TransactionComplete);
    complete.entityId = market;
    EGL::CGlobalEventPoster::GetInstance().Post(complete);
}

void CMarketBehavior::OnGetProgress(QN::CEvent* event) {
    // The cast is unchecked: whoever sends TradeProgress must pass a CEventGetValueFloat.
    static_cast<EGL::CEventGetValueFloat*>(event)->SetValue(GetProgress());
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CMarketBehavior);
