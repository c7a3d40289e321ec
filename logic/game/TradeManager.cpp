/*
 * Keeps a player's market prices and moves them with each trade. The constructor copies the
 * starting price and both rates of each trade resource from the rules; after that the entries live
 * on their own, while the price bounds are read from the rules again at each update.
 * ApplyTransaction sends both sides of a trade through UpdatePrice, which compounds the price unit
 * by unit and then bounds it. Lookups go through FindEntry, so a good without an entry is harmless
 * everywhere.
 */
#include "logic/game/TradeManager.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/game/LogicProperties.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlueIDManagers.h"

#include <algorithm>

namespace GGL {

namespace {

// The published rules, or their defaults while no game logic publishes any.
const CLogicProperties& Rules() {
    // Asked for on each call, so rules published later take effect at the next price update; a
    // manager built earlier keeps the entries it copied.
    static const CLogicProperties defaults;
    const CLogicProperties* rules = GetLogicProperties();
    return rules ? *rules : defaults;
}

// The amount truncated toward zero; NaN and amounts below 1 make no step.
int64_t WholeUnits(float amount) {
    // Written as a negated comparison because NaN fails every comparison and so ends up here too.
    // An amount of 2.9 gives 2 steps, 0.9 gives none.
    if (!(amount >= 1.0f))
        return 0;
    // Converting a float beyond the range of int64_t is undefined, so huge amounts are capped
    // before the cast.
    if (amount >= 9.0e18f)
        return INT64_MAX;
    return static_cast<int64_t>(amount);
}

}  // namespace

CTradeManager::CTradeManager(int32_t player) : m_playerId(player) {
    for (const CLogicProperties::STradeResource& resource : Rules().tradeResources) {
        SPriceEntry entry;
        entry.resourceType = static_cast<int32_t>(resource.resourceType);
        entry.currentPrice = resource.basePrice;
        entry.currentInflation = resource.inflation;
        entry.currentDeflation = resource.deflation;
        m_entries.push_back(entry);
    }
}

CTradeManager::SPriceEntry* CTradeManager::FindEntry(int32_t good) {
    // A linear search, as the entries stand in the order of the rules and are not sorted; with
    // duplicates the first one wins.
    for (SPriceEntry& entry : m_entries)
        if (entry.resourceType == good)
            return &entry;
    return nullptr;
}

const CTradeManager::SPriceEntry* CTradeManager::FindEntry(int32_t good) const {
    return const_cast<CTradeManager*>(this)->FindEntry(good);
}

float CTradeManager::GetCurrentPrice(int32_t good) const {
    const SPriceEntry* entry = FindEntry(good);
    return entry ? entry->currentPrice : 0.0f;
}

float CTradeManager::GetCurrentInflation(int32_t good) const {
    const SPriceEntry* entry = FindEntry(good);
    return entry ? entry->currentInflation : 0.0f;
}

float CTradeManager::GetCurrentDeflation(int32_t good) const {
    const SPriceEntry* entry = FindEntry(good);
    return entry ? entry->currentDeflation : 0.0f;
}

void CTradeManager::SetCurrentPrice(int32_t good, float value) {
    if (SPriceEntry* entry = FindEntry(good))
        entry->currentPrice = value;
}

void CTradeManager::SetCurrentInflation(int32_t good, float value) {
    if (SPriceEntry* entry = FindEntry(good))
        entry->currentInflation = value;
}

void CTradeManager::SetCurrentDeflation(int32_t good, float value) {
    if (SPriceEntry* entry = FindEntry(good))
        entry->currentDeflation = value;
}

bool CTradeManager::CanBeSold(int32_t good) const {
    const SPriceEntry* entry = FindEntry(good);
    return entry && entry->canBeSold;
}

bool CTradeManager::CanBeBought(int32_t good) const {
    const SPriceEntry* entry = FindEntry(good);
    return entry && entry->canBeBought;
}

void CTradeManager::SetCanBeSold(int32_t good, bool value) {
    if (SPriceEntry* entry = FindEntry(good))
        entry->canBeSold = value;
}

void CTradeManager::SetCanBeBought(int32_t good, bool value) {
    if (SPriceEntry* entry = FindEntry(good))
        entry->canBeBought = value;
}

float CTradeManager::GetExchangeRate(int32_t buyGood, int32_t sellGood) const {
    const SPriceEntry* buy = FindEntry(buyGood);
    const SPriceEntry* sell = FindEntry(sellGood);
    // The negated test also turns a NaN buy price into 0. With a buy price of 3 and a sell price
    // of 2 the rate is 1.5: one unit bought costs one and a half units sold.
    if (!buy || !sell || !(buy->currentPrice > 0.0f))
        return 0.0f;
    return buy->currentPrice / sell->currentPrice;
}

void CTradeManager::ApplyTransaction(const STrade& trade) {
    // The order matters when both goods are the same: the fall then starts from the price already
    // raised and bounded.
    UpdatePrice(trade.buyGood, trade.buyAmount, true);
    UpdatePrice(trade.sellGood, trade.sellAmount, false);
}

void CTradeManager::UpdatePrice(int32_t good, float amount, bool rising) {
    UpdatePrice(FindEntry(good), amount, rising);
}

void CTradeManager::UpdatePrice(SPriceEntry* entry, float amount, bool rising) {
    if (!entry || entry->resourceType == GoodGold)
        return;
    const CLogicProperties& rules = Rules();
    const float minPrice = rules.GetMinPrice(entry->resourceType);
    const float maxPrice = rules.GetMaxPrice(entry->resourceType);
    // Signed share of the price added per unit. With an inflation of 0.1, a price of 10 and an
    // amount of 2.9, two steps give 11 and then 12.1; a deflation of 0.1 gives 9 and then 8.1.
    const float rate = rising ? entry->currentInflation : -entry->currentDeflation;
    // With rate >= -1 the price keeps its sign and moves one way: once past
    // the bound it moves towards, the bounded result is settled.
    const bool monotone = rate >= -1.0f;
    float price = entry->currentPrice;
    const int64_t steps = WholeUnits(amount);
    // The step count can be enormous, so the two exits below matter: they stop as soon as further
    // steps cannot change the bounded result.
    for (int64_t step = 0; step < steps; ++step) {
        const float delta = rate * price;
        const float next = price + delta;
        // Equal covers a zero rate, a zero price and a change too small for a float to hold; the
        // second test is true only for NaN.
        const bool fixed = next == price || next != next;
        const bool up = next > price;
        price = next;
        if (fixed)
            break;
        // Only the bound in the direction of travel counts. A price that starts above the maximum
        // and falls has to go on stepping, since it may still come down into the range.
        if (monotone && (up ? price >= maxPrice : price <= minPrice))
            break;
    }
    // Bounded once at the end, and also when no step was made, so a price set outside the range
    // returns to it. The argument order matters: a NaN price becomes the minimum, and the maximum
    // wins if the two bounds cross.
    entry->currentPrice = std::min(maxPrice, std::max(minPrice, price));
}

const QN::CFieldInfo* CTradeManager::GetFieldTable() {
    using QN::CFieldInfo;
    using E = SPriceEntry;
    static const CFieldInfo entry[] = {
        CFieldInfo::Member("ResourceType", QN_FIELD_OFFSET(E, resourceType), 4, &GetGoodIdFieldHandler()),
        CFieldInfo::Member("CurrentPrice", QN_FIELD_OFFSET(E, currentPrice), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("CurrentInflation", QN_FIELD_OFFSET(E, currentInflation), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("CurrentDeflation", QN_FIELD_OFFSET(E, currentDeflation), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("CanBeSold", QN_FIELD_OFFSET(E, canBeSold), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("CanBeBought", QN_FIELD_OFFSET(E, canBeBought), 1, &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::Member("PlayerID", QN_FIELD_OFFSET(CTradeManager, m_playerId), 4, &QN::IntFieldHandler),
        CFieldInfo::Embedded("TradeData", QN_FIELD_OFFSET(CTradeManager, m_entries), sizeof(SPriceEntry), entry,
                             QN::GetVectorListHandler<SPriceEntry>()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CTradeManager);
