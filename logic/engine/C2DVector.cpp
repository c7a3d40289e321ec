/*
 * Plane vector maths on floats, with angles in radians; the copying variants run the in-place ones
 * on a copy, and distance and heading build on them.
 */
#include "logic/interfaces/C2DVector.h"

#include <cmath>

namespace EGL {

namespace {

constexpr float Pi = 3.1415927f;
constexpr float TwoPi = 6.2831855f;

}  // namespace

float C2DVector::Length() const {
    return std::sqrt(x * x + y * y);
}

void C2DVector::Normalize() {
    const float length = Length();
    // A zero vector has no direction and stays as it is, which also keeps the division below from
    // seeing 0.
    if (length == 0.0f)
        return;
    const float inverse = 1.0f / length;
    x *= inverse;
    y *= inverse;
}

C2DVector C2DVector::Normalized() const {
    C2DVector copy = *this;
    copy.Normalize();
    return copy;
}

void C2DVector::Rotate(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Both lines need the old x and y, so the results wait in temporaries.
    const float nx = x * c - y * s;
    const float ny = x * s + y * c;
    x = nx;
    y = ny;
}

C2DVector C2DVector::Rotated(float angle) const {
    C2DVector copy = *this;
    copy.Rotate(angle);
    return copy;
}

float C2DVector::Distance(const C2DVector& other) const {
    return (*this - other).Length();
}

float C2DVector::GetAngle() const {
    if (x * x + y * y <= 1e-10f)
        return 0.0f;
    const C2DVector n = Normalized();
    if (x > 0.0f) {
        const float a = std::acos(n.x);
        return n.y > 0.0f ? a : TwoPi - a;
    }
    // For x <= 0 the angle is measured from the negative x axis: (0, -1) gives acos(0) = Pi/2,
    // then Pi + Pi/2.
    const float a = std::acos(-n.x);
    return n.y > 0.0f ? Pi - a : Pi + a;
}

float C2DVector::AngleTo(const C2DVector& other) const {
    return (other - *this).GetAngle();
}

}  // namespace EGL
