/*
 * Posts an event for each watched pair found within range, spreading the tests over several turns.
 * Update walks the records from a position kept between calls and hands each one to Test. Posting
 * can run code that calls Add, Remove or RemoveAll in the middle of that walk, so those methods
 * leave flags for the loops to notice and never erase a record themselves.
 */
#include "logic/engine/DistanceChecks.h"

#include "core/Event.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/interfaces/EngineEvents.h"

#include <cmath>

namespace EGL {

void CDistanceChecks::Add(uint32_t watched, uint32_t other, float range, uint32_t eventId) {
    auto [it, made] = m_watched.try_emplace(watched);
    // The map is ordered by id, so a new record may fall behind the position; the walk starts over
    // to reach it.
    if (made)
        m_restart = true;
    // The range is kept squared so that Test compares without a root: range 5 is stored as 25, and
    // an offset of (3, 4) just meets it.
    it->second.requests.push_back({other, range * range, eventId});
    it->second.empty = false;
    it->second.changed = true;
}

void CDistanceChecks::Remove(uint32_t watched, uint32_t other) {
    const auto it = m_watched.find(watched);
    if (it == m_watched.end())
        return;
    CRecord& record = it->second;
    for (auto request = record.requests.begin(); request != record.requests.end(); ++request) {
        if (request->other == other) {
            record.requests.erase(request);
            break;
        }
    }
    // A record left without requests stays in the map and still takes its visits; Test passes over
    // it.
    record.empty = record.requests.empty();
    record.changed = true;
}

void CDistanceChecks::RemoveAll(uint32_t watched) {
    const auto it = m_watched.find(watched);
    // Only marked, because erasing here could pull the record from under Test or invalidate the
    // position.
    if (it != m_watched.end())
        it->second.removed = true;
}

void CDistanceChecks::Update(uint32_t turn, const CGLEEntityManager& entities, QN::IPostEvent* triggers) {
    const uint32_t n = static_cast<uint32_t>(m_watched.size());
    // The remainder goes to the first turns of the cycle: 23 records give 3 visits on turns 0 to 2
    // and 2 on the other seven, 23 in all.
    uint32_t visits = n / TurnsPerCycle + (turn % TurnsPerCycle < n % TurnsPerCycle ? 1 : 0);
    if (m_restart || m_position == m_watched.end()) {
        m_position = m_watched.begin();
        m_restart = false;
    }
    // Posting may add records (which sets the restart flag) or mark them removed;
    // only this loop erases, so the position stays valid.
    for (; visits > 0 && !m_restart && m_position != m_watched.end(); --visits) {
        if (m_position->second.removed) {
            m_position = m_watched.erase(m_position);
            continue;
        }
        const auto current = m_position++;
        Test(current->first, current->second, entities, triggers);
    }
}

void CDistanceChecks::Test(uint32_t watched, CRecord& record, const CGLEEntityManager& entities,
                           QN::IPostEvent* triggers) {
    // Set again by Add or Remove during a posting, which ends the loop since the indices may have
    // shifted; the remaining requests wait for the next visit.
    record.changed = false;
    for (size_t i = 0; i < record.requests.size() && !record.empty && !record.changed; ++i) {
        // Looked up anew: script code run by a posting may have killed either entity.
        const CGLEEntity* self = entities.GetEntity(watched);
        if (!self)
            return;
        const CRequest request = record.requests[i];
        const CGLEEntity* other = entities.GetEntity(request.other);
        if (!other)
            continue;
        const float dx = other->GetPosition().x - self->GetPosition().x;
        const float dy = other->GetPosition().y - self->GetPosition().y;
        const float squared = dx * dx + dy * dy;
        if (squared <= request.rangeSquared && triggers) {
            const CEventEntityInRangeOfEntity event(request.eventId, watched, request.other, std::sqrt(squared));
            triggers->PostEvent(event);
        }
    }
}

}  // namespace EGL
