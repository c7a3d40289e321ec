#pragma once

#include "core/Object.h"
#include "logic/game/GameStatisticsTimeLine.h"

#include <cstdint>
#include <vector>

namespace QN {
struct CFieldInfo;
}

namespace GGL {

// The goods one player mined and refined, with a time line of its stock per
// good. Entries are keyed by the refined good: a raw good (even id 2-14)
// counts for its refined form. Goods outside 1-17 are ignored.
class CResourceStatistics : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0xC1488787;

    struct SEntry {
        int32_t resourceType = 0;
        float amountMined = 0.0f;
        float amountRefined = 0.0f;
        STimeLine timeLine;
    };

    uint32_t GetClassIdentifier() const override { return ClassId; }

    // The good's entry, appended with zeros when absent; null for a good outside 1-17.
    SEntry* GetRecord(int32_t good);
    void AddMined(int32_t good, float amount);
    void AddRefined(int32_t good, float amount);
    // The good's entry without making one: a shared empty entry when absent.
    const SEntry& FindRecord(int32_t good) const;
    const std::vector<SEntry>& GetData() const { return m_data; }
    // The owner, whose id new entries' time lines take; not saved.
    void SetPlayerID(int32_t player) { m_playerId = player; }
    int32_t GetPlayerID() const { return m_playerId; }

    // "Data": per entry "ResourceType" (by name), "AmountMined", "AmountRefined", "TimeLine".
    static const QN::CFieldInfo* GetFieldTable();

private:
    std::vector<SEntry> m_data;
    int32_t m_playerId = 0;
};

}  // namespace GGL
