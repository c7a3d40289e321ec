#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace QN {
class IPostEvent;
}

namespace EGL {

class CGLEEntityManager;

// The scripts' "entity in range of entity" requests. Each turn tests a tenth
// of the watched entities, so every one is tested once in ten turns; a met
// request posts its event to the trigger system and stays until removed.
// Requests are not saved.
class CDistanceChecks {
public:
    static constexpr uint32_t TurnsPerCycle = 10;

    void Add(uint32_t watched, uint32_t other, float range, uint32_t eventId);
    // Removes the first request of `watched` for `other`.
    void Remove(uint32_t watched, uint32_t other);
    // The record of `watched` is dropped at its next visit.
    void RemoveAll(uint32_t watched);
    // The turn step for turn `turn`; met requests are posted to `triggers` (nothing when null).
    void Update(uint32_t turn, const CGLEEntityManager& entities, QN::IPostEvent* triggers);

    size_t GetNumberOfWatched() const { return m_watched.size(); }

private:
    struct CRequest {
        uint32_t other = 0;
        float rangeSquared = 0.0f;
        uint32_t eventId = 0;
    };
    struct CRecord {
        std::vector<CRequest> requests;
        bool empty = true;
        bool changed = false;
        bool removed = false;
    };
    using CMap = std::map<uint32_t, CRecord>;

    void Test(uint32_t watched, CRecord& record, const CGLEEntityManager& entities, QN::IPostEvent* triggers);

    CMap m_watched;
    CMap::iterator m_position = m_watched.end();
    bool m_restart = true;
};

}  // namespace EGL
