/*
 * Rotates integer vectors by the CORDIC method and converts angles between radians and degrees.
 * RotateFixed folds the angle to at most a quarter turn either way, then drives the rest toward
 * zero in shift-and-add steps that turn the vector along; its angle can come from
 * RadiansToAngle256. The field type's four callbacks share AngleFromDegrees and AngleToDegrees, so
 * text and streams follow the same rules.
 */
#include "logic/engine/RotatedArea.h"

#include "core/TypeHandler.h"
#include "core/TypeHandlerStream.h"
#include "core/ValueConversions.h"

namespace EGL {

namespace {

// 16.16 fixed-point degrees.
constexpr int64_t Degrees90 = 5898240;
constexpr int64_t Degrees180 = 11796480;
// atan(2): the pre-rotation that widens the range of the 23 steps.
constexpr int64_t Atan2 = 4157273;
// atan(2^-i) in 16.16 degrees.
constexpr int64_t AtanTable[23] = {2949120, 1740967, 919879, 466945, 234379, 117304, 58666, 29335,
                                   14668,   7334,    3667,   1833,   917,    458,    229,   115,
                                   57,      29,      14,     7,      4,      2,      1};
// Removes the gain of the pre-rotation and the 23 steps (in 1/65536 after a >> 15).
constexpr int64_t Gain = 8898;

// Folds the angle into [-90, 90] degrees by half turns, negating the vector each time.
void FoldToQuarter(int64_t& x, int64_t& y, int64_t& a) {
    // Negating the vector is a half turn, so 270 degrees (17694720) becomes 90 with one negation.
    // Exactly 90 or -90 is left alone.
    while (a < -Degrees90) {
        a += Degrees180;
        x = -x;
        y = -y;
    }
    while (a > Degrees90) {
        a -= Degrees180;
        x = -x;
        y = -y;
    }
}

void AngleFromText(void* value, const char* text) {
    float degrees = 0.0f;
    QN::FromText(text, degrees);
    *static_cast<float*>(value) = AngleFromDegrees(degrees);
}

int AngleToText(char* buffer, int size, const void* value) {
    return QN::ToText(buffer, size, AngleToDegrees(*static_cast<const float*>(value)));
}

void AngleRead(void* value, QN::IStream* stream) {
    float degrees = 0.0f;
    QN::ReadValue(stream, degrees);
    *static_cast<float*>(value) = AngleFromDegrees(degrees);
}

void AngleWrite(QN::IStream* stream, const void* value) {
    QN::WriteValue(stream, AngleToDegrees(*static_cast<const float*>(value)));
}

constexpr float ZeroAngle = 0.0f;

}  // namespace

// NaN fails the first comparison and then angle < 0.0, which yields 0.
int32_t RadiansToAngle256(float radians) {
    const double angle = static_cast<double>(radians) * RadiansTo256;
    // Angles from outside (scripts, saves) may be anything; keep the conversion defined.
    if (!(angle > -2.0e9))
        return angle < 0.0 ? -2000000000 : 0;
    if (angle > 2.0e9)
        return 2000000000;
    return static_cast<int32_t>(angle);
}

void RotateFixed(int32_t& x, int32_t& y, int32_t angle256) {
    if ((x == 0 && y == 0) || angle256 == 0)
        return;
    int64_t fx = static_cast<int64_t>(x) * 65536;
    int64_t fy = static_cast<int64_t>(y) * 65536;
    int64_t a = static_cast<int64_t>(angle256) * 256;
    FoldToQuarter(fx, fy, a);
    // Adding twice the perpendicular turns by atan(2) and lengthens the vector by sqrt(5). For 90
    // degrees the rest is 5898240 - 4157273 = 1740967, about 26.6 degrees.
    if (a >= 0) {
        const int64_t nx = fx - 2 * fy;
        fy = fy + 2 * fx;
        fx = nx;
        a -= Atan2;
    } else {
        const int64_t nx = fx + 2 * fy;
        fy = fy - 2 * fx;
        fx = nx;
        a += Atan2;
    }
    for (int i = 0; i < 23; ++i) {
        // Both shifted values are taken before either coordinate changes, because the two updates
        // must use the same old vector.
        const int64_t sx = fx >> i;
        const int64_t sy = fy >> i;
        if (a >= 0) {
            fx -= sy;
            fy += sx;
            a -= AtanTable[i];
        } else {
            fx += sy;
            fy -= sx;
            a += AtanTable[i];
        }
    }
    // The vector has grown by about 3.68 (sqrt(5) times 1.647), and 2 * 3.68 * 8898 / 65536 is
    // about 1.
    x = static_cast<int32_t>(((fx >> 15) * Gain) >> 16);
    y = static_cast<int32_t>(((fy >> 15) * Gain) >> 16);
}

// Corrects by one turn at most, enough for two angles within 0..2 pi: from 0.1 to 6.2 the plain
// 6.1 becomes about -0.18.
float AngleDifference(float a, float b) {
    constexpr float Pi = 3.1415927f;
    constexpr float TwoPi = 6.2831855f;
    const float d = b - a;
    if (d == 0.0f)
        return 0.0f;
    if (d > Pi)
        return d - TwoPi;
    if (d < -Pi)
        return d + TwoPi;
    return d;
}

float AngleToDegrees(float radians) {
    float degrees = radians * 57.295776f;
    if (degrees < 0.0f)
        degrees += 360.0f;
    return degrees;
}

// The negated range test also sends NaN to 0. -90 becomes 270, while 360 stays 360.
float AngleFromDegrees(float degrees) {
    if (degrees >= -360.0f && degrees < 0.0f)
        degrees += 360.0f;
    else if (!(degrees >= 0.0f && degrees <= 360.0f))
        degrees = 0.0f;
    return degrees * 0.017453292f;
}

constinit const QN::CFieldTypeHandler AngleInDegreesType = {&AngleFromText, &AngleToText, &AngleRead, &AngleWrite,
                                                            nullptr,        0,             &ZeroAngle};

}  // namespace EGL
