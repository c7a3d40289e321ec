/*
 * Checks the 2D vector's arithmetic against hand-computed values. Comparisons are exact where the
 * inputs give exact floats and approximate where trigonometry or division rounds. The angle cases
 * run as one parameterized suite; the other tests build their own vectors and share no state.
 */
#include "logic/interfaces/C2DVector.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct AngleCase {
    EGL::C2DVector v;
    float angle;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// AngleCase; without it a failing case prints as raw bytes.
void PrintTo(const AngleCase& c, std::ostream* out) {
    *out << "(" << c.v.x << ", " << c.v.y << ")";
}

class C2DVectorAngle : public testing::TestWithParam<AngleCase> {};

TEST_P(C2DVectorAngle, RunsFromPositiveXTowardsPositiveY) {
    // Positive x yields a full turn, 6.2831855, and not 0. The result 0 is left for vectors too
    // short to have a direction, such as (1e-6, 0).
    EXPECT_EQ(GetParam().v.GetAngle(), GetParam().angle);
}

INSTANTIATE_TEST_SUITE_P(Axes, C2DVectorAngle,
                         testing::Values(AngleCase{{1.0f, 0.0f}, 6.2831855f}, AngleCase{{0.0f, 1.0f}, 3.1415927f / 2},
                                         AngleCase{{-1.0f, 0.0f}, 3.1415927f},
                                         AngleCase{{0.0f, -1.0f}, 3.1415927f * 1.5f},
                                         AngleCase{{1e-6f, 0.0f}, 0.0f}, AngleCase{{0.0f, 0.0f}, 0.0f}));

TEST(C2DVector, DistanceOfThreeFourFive) {
    const EGL::C2DVector a{0.0f, 0.0f};
    const EGL::C2DVector b{3.0f, 4.0f};
    EXPECT_EQ(a.DistanceSquared(b), 25.0f);
    EXPECT_EQ(a.Distance(b), 5.0f);
    EXPECT_EQ(b.Length(), 5.0f);
}

TEST(C2DVector, ClampKeepsBounds) {
    const struct {
        float in;
        float out;
    } cases[] = {{12.0f, 10.0f}, {-1.0f, 0.0f}, {4.0f, 4.0f}};
    for (const auto& c : cases) {
        EGL::C2DVector v{c.in, c.in};
        v.ClampX(0.0f, 10.0f);
        EXPECT_EQ(v.x, c.out) << c.in;
        // Must run before ClampY: for the input 12, x is already 10 here while y is still 12.
        EXPECT_EQ(v.y, c.in) << "ClampX leaves y";
        v.ClampY(0.0f, 10.0f);
        EXPECT_EQ(v.y, c.out) << c.in;
    }
}

TEST(C2DVector, NormalizeOfZeroLeavesItUnchanged) {
    EGL::C2DVector zero;
    zero.Normalize();
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    const EGL::C2DVector n = EGL::C2DVector{3.0f, 4.0f}.Normalized();
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.y, 0.8f);
}

TEST(C2DVector, RotateAndAngleTo) {
    const EGL::C2DVector r = EGL::C2DVector{1.0f, 0.0f}.Rotated(3.1415927f / 2);
    EXPECT_NEAR(r.x, 0.0f, 1e-6f);
    EXPECT_NEAR(r.y, 1.0f, 1e-6f);
    // The difference is (0, 2), straight along positive y, hence a quarter turn.
    EXPECT_FLOAT_EQ((EGL::C2DVector{1.0f, 1.0f}).AngleTo({1.0f, 3.0f}), 3.1415927f / 2);
}

TEST(C2DVector, ArithmeticMinMax) {
    const EGL::C2DVector a{1.0f, 5.0f};
    const EGL::C2DVector b{3.0f, 2.0f};
    const EGL::C2DVector d = a - b;
    EXPECT_EQ(d.x, -2.0f);
    EXPECT_EQ(d.y, 3.0f);
    const EGL::C2DVector s = a * 0.5f;
    EXPECT_EQ(s.x, 0.5f);
    EXPECT_EQ(s.y, 2.5f);
    // Works per component: x comes from a and y from b, so the result is neither input.
    EXPECT_EQ(a.Min(b).x, 1.0f);
    EXPECT_EQ(a.Min(b).y, 2.0f);
    EXPECT_EQ(a.Max(b).x, 3.0f);
    EXPECT_EQ(a.Max(b).y, 5.0f);
}

}  // namespace
