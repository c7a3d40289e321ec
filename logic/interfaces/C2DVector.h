#pragma once

#include <bit>
#include <cstdint>

namespace EGL {

// A position or direction of the engine logic: two single-precision floats in
// world units (one grid cell is 100 units). Angles are radians, measured from
// the positive x axis towards the positive y axis. Part of the game's
// determinism: the formulas are fixed and run in the logic's floating-point mode.
// The short ones stand here so that the hot searches inline them.
struct C2DVector {
    float x = 0.0f;
    float y = 0.0f;

    float Length() const;
    // Scales to length 1; the zero vector stays as it is.
    void Normalize();
    C2DVector Normalized() const;
    void Rotate(float angle);
    C2DVector Rotated(float angle) const;
    float Distance(const C2DVector& other) const;
    float DistanceSquared(const C2DVector& other) const {
        const float dx = x - other.x;
        const float dy = y - other.y;
        return dx * dx + dy * dy;
    }
    // In (0, 2 pi]: the positive x axis gives 2 pi; a vector of squared length
    // at most 1e-10 gives 0.
    float GetAngle() const;
    // The angle of (other - this).
    float AngleTo(const C2DVector& other) const;
    C2DVector Min(const C2DVector& other) const {
        return {other.x < x ? other.x : x, other.y < y ? other.y : y};
    }
    C2DVector Max(const C2DVector& other) const {
        return {other.x > x ? other.x : x, other.y > y ? other.y : y};
    }
    void ClampX(float lo, float hi) {
        if (x < lo)
            x = lo;
        else if (x > hi)
            x = hi;
    }
    void ClampY(float lo, float hi) {
        if (y < lo)
            y = lo;
        else if (y > hi)
            y = hi;
    }
};

inline C2DVector operator-(const C2DVector& a, const C2DVector& b) {
    return {a.x - b.x, a.y - b.y};
}

inline C2DVector operator*(const C2DVector& v, float s) {
    return {v.x * s, v.y * s};
}

// Bit for bit, unlike ==: equal floats of another sign may end as other bits
// further on, and a NaN matches its own bits.
inline bool SameBits(const C2DVector& a, const C2DVector& b) {
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y);
}

// A cell position on the grid.
struct CIntPosition {
    int x = 0;
    int y = 0;

    bool operator==(const CIntPosition&) const = default;
};

}  // namespace EGL
