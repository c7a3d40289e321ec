/*
 * Exercises the arithmetic behind animation keys without starting an engine: packing floats into
 * 16 bits, blending two keys, making a key relative to another, and turning a key into a matrix.
 * Most tests build keys as plain values with StdKey and AboutZ, run them through Interpolate and
 * compare with ExpectQuat. Interpolation may write to the keys it is given, so each test makes its
 * own pair.
 */
#include "render/world/hanim/RpHAnimKeys.h"
#include "render/world/hanim/RtCompressedKey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// A float and the 16-bit pattern it must pack to: a sign bit, four exponent bits with a bias of
// 15, and eleven mantissa bits. 0x7000 has exponent 14 and mantissa 0, which is 2^-1 = 0.5.
struct PackCase {
    const char* name;
    float value;
    uint16_t packed;
};

class PackFloat : public testing::TestWithParam<PackCase> {};

TEST_P(PackFloat, PacksToTheBitPattern) {
    EXPECT_EQ(RtCompressedKeyPackFloat(GetParam().value), GetParam().packed);
}

// One unit at 1.0 is 2^-11, so adding 2^-12 is exactly half a unit and goes up to 0x7801, while
// 2^-13 is a quarter and is dropped. Values beyond the range stop at the largest magnitude and
// keep their sign.
INSTANTIATE_TEST_SUITE_P(
    Values, PackFloat,
    testing::Values(PackCase{"One", 1.0f, 0x7800}, PackCase{"MinusOne", -1.0f, 0xF800},
                    PackCase{"Half", 0.5f, 0x7000}, PackCase{"ThreeSaturates", 3.0f, 0x7FFF},
                    PackCase{"MinusThreeSaturates", -3.0f, 0xFFFF},
                    PackCase{"TooSmallIsZero", std::ldexp(1.0f, -16), 0x0000},
                    PackCase{"MinusZero", -0.0f, 0x8000},
                    PackCase{"HalfUnitRoundsAway", 1.0f + std::ldexp(1.0f, -12), 0x7801},
                    PackCase{"BelowHalfUnitTruncates", 1.0f + std::ldexp(1.0f, -13), 0x7800}),
    [](const testing::TestParamInfo<PackCase>& info) { return std::string(info.param.name); });

TEST(UnpackFloat, BuildsTheSinglePrecisionPattern) {
    EXPECT_EQ(RtCompressedKeyUnpackFloat(0x7FFF), 1.99951171875f);
    // Exponent 0 still has the implied leading one, so the smallest nonzero value is just above
    // 2^-15. The pattern for exactly 2^-15 is taken by zero.
    EXPECT_EQ(RtCompressedKeyUnpackFloat(0x0001), std::ldexp(1.0f, -15) * (1.0f + 1.0f / 2048.0f));
    EXPECT_EQ(RtCompressedKeyUnpackFloat(0xF800), -1.0f);
    EXPECT_TRUE(std::signbit(RtCompressedKeyUnpackFloat(0x8000)));
    // Every nonzero pattern sampled must survive unpacking and packing unchanged. The mask leaves
    // out both signed zeros.
    for (uint32_t packed = 1; packed < 0x10000; packed += 97)
        if ((packed & 0x7FFF) != 0)
            EXPECT_EQ(RtCompressedKeyPackFloat(RtCompressedKeyUnpackFloat(uint16_t(packed))), packed) << packed;
}

RpHAnimKeyFrame StdKey(float time, RtQuat q, RwV3d t) {
    return RpHAnimKeyFrame{nullptr, time, q, t};
}

RtQuat AboutZ(float degrees) {
    // Half the angle in radians, as a quaternion needs: 90 degrees gives 0.7854, so z and real are
    // both about 0.7071.
    const float half = degrees * 3.14159265f / 360.0f;
    return RtQuat{{0, 0, std::sin(half)}, std::cos(half)};
}

// Compares component by component, so q and -q count as different although they are the same
// rotation.
void ExpectQuat(const RtQuat& actual, const RtQuat& expected, float tolerance = 1e-6f) {
    EXPECT_NEAR(actual.imag.x, expected.imag.x, tolerance);
    EXPECT_NEAR(actual.imag.y, expected.imag.y, tolerance);
    EXPECT_NEAR(actual.imag.z, expected.imag.z, tolerance);
    EXPECT_NEAR(actual.real, expected.real, tolerance);
}

// The keys are taken by non-const reference because the interpolation can flip the later
// quaternion in place.
RpHAnimInterpFrame Interpolate(RpHAnimKeyFrame& a, RpHAnimKeyFrame& b, float time) {
    RpHAnimInterpFrame out{};
    RpHAnimStdKeyInterpolate(&out, &a, &b, time, nullptr);
    return out;
}

TEST(StdKeys, EqualRotationsStayForEveryTime) {
    // Equal quaternions have a zero angle between them, where a spherical blend dividing by the
    // sine of the angle would break down.
    const RtQuat q = {{0.5f, 0.5f, 0.5f}, 0.5f};
    RpHAnimKeyFrame a = StdKey(0, q, {0, 0, 0});
    RpHAnimKeyFrame b = StdKey(2, q, {4, 0, 0});
    for (float time : {0.0f, 0.5f, 1.3f, 2.0f}) {
        const RpHAnimInterpFrame out = Interpolate(a, b, time);
        ExpectQuat(out.q, q);
        EXPECT_FLOAT_EQ(out.t.x, 2.0f * time);
    }
}

