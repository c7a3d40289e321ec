#pragma once

#include "script/ScriptTypes.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace QN {
struct CFieldInfo;
}

namespace GGL {

// One float32 amount per good (ids 1-17; index 0 is never read): a player's
// stock, a price, a cost or a refund. Operations taking a good outside 1-17
// do nothing and answer 0 or false. A refined good's shortfall is taken from
// its raw form. Amounts are never rounded, and the order of the arithmetic is
// part of the result.
class CResourceRecord {
public:
    static constexpr int Size = 18;

    void Clear();
    // Covers negative refined amounts from their raw forms as far as these reach.
    void Normalize();
    // With includeRaw, a refined good's raw amount is added.
    float GetAmount(int32_t good, bool includeRaw) const;
    // Takes the amount away, keeping at least `minimum` (see the .cpp). A
    // negative amount adds. False, with nothing changed, when it cannot.
    bool Subtract(int32_t good, float amount, float minimum);
    // Subtracts the negated amount with minimum 0.
    void Add(int32_t good, float amount);
    bool AddAll(const CResourceRecord& other);
    // Every non-zero cost is covered, raw forms counting.
    bool HasEnough(const CResourceRecord& costs) const;
    // Subtracts every cost when there is enough; otherwise false, nothing changed.
    bool Pay(const CResourceRecord& costs);
    // Multiplies every amount, then normalises.
    void Scale(float factor);
    // Appends (good, cost - amount) for every good that falls short.
    void GetMissing(const CResourceRecord& costs, std::vector<std::pair<int32_t, float>>& missing) const;
    // Adds (good, amount) number pairs from stack index `first` on, up to the
    // first pair that is not two numbers. The answer means nothing.
    bool ReadFromScript(EScr::CLuaState* L, int first);

    // Direct access for holders that fill a record (0 outside 0-17).
    float Get(int32_t good) const { return good >= 0 && good < Size ? m_amounts[good] : 0.0f; }
    void Set(int32_t good, float amount) {
        if (good >= 0 && good < Size)
            m_amounts[good] = amount;
    }

    // "Gold" ... "Faith", seventeen float32 in id order; index 0 is not saved.
    static const QN::CFieldInfo* GetFieldTable();

private:
    float m_amounts[Size] = {};
};

}  // namespace GGL
