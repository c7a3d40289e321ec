#pragma once

#include "ai/Timer.h"

#include <cstdint>

namespace QN {
class IFormatter;
}

namespace GAI {

class CVillage;

// The village's serfs: buys one while the player has fewer than the limit
// (at most one every 2 s), holds the switches that say which jobs idle serfs
// may take, and names the resource kind the next idle serf extracts.
class CVillageComponentSerf {
public:
    static constexpr float Interval = 2.0f;

    explicit CVillageComponentSerf(CVillage& village) : m_village(village) {}

    void Update();

    void SetSerfLimit(int32_t limit) { m_serfLimit = limit; }
    void SetResourceFocus(int32_t kind) { m_resourceFocus = kind; }
    void EnableConstructing(bool on) { m_constructing = on; }
    void EnableRepairing(bool on) { m_repairing = on; }
    void EnableExtracting(bool on) { m_extracting = on; }
    int32_t GetSerfLimit() const { return m_serfLimit; }
    int32_t GetResourceFocus() const { return m_resourceFocus; }
    int32_t GetResourceStep() const { return m_resourceStep; }
    bool IsConstructing() const { return m_constructing; }
    bool IsRepairing() const { return m_repairing; }
    bool IsExtracting() const { return m_extracting; }

    // The next kind of the focus's cycle, in which the favoured resource
    // comes up most often; the step advances and wraps.
    int32_t NextResourceKind();

    // Block "GAIVillageComponentSerfTag".
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    CTimer m_timer{Interval};
    int32_t m_serfLimit = 0;
    int64_t m_loggedSerfs = -1;  // the count the log last named; not saved
    bool m_constructing = true;
    bool m_repairing = true;
    bool m_extracting = true;
    CVillage& m_village;
    int32_t m_resourceStep = 0;
    float m_reserved = 0.0f;  // kept in the file, read by nothing
    int32_t m_resourceFocus = 0;
};

}  // namespace GAI
