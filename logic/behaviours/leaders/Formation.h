#pragma once

#include "logic/interfaces/C2DVector.h"

#include <cstdint>

// Where a soldier stands in its group: the place of soldier `index` of
// `count` around the leader's point `base` for the leader's formation type
// and orientation. Pure arithmetic in single precision.
namespace GGL::Formation {

inline constexpr int ChaoticOffsetCount = 32;

// The scattered formation's offset number `index` (0..31), in world units.
EGL::C2DVector ChaoticOffset(int index);

// The place; `facing` is set to the soldier's orientation (the leader's,
// or the angle on the circle for type 5).
EGL::C2DVector Place(int32_t type, int index, int count, const EGL::C2DVector& base, float orientation,
                     uint32_t leaderId, float& facing);

// Place, kept with what it was found from: a soldier asks every turn, and
// mostly nothing of its group has changed. Floats are compared bit for bit.
class CPlaceNote {
public:
    EGL::C2DVector Place(int32_t type, int index, int count, const EGL::C2DVector& base, float orientation,
                         uint32_t leaderId, float& facing);

private:
    int32_t m_type = 0;
    int m_index = 0;
    int m_count = 0;
    uint32_t m_baseX = 0;
    uint32_t m_baseY = 0;
    uint32_t m_orientation = 0;
    uint32_t m_leaderId = 0;
    bool m_known = false;
    EGL::C2DVector m_place;
    float m_facing = 0.0f;
};

// The factor by which a soldier walks faster when its place lies
// sqrt(distanceSquared) away: 1.0 within 100, up to 1.5.
float CatchUpFactor(float distanceSquared);

}  // namespace GGL::Formation