TEST(StdKeys, OppositeRotationsTakeNoDetour) {
    const RtQuat q = AboutZ(40.0f);
    RpHAnimKeyFrame a = StdKey(0, q, {0, 0, 0});
    // q and -q are the same rotation with a dot product of -1. Blended without a flip they would
    // cancel to zero halfway.
    RpHAnimKeyFrame b = StdKey(1, {{-q.imag.x, -q.imag.y, -q.imag.z}, -q.real}, {0, 0, 0});
    ExpectQuat(Interpolate(a, b, 0.5f).q, q);
    // The later key was turned to the same side in place.
    ExpectQuat(b.q, q);
}

TEST(StdKeys, TheEndsGiveTheKeysAndTheMiddleTheHalfwayRotation) {
    RpHAnimKeyFrame a = StdKey(1, AboutZ(0), {1, 2, 3});
    RpHAnimKeyFrame b = StdKey(3, AboutZ(90), {3, 2, 1});
    ExpectQuat(Interpolate(a, b, 1).q, AboutZ(0));
    ExpectQuat(Interpolate(a, b, 3).q, AboutZ(90));
    ExpectQuat(Interpolate(a, b, 2).q, AboutZ(45));
    EXPECT_FLOAT_EQ(Interpolate(a, b, 2).t.z, 2.0f);
}

// The time span is zero here, so the blend factor cannot come from a division by it.
TEST(StdKeys, TwoKeysAtOneTimeGiveTheEarlier) {
    RpHAnimKeyFrame a = StdKey(1, AboutZ(10), {1, 0, 0});
    RpHAnimKeyFrame b = StdKey(1, AboutZ(80), {5, 0, 0});
    const RpHAnimInterpFrame out = Interpolate(a, b, 1);
    ExpectQuat(out.q, AboutZ(10));
    EXPECT_FLOAT_EQ(out.t.x, 1.0f);
}

TEST(StdKeys, AKeyRelativeToItselfIsTheIdentity) {
    RpHAnimKeyFrame key = StdKey(0, {{0.1f, 0.7f, -0.1f}, 0.7f}, {3, -2, 5});
    const RpHAnimKeyFrame start = key;
    RpHAnimStdKeyMakeRelative(&key, const_cast<RpHAnimKeyFrame*>(&start));
    // The start quaternion has unit length: 0.01 + 0.49 + 0.01 + 0.49 = 1.
    ExpectQuat(key.q, {{0, 0, 0}, 1}, 1e-6f);
    EXPECT_EQ(key.t.x, 0.0f);
    EXPECT_EQ(key.t.y, 0.0f);
    EXPECT_EQ(key.t.z, 0.0f);
}

TEST(CompressedKeys, AKeyRelativeToItselfIsTheIdentity) {
    // The packed quaternion is about (0.002, 0.7, -0.002, 0.7), whose squared length is near 0.98.
    // Multiplying by a bare conjugate would leave qw at 0.98, outside the tolerance, so the
    // inverse has to account for the length.
    RtCompressedKeyFrame key = {nullptr, 0, 0x2E66, 0x7333, 0xAE66, 0x7333, 0x7400, 0xF800, 0x3000};
    const RtCompressedKeyFrame start = key;
    RtCompressedKeyMakeRelative(&key, const_cast<RtCompressedKeyFrame*>(&start));
    EXPECT_LE(std::fabs(RtCompressedKeyUnpackFloat(key.qx)), 1e-3f);
    EXPECT_NEAR(RtCompressedKeyUnpackFloat(key.qw), 1.0f, 1e-3f);
    // The mask drops the sign bit, so either zero passes.
    EXPECT_EQ(key.tx & 0x7FFF, 0);
    EXPECT_EQ(key.ty & 0x7FFF, 0);
}

TEST(CompressedKeys, TranslationsAreScaledAndOffset) {
    RtCompressedKeyFrame a = {nullptr, 0, 0, 0, 0, 0x7800, 0x7000, 0, 0};
    RtCompressedKeyFrame b = {nullptr, 2, 0, 0, 0, 0x7800, 0x7800, 0, 0};
    RtCompressedKeyFrameCustomData custom = {{10, 0, 0}, {4, 1, 1}};
    RpHAnimInterpFrame out{};
    RtCompressedKeyInterpolate(&out, &a, &b, 1.0f, &custom);
    // The packed x values 0.5 and 1.0 blend to 0.75 first; the scale 4 and the offset 10 then give
    // 13.
    EXPECT_FLOAT_EQ(out.t.x, (0.5f + 0.25f) * 4 + 10);
    EXPECT_FLOAT_EQ(out.q.real, 1.0f);
}

TEST(SharedKeys, ApplyAndAddFollowTheQuaternion) {
    RpHAnimInterpFrame key{};
    key.q = AboutZ(90);
    key.t = {1, 2, 3};
    RwMatrix m{};
    RpHAnimStdKeyApply(&m, &key);
    EXPECT_NEAR(m.right.x, 0, 1e-6);
    EXPECT_NEAR(m.right.y, 1, 1e-6);
    EXPECT_NEAR(m.up.x, -1, 1e-6);
    EXPECT_NEAR(m.at.z, 1, 1e-6);
    EXPECT_EQ(m.pos.z, 3.0f);
    EXPECT_EQ(m.flags, 3u);

    RpHAnimInterpFrame sum{};
    RpHAnimStdKeyAdd(&sum, &key, &key);
    ExpectQuat(sum.q, AboutZ(180));
    // The translations are summed as they are, 2 + 2. Rotating one by the other key's quarter turn
    // first would give 3.
    EXPECT_EQ(sum.t.y, 4.0f);
}

}  // namespace
