/*
 * Computes where a soldier stands around its leader's point. Place turns a formation type, an
 * index and a count into steps along the forward and sideways axes that AxesOf supplies, and
 * CPlaceNote keeps the last result with its inputs to skip repeated work. CatchUpFactor stands
 * apart and turns a distance into a walking speed factor.
 */
#include "logic/behaviours/leaders/Formation.h"

#include <bit>
#include <cmath>
#include <cstdlib>

namespace GGL::Formation {

namespace {

constexpr float TwoPi = 6.2831855f;
constexpr float HalfPi = 1.5707964f;

// Kept doubled, as the tables were first written; halved when used.
constexpr int16_t DoubledOffsets[ChaoticOffsetCount][2] = {
    {-110, 130},  {170, -80},   {50, 140},   {170, 170},   {-130, -350}, {-210, -250}, {340, 40},
    {-250, 290},  {50, -250},   {250, -270}, {350, -220},  {-220, -70},  {-280, 60},   {-400, 50},
    {-320, -210}, {110, 360},   {40, -130},  {-260, -400}, {260, 280},   {-150, 250},  {250, -350},
    {350, -370},  {450, -320},  {-320, -170}, {-380, 160}, {-500, 150},  {-420, -310}, {210, 460},
    {140, -230},  {-360, -500}, {360, 380},  {-150, 350},
};

EGL::C2DVector Add(const EGL::C2DVector& a, const EGL::C2DVector& b, float k) {
    return {a.x + b.x * k, a.y + b.y * k};
}

// The forward and sideways unit vectors of an orientation.
struct SAxes {
    EGL::C2DVector f;
    EGL::C2DVector r;
};

// The soldiers of a group ask one after another with their leader's
// orientation: the last one's axes are kept, found again by the orientation's
// bits (so -0 and NaN are told apart); the functions would give the same.
const SAxes& AxesOf(float t) {
    struct SLast {
        uint32_t bits = 0;
        bool known = false;
        SAxes axes;
    };
    // One note per thread, so no lock is needed. The returned reference is overwritten by the
    // thread's next call with another angle, which is why Place copies both axes.
    thread_local SLast last;
    const auto bits = std::bit_cast<uint32_t>(t);
    if (!last.known || bits != last.bits) {
        last.axes = {{std::cos(t), std::sin(t)}, {std::cos(t + HalfPi), std::sin(t + HalfPi)}};
        last.bits = bits;
        last.known = true;
    }
    return last.axes;
}

}  // namespace

EGL::C2DVector ChaoticOffset(int index) {
    // The second modulo brings negative indexes into range: -1 gives -1 + 32 = 31, while 33 gives
    // 1.
    const int i = ((index % ChaoticOffsetCount) + ChaoticOffsetCount) % ChaoticOffsetCount;
    return {static_cast<float>(DoubledOffsets[i][0]) * 0.5f, static_cast<float>(DoubledOffsets[i][1]) * 0.5f};
}

EGL::C2DVector Place(int32_t type, int index, int count, const EGL::C2DVector& base, float t, uint32_t leaderId,
                     float& facing) {
    // The leader's orientation is the default for every type; only the circle, type 5, replaces
    // it.
    facing = t;
    const SAxes& axes = AxesOf(t);
    const EGL::C2DVector f = axes.f;
    const EGL::C2DVector r = axes.r;
    const float i = static_cast<float>(index);
    const float n = static_cast<float>(count);
    EGL::C2DVector q = base;
    switch (type) {
    case 1: {
        const int row = index / 4;
        const int column = index % 4;
        q = Add(q, f, -100.0f - 100.0f * static_cast<float>(row));
        q = Add(q, r, -150.0f + 100.0f * static_cast<float>(column));
        // Centres an incomplete last row. With 6 soldiers, index 4 is in row 1 at -150 and gets 50
        // * (4 - 2) = 100, so it stands at -50 and index 5 at +50. When the count divides by 4, no
        // index reaches this row.
        if (row == count / 4)
            q = Add(q, r, 50.0f * static_cast<float>(4 - count % 4));
        break;
    }
    case 2: {
        // Walks the outline of a square with half side 250, a quarter of u per side. The start of
        // 0.625 puts index 0 in the middle of the sideways side; with 4 soldiers the next ones
        // stand behind, on the other side and in front. As i / n is below 1, one subtraction is
        // enough to wrap u.
        float u = i / n + 0.625f;
        if (u >= 1.0f)
            u -= 1.0f;
        EGL::C2DVector v;
        if (u < 0.25f)
            v = {8.0f * u - 1.0f, -1.0f};
        else if (u < 0.5f)
            v = {1.0f, 8.0f * (u - 0.25f) - 1.0f};
        else if (u < 0.75f)
            v = {1.0f - 8.0f * (u - 0.5f), 1.0f};
        else
            v = {-1.0f, 1.0f - 8.0f * (u - 0.75f)};
        const EGL::C2DVector turned{v.x * f.x - v.y * f.y, v.x * f.y + v.y * f.x};
        q = Add(q, turned, 250.0f);
        break;
    }
    case 3: {
        int row = 0;
        int place = 0;
        int length = 0;
        if (index <= 20) {
            // Rows of 1, 2, 3 ... 6 places.
            int first = 0;
            // Finds the row by skipping full rows: index 4 passes rows of 1 and 2, so first is 3,
            // row 2 and place 1, the middle of three places, 350 ahead of the base.
            for (row = 0, length = 1; index >= first + length; ++row, ++length)
                first += length;
            place = index - first;
        }
        q = Add(q, f, 550.0f - 100.0f * static_cast<float>(row));
        q = Add(q, r, -(125.0f * static_cast<float>(length - 1) / 2.0f) + 125.0f * static_cast<float>(place));
        break;
    }
    case 4:
        q = Add(q, f, 300.0f);
        // Spreads the line evenly about the base: three soldiers stand at -100, 0 and 100. Odd
        // indexes then drop back 100, which makes a zigzag.
        q = Add(q, r, -(100.0f * (n - 1.0f) / 2.0f) + 100.0f * i);
        if (index % 2 == 1)
            q = Add(q, f, -100.0f);
        break;
    case 5: {
        // Equal angles on a circle of radius 250, beginning at the leader's orientation; each
        // soldier faces outwards along its own angle.
        const float a = i * TwoPi / n + t;
        q = {base.x + 250.0f * std::cos(a), base.y + 250.0f * std::sin(a)};
        facing = a;
        break;
    }
    case 6:
        q = Add(q, f, 450.0f);
        q = Add(q, r, -(125.0f * (n - 1.0f) / 2.0f) + 125.0f * i);
        // The absolute value counts half steps from the middle, which gives a wedge: of five
        // soldiers the middle one stays in front, its neighbours fall back 150 and the outer ones
        // 300.
        if (count > 1)
            q = Add(q, f, -75.0f * static_cast<float>(std::abs(2 * index - (count - 1))));
        break;
    case 7:
        q = Add(q, f, 350.0f);
        q = Add(q, r, -(175.0f * (n - 1.0f) / 2.0f) + 175.0f * i);
        break;
    case 8:
        q = Add(q, f, -350.0f);
        q = Add(q, r, -(200.0f * (n - 1.0f) / 2.0f) + 200.0f * i);
        break;
    case 9:
        if (index < ChaoticOffsetCount) {
            float angle = std::fmod(t, TwoPi);
            if (angle < 0.0f)
                angle += TwoPi;
            // The leader's id shifts the choice, so groups scatter differently while the soldiers
            // of one group, with indexes below 32, still get different offsets. An overflowing sum
            // does no harm, since 32 divides the unsigned range.
            const EGL::C2DVector o =
                ChaoticOffset(static_cast<int>((static_cast<uint32_t>(index) + leaderId) % ChaoticOffsetCount));
            const float c = std::cos(angle);
            const float s = std::sin(angle);
            q = {base.x + o.x * c - o.y * s, base.y + o.x * s + o.y * c};
        }
        break;
    default:
        break;
    }
    return q;
}

EGL::C2DVector CPlaceNote::Place(int32_t type, int index, int count, const EGL::C2DVector& base, float orientation,
                                 uint32_t leaderId, float& facing) {
    const uint32_t baseX = std::bit_cast<uint32_t>(base.x);
    const uint32_t baseY = std::bit_cast<uint32_t>(base.y);
    const uint32_t bits = std::bit_cast<uint32_t>(orientation);
    // Each input that Place reads has to be compared here; one left out would let an outdated
    // place through.
    if (!m_known || type != m_type || index != m_index || count != m_count || baseX != m_baseX ||
        baseY != m_baseY || bits != m_orientation || leaderId != m_leaderId) {
        m_place = Formation::Place(type, index, count, base, orientation, leaderId, m_facing);
        m_type = type;
        m_index = index;
        m_count = count;
        m_baseX = baseX;
        m_baseY = baseY;
        m_orientation = bits;
        m_leaderId = leaderId;
        m_known = true;
    }
    facing = m_facing;
    return m_place;
}

float CatchUpFactor(float distanceSquared) {
    if (distanceSquared < 10000.0f)
        return 1.0f;
    // At a distance of 200 the bonus is (40000 - 10000) * 2.5e-6 = 0.075. The cap of 0.5 is
    // reached at a squared distance of 210000, about 458 units.
    const float bonus = (distanceSquared - 10000.0f) * 2.5e-6f;
    return 1.0f + (bonus < 0.5f ? bonus : 0.5f);
}

}  // namespace GGL::Formation
