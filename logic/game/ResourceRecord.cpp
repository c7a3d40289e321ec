/*
 * Holds amounts of goods where a refined good can draw on the raw good numbered one above it.
 * Stock is spent and gained through Subtract: Add passes it a negated amount, and AddAll, Pay and
 * ReadFromScript loop over these two. Subtract and Scale call Normalize to settle negative refined
 * amounts, while HasEnough and GetMissing compare costs with GetAmount, raw forms included.
 */
#include "logic/game/ResourceRecord.h"

#include "core/FieldTable.h"
#include "core/TypeHandler.h"
#include "logic/game/Goods.h"
#include "script/LuaValues.h"

namespace GGL {

void CResourceRecord::Clear() {
    // Index 0 is reset too, though no good has that number.
    for (float& amount : m_amounts)
        amount = 0.0f;
}

void CResourceRecord::Normalize() {
    // Only the refined goods (odd ids 1-13) have a raw form.
    for (int32_t good = GoodGold; good <= GoodWood; good += 2) {
        const int32_t raw = good + 1;
        // Nothing moves unless the refined good is in debt and there is raw stock to pay with.
        // With Gold at -5 and GoldRaw at 3, moved is cut from 5 to 3, which leaves Gold at -2 and
        // GoldRaw at 0.
        if (m_amounts[good] >= 0.0f || m_amounts[raw] <= 0.0f)
            continue;
        float moved = -m_amounts[good];
        if (moved > m_amounts[raw])
            moved = m_amounts[raw];
        m_amounts[good] = moved + m_amounts[good];
        m_amounts[raw] = m_amounts[raw] - moved;
    }
}

float CResourceRecord::GetAmount(int32_t good, bool includeRaw) const {
    if (!IsGood(good))
        return 0.0f;
    const int32_t raw = GetRawResourceType(good);
    // Raw is 0 for a good without a raw form; index 0 must not be added in as if it were one.
    if (includeRaw && raw != 0)
        return m_amounts[good] + m_amounts[raw];
    return m_amounts[good];
}

// The refined good is spent first and only its shortfall is taken from the
// raw form, which leaves the refined good at exactly 0. The minimum applies to
// the refined good alone, then to refined and raw together; raw goods and
// goods without a raw form never borrow.
bool CResourceRecord::Subtract(int32_t good, float amount, float minimum) {
    if (!IsGood(good))
        return false;
    // Debts are settled before anything is measured, even when the amount is 0.
    Normalize();
    if (amount == 0.0f)
        return true;
    const float rest = m_amounts[good] - amount;
    if (!(rest < minimum)) {
        m_amounts[good] = rest;
        Normalize();
        return true;
    }
    // A negative amount that still ends below the minimum stops here, since only spending may
    // borrow from the raw form.
    if (!(amount > 0.0f))
        return false;
    const int32_t raw = GetRawResourceType(good);
    if (raw == 0)
        return false;
    if ((m_amounts[raw] + m_amounts[good]) - amount < minimum)
        return false;
    // With Gold 10, GoldRaw 50, amount 30 and minimum 5, rest is -20 but 60 - 30 passes, so
    // GoldRaw drops by 20 to 30 and Gold becomes 0. The raw amount is changed first because it
    // needs the old refined amount.
    m_amounts[raw] = m_amounts[raw] - (amount - m_amounts[good]);
    m_amounts[good] = 0.0f;
    Normalize();
    return true;
}

void CResourceRecord::Add(int32_t good, float amount) {
    Subtract(good, -amount, 0.0f);
}

bool CResourceRecord::AddAll(const CResourceRecord& other) {
    for (int32_t good = FirstGood; good <= LastGood; ++good)
        Add(good, other.m_amounts[good]);
    return true;
}

bool CResourceRecord::HasEnough(const CResourceRecord& costs) const {
    for (int32_t good = FirstGood; good <= LastGood; ++good) {
        const float cost = costs.m_amounts[good];
        // A cost of 0 is skipped, so a good in debt does not block a price that does not ask for
        // it.
        if (cost != 0.0f && GetAmount(good, true) < cost)
            return false;
    }
    return true;
}

bool CResourceRecord::Pay(const CResourceRecord& costs) {
    if (!HasEnough(costs))
        return false;
    for (int32_t good = FirstGood; good <= LastGood; ++good)
        Subtract(good, costs.m_amounts[good], 0.0f);
    return true;
}

void CResourceRecord::Scale(float factor) {
    for (int32_t good = FirstGood; good <= LastGood; ++good)
        m_amounts[good] = m_amounts[good] * factor;
    Normalize();
}

void CResourceRecord::GetMissing(const CResourceRecord& costs,
                                 std::vector<std::pair<int32_t, float>>& missing) const {
    // Uses the same test as HasEnough, so nothing is appended exactly when that answers true. A
    // cost of 50 against 10 refined and 15 raw gives 25 missing.
    for (int32_t good = FirstGood; good <= LastGood; ++good) {
        const float cost = costs.m_amounts[good];
        const float amount = GetAmount(good, true);
        if (cost != 0.0f && amount < cost)
            missing.emplace_back(good, cost - amount);
    }
}

// A pair whose good is outside 1-17 changes nothing but is stepped over, so later pairs still
// count.
bool CResourceRecord::ReadFromScript(EScr::CLuaState* L, int first) {
    // Bounded by the arguments on the stack.
    for (int index = first; EScr::LuaIsNumber(L, index) && EScr::LuaIsNumber(L, index + 1); index += 2)
        Add(EScr::LuaGetInt(L, index), EScr::LuaGetFloat(L, index + 1));
    return true;
}

const QN::CFieldInfo* CResourceRecord::GetFieldTable() {
    using QN::CFieldInfo;
    // Each row finds its float at 4 bytes times the id from the start of the array (Silver, id 3,
    // is 12 bytes in), so a row's number and name must stay together.
    static const CFieldInfo table[] = {
#define QN_GOOD_ROW(id, name) \
    CFieldInfo::Member(name, QN_FIELD_OFFSET(CResourceRecord, m_amounts) + 4 * (id), 4, &QN::FloatFieldHandler)
        QN_GOOD_ROW(1, "Gold"),           QN_GOOD_ROW(2, "GoldRaw"),    QN_GOOD_ROW(3, "Silver"),
        QN_GOOD_ROW(4, "SilverRaw"),      QN_GOOD_ROW(5, "Stone"),      QN_GOOD_ROW(6, "StoneRaw"),
        QN_GOOD_ROW(7, "Iron"),           QN_GOOD_ROW(8, "IronRaw"),    QN_GOOD_ROW(9, "Sulfur"),
        QN_GOOD_ROW(10, "SulfurRaw"),     QN_GOOD_ROW(11, "Clay"),      QN_GOOD_ROW(12, "ClayRaw"),
        QN_GOOD_ROW(13, "Wood"),          QN_GOOD_ROW(14, "WoodRaw"),   QN_GOOD_ROW(15, "WeatherEnergy"),
        QN_GOOD_ROW(16, "Knowledge"),     QN_GOOD_ROW(17, "Faith"),
#undef QN_GOOD_ROW
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL
