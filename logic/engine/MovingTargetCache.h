#pragma once

#include "logic/interfaces/C2DVector.h"

#include <cstdint>

namespace EGL {

class CGLEEntity;

// The moving entities whose targets the cells of one free-position search may
// meet, gathered once around the first cell asked about, so that the next cells
// need not walk the entity regions again. The entity side fills and reads it
// (ILandscapeEntities::IsMovingTargetNear); the searcher only keeps it for the
// search, during which no entity may move. Fixed size: a search allocates nothing.
class CMovingTargetCache {
public:
    // Points within this distance (world units) of the first point are answered from the cache.
    static constexpr float Reach = 500.0f;
    static constexpr int32_t Capacity = 256;

    // A moving entity as it was found: where it heads and the region it is
    // filed in. Where it stands is read only for a point its target is near.
    struct CEntry {
        const CGLEEntity* entity = nullptr;
        C2DVector target;
        int32_t column = 0;
        int32_t row = 0;
    };

    // True once gathered and while everything gathered fitted.
    bool IsUsable() const { return m_state == EState::Filled; }
    bool IsGathered() const { return m_state != EState::Empty; }
    // True when the point lies within Reach of the point gathered around.
    bool Covers(const C2DVector& point) const { return point.DistanceSquared(m_centre) <= Reach * Reach; }

    // Starts the gathering around centre.
    void Begin(const C2DVector& centre) {
        m_centre = centre;
        m_count = 0;
        m_state = EState::Filled;
    }
    // False (and the cache unusable) when it is full.
    bool Add(const CEntry& entry) {
        if (m_count == Capacity) {
            m_state = EState::Overflow;
            return false;
        }
        m_targetX[m_count] = entry.target.x;
        m_targetY[m_count] = entry.target.y;
        m_entries[m_count++] = entry;
        return true;
    }
    const CEntry* begin() const { return m_entries; }
    const CEntry* end() const { return m_entries + m_count; }
    int32_t GetCount() const { return m_count; }
    const CEntry& operator[](int32_t index) const { return m_entries[index]; }
    // The entries' targets coordinate by coordinate, 16-byte aligned, for scans four at a time.
    const float* GetTargetsX() const { return m_targetX; }
    const float* GetTargetsY() const { return m_targetY; }

private:
    enum class EState : uint8_t { Empty, Filled, Overflow };

    C2DVector m_centre;
    int32_t m_count = 0;
    EState m_state = EState::Empty;
    CEntry m_entries[Capacity];
    alignas(16) float m_targetX[Capacity];
    alignas(16) float m_targetY[Capacity];
};

}  // namespace EGL
