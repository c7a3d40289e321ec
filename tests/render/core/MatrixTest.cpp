/*
 * Checks the matrix and vector routines against values worked out by hand. The fixtures start an
 * engine first, and small builders hand out identity, rotated, scaled, sheared and NaN matrices by
 * value. The tests follow two things: the four rows of numbers, and the flags word, where 1 means
 * unit-length axes, 2 perpendicular axes and 0x20000 identity. Parameterised tests run one body
 * over a table of operations, and failures are read back through the pending error.
 */
#include "render/core/RwError.h"
#include "render/core/RwMatrix.h"

#include "FakeDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// A failed ASSERT in SetUp makes gtest skip the test body, so no test here calls a matrix routine
// without a running engine.
class Matrix : public testing::Test, public RenderTest::EngineFixture {
protected:
    void SetUp() override { ASSERT_TRUE(StartEngine()); }
};

// Relies on RwErrorGet returning a usable pointer, normally the local it was given, so the code is
// read before that local goes out of scope.
uint32_t PendingError() {
    RwError error;
    return RwErrorGet(&error)->errorCode;
}

// The returned pointer refers to the local, so it is dereferenced here and the caller gets a copy.
RwMatrix Identity() {
    RwMatrix m;
    return *RwMatrixSetIdentity(&m);
}

// The axis need not be of unit length: one test passes {1, 2, 3} and still expects a pure
// rotation. RwCombineReplace discards the identity, which only gives the matrix defined contents
// first.
RwMatrix Rotation(RwV3d axis, float degrees) {
    RwMatrix m = Identity();
    RwMatrixRotate(&m, &axis, degrees, RwCombineReplace);
    return m;
}

// A tolerance of 0 asks for exact equality. The checks are EXPECTs, so all three components are
// reported when several differ.
void ExpectNear(const RwV3d& actual, const RwV3d& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Looks at the four rows only; the flags are not compared, so a product that is an identity by
// value passes without the identity bit.
void ExpectNearIdentity(const RwMatrix& m, float tolerance) {
    ExpectNear(m.right, {1, 0, 0}, tolerance);
    ExpectNear(m.up, {0, 1, 0}, tolerance);
    ExpectNear(m.at, {0, 0, 1}, tolerance);
    ExpectNear(m.pos, {0, 0, 0}, tolerance);
}

// The root of 4^k is 2^k, which a float holds exactly, so these can be compared with EXPECT_EQ.
// The inverse root of zero is 0, not infinity, and callers can multiply by it without producing
// NaN.
TEST_F(Matrix, TableRootsAreExactAtPowersOfFourAndZeroGivesZero) {
    EXPECT_EQ(RwTableSqrt(4.0f), 2.0f);
    EXPECT_EQ(RwTableSqrt(0.25f), 0.5f);
    EXPECT_EQ(RwTableSqrt(1.0f), 1.0f);
    EXPECT_EQ(RwTableInvSqrt(4.0f), 0.5f);
    EXPECT_EQ(RwTableSqrt(0.0f), 0.0f);
    EXPECT_EQ(RwTableInvSqrt(0.0f), 0.0f);
    EXPECT_EQ(RwTableSqrt(-4.0f), 2.0f);  // the sign is ignored
}

TEST_F(Matrix, TableRootsStayWithinTheTableStep) {
    // The factor 1.37 is no power of two, so the 88 or so samples between 1e-6 and 1e6 fall on
    // different mantissas as well as different exponents.
    for (float x = 1e-6f; x < 1e6f; x *= 1.37f) {
        // Dividing by the true root makes the bound relative: 5e-4 is 0.05 percent at either end
        // of the range.
        EXPECT_NEAR(RwTableSqrt(x) / std::sqrt(x), 1.0f, 5e-4f) << x;
        EXPECT_NEAR(RwTableInvSqrt(x) * std::sqrt(x), 1.0f, 5e-4f) << x;
    }
}

TEST_F(Matrix, NormalisingAZeroVectorRaisesError25) {
    // The nines show that the output is really written: a call that returned early would leave
    // them in place.
    RwV3d out = {9, 9, 9};
    const RwV3d zero = {0, 0, 0};
    EXPECT_EQ(RwVector3Normalize(&out, &zero), 0.0f);
    EXPECT_EQ(PendingError(), RwErrZeroLengthVector);
    ExpectNear(out, zero, 0.0f);
    RwV2d out2 = {9, 9};
    const RwV2d zero2 = {0, 0};
    EXPECT_EQ(RwVector2Normalize(&out2, &zero2), 0.0f);
    EXPECT_EQ(PendingError(), RwErrZeroLengthVector);
}

// Uses the 3-4-5 triangle, so the length is 5 and the unit vector is (0.6, 0.8, 0).
TEST_F(Matrix, NormalisingGivesAUnitVectorAndTheLength) {
    const RwV3d in = {3, 4, 0};
    RwV3d out;
    EXPECT_NEAR(RwVector3Normalize(&out, &in), 5.0f, 5e-3f);
    ExpectNear(out, {0.6f, 0.8f, 0}, 1e-3f);
    // The quick form returns the reciprocal of the length, 1 / 5 = 0.2, where the full form
    // returns the length itself.
    EXPECT_NEAR(RwVector3NormalizeQuick(&out, &in), 0.2f, 1e-4f);
    EXPECT_EQ(PendingError(), RwErrNoError);
    const RwV2d in2 = {0, -2};
    EXPECT_NEAR(RwVector2Length(&in2), 2.0f, 1e-6f);
}

// Every combining operation with a combine value outside 0-2.
struct BadCombineCase {
    // Becomes the last part of the test name, so it must be unique within the table and made of
    // letters, digits or underscores.
    const char* name;
    // A plain function pointer: the lambdas in the table may capture nothing and can only use
    // their arguments and namespace-scope constants.
    RwMatrix* (*call)(RwMatrix*, int32_t);
};

const RwV3d Axis = {0, 0, 1};
// A uniform scale by 2 with a translation of (1, 1, 1). Its flags are 0, so no routine can take it
// for a rotation or an identity.
const RwMatrix Other = {{2, 0, 0}, 0, {0, 2, 0}, 0, {0, 0, 2}, 0, {1, 1, 1}, 0};

const BadCombineCase BadCombineCases[] = {
    {"Scale", [](RwMatrix* m, int32_t c) { return RwMatrixScale(m, &Axis, c); }},
    {"Translate", [](RwMatrix* m, int32_t c) { return RwMatrixTranslate(m, &Axis, c); }},
    {"Rotate", [](RwMatrix* m, int32_t c) { return RwMatrixRotate(m, &Axis, 30.0f, c); }},
    {"RotateByCosineSine", [](RwMatrix* m, int32_t c) { return RwMatrixRotateByCosineSine(m, &Axis, 0.5f, 0.5f, c); }},
    {"Transform", [](RwMatrix* m, int32_t c) { return RwMatrixTransform(m, &Other, c); }},
};

// Has no SetUp of its own, so the test body must start the engine before its first matrix call.
class MatrixBadCombine : public testing::TestWithParam<BadCombineCase>, public RenderTest::EngineFixture {};

TEST_P(MatrixBadCombine, RaisesBadValueAndLeavesTheMatrix) {
    ASSERT_TRUE(StartEngine());
    // 3 is the first value past the valid range, and -1 catches a check that tests the upper bound
    // alone on a signed value.
    for (int32_t combine : {7, -1, 3}) {
        RwMatrix m = Rotation({1, 0, 0}, 20.0f);
        const RwMatrix before = m;
        EXPECT_EQ(GetParam().call(&m, combine), nullptr);
        EXPECT_EQ(PendingError(), RwErrBadValue);
        // Compares the raw bytes, flags and padding words included, so a half-finished combine or
        // a cleared flag would show as well.
        EXPECT_EQ(std::memcmp(&m, &before, sizeof(m)), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(All, MatrixBadCombine, testing::ValuesIn(BadCombineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Matrix, MultiplyingByAnIdentityCopiesTheOtherFlagsIncluded) {
    const RwMatrix identity = Identity();
    RwMatrix b = Other;
    // Combining the flags by AND would give 0x20003 & 0x1234 = 0. Getting 0x1234 back proves that
    // the other factor was copied whole.
    b.flags = 0x1234;
    RwMatrix out;
    RwMatrixMultiply(&out, &identity, &b);
    EXPECT_EQ(std::memcmp(&out, &b, sizeof(out)), 0);
    RwMatrixMultiply(&out, &b, &identity);
    EXPECT_EQ(std::memcmp(&out, &b, sizeof(out)), 0);
}

// The rotation carries both low bits and b only the first, so the product gets 3 & 1 = 1.
TEST_F(Matrix, AProductKeepsTheFlagsBothFactorsShare) {
    const RwMatrix a = Rotation({0, 1, 0}, 40.0f);
    RwMatrix b = Rotation({1, 0, 0}, 10.0f);
    b.flags = RwMatrixFlagNormal;
    RwMatrix out;
    RwMatrixMultiply(&out, &a, &b);
    EXPECT_EQ(out.flags, RwMatrixFlagNormal);
}

TEST_F(Matrix, TheInverseOfARotationUndoesIt) {
    RwMatrix source = Rotation({1, 2, 3}, 37.0f);
    const RwV3d move = {5, -6, 7};
    // Post-concatenation adds the move after the rotation and keeps the rotation flags, so the
    // source is still eligible for the inverse that expects a rigid transform.
    RwMatrixTranslate(&source, &move, RwCombinePostConcat);
    RwMatrix inverse;
    RwMatrixInvert(&inverse, &source);
    EXPECT_EQ(inverse.flags, RwMatrixFlagRotation);
    RwMatrix product;
    RwMatrixMultiply(&product, &inverse, &source);
    ExpectNearIdentity(product, 2e-3f);
}

TEST_F(Matrix, TheGeneralInverseUndoesScaleAndShear) {
    // The determinant is 2 * 3 * 4 = 24, so an inverse exists. With flags 0 the matrix claims no
    // property that would permit a transpose.
    RwMatrix source = {{2, 1, 0}, 0, {0, 3, 0}, 0, {1, 0, 4}, 0, {1, 2, 3}, 0};
    RwMatrix inverse;
    RwMatrixInvert(&inverse, &source);
    EXPECT_EQ(inverse.flags, 0u);
    RwMatrix product;
    RwMatrixMultiply(&product, &source, &inverse);
    ExpectNearIdentity(product, 1e-5f);
    const RwMatrix identity = Identity();
    RwMatrixInvert(&inverse, &identity);
    // An identity comes back byte for byte, so its flags survive where the general case above
    // reports 0.
    EXPECT_EQ(std::memcmp(&inverse, &identity, sizeof(identity)), 0);
}

// The up axis gets length 2 but stays perpendicular to the others, so only the orthogonal bit can
// remain.
RwMatrix ScaledUp() {
    RwMatrix m = Identity();
    m.up.y = 2.0f;
    return m;
}

// The position counts towards the identity error but not towards the other two, so just the
// identity bit is lost.
RwMatrix Translated() {
    RwMatrix m = Identity();
    m.pos = {1, 0, 0};
    return m;
}

// Comparisons with NaN are false, so a flag may be set only when its error is shown to be within
// tolerance. Testing for "error too large" instead would leave the flags on.
RwMatrix WithNaN() {
    RwMatrix m = Identity();
    m.right.x = std::nanf("");
    return m;
}

// The up axis has length 1, since 0.36 + 0.64 = 1, but its dot product with right is 0.6. The
// normal bit stays and the orthogonal bit goes.
RwMatrix Sheared() {
    RwMatrix m = Identity();
    m.up = {0.6f, 0.8f, 0};
    return m;
}

TEST_F(Matrix, OptimizeSetsTheFlagsTheErrorsAllow) {
    const std::pair<RwMatrix, uint32_t> rows[] = {
        {Identity(), 0x20003}, {Rotation({0, 0, 1}, 30.0f), 3}, {ScaledUp(), 2},
        {Translated(), 3},     {Sheared(), 1},                  {WithNaN(), 0},
    };
    for (const auto& [matrix, flags] : rows) {
        RwMatrix m = matrix;
        // Starts with the three bits on, so a row passes only if the call also clears those that
        // no longer hold.
        m.flags = 0x20003;
        EXPECT_EQ(RwMatrixOptimize(&m, nullptr)->flags, flags);
    }
    RwMatrix loose = ScaledUp();
    // The scaled matrix has a normal error of (4 - 1)² = 9 and an identity error of 1, both far
    // below 100, so even the identity bit is granted.
    const RwMatrixTolerance wide = {100, 100, 100};
    EXPECT_EQ(RwMatrixOptimize(&loose, &wide)->flags, 0x20003u);
}

TEST_F(Matrix, OrthoNormalizeRebuildsAZeroAtFromRightAndUp) {
    // The identity bit is set on a matrix that is none. The result must be worked out from the
    // axes all the same: at becomes right × up = (0, 0, 1).
    RwMatrix m = {{2, 0, 0}, 0x20000, {0, 3, 0}, 0, {0, 0, 0}, 0, {4, 5, 6}, 0};
    RwMatrix out = m;
    RwMatrixOrthoNormalize(&out, &m);
    ExpectNear(out.right, {1, 0, 0}, 1e-3f);
    ExpectNear(out.up, {0, 1, 0}, 1e-3f);
    ExpectNear(out.at, {0, 0, 1}, 1e-3f);
    ExpectNear(out.pos, {4, 5, 6}, 0.0f);
    EXPECT_EQ(out.flags, RwMatrixFlagRotation);
}

TEST_F(Matrix, OrthoNormalizeKeepsTheLeastSkewedPair) {
    // right and up are far from orthogonal; at is orthogonal to right, so (at, right) stay.
    RwMatrix m = {{1, 0, 0}, 0, {0.5f, 1, 0}, 0, {0, 0, 1}, 0, {0, 0, 0}, 0};
    // Source and destination are the same matrix, so the rows must be read before they are
    // overwritten.
    RwMatrixOrthoNormalize(&m, &m);
    ExpectNear(m.right, {1, 0, 0}, 1e-3f);
    ExpectNear(m.at, {0, 0, 1}, 1e-3f);
    ExpectNear(m.up, {0, 1, 0}, 1e-3f);
    EXPECT_LT(RwMatrixOrthogonalError(&m), 1e-5f);
    EXPECT_LT(RwMatrixNormalError(&m), 1e-5f);
    // A determinant of +1 rather than -1 shows that the rebuilt axis did not mirror the frame.
    EXPECT_NEAR(RwMatrixDeterminant(&m), 1.0f, 1e-3f);
}

TEST_F(Matrix, RotationsFollowTheRowVectorConvention) {
    const RwMatrix m = Rotation({0, 0, 1}, 90.0f);
    EXPECT_EQ(m.flags, RwMatrixFlagRotation);
    // The x axis turns into the y axis.
    ExpectNear(m.right, {0, 1, 0}, 1e-5f);
    // The rows are the images of the axes: a quarter turn about z takes y to -x.
    ExpectNear(m.up, {-1, 0, 0}, 1e-5f);
    // Pre-combining applies the new rotation first.
    RwMatrix m2 = Rotation({0, 0, 1}, 90.0f);
    const RwV3d move = {1, 0, 0};
    RwMatrixTranslate(&m2, &move, RwCombinePostConcat);
    RwMatrix m3 = m2;
    const RwV3d xAxis = {1, 0, 0};
    RwMatrixRotate(&m3, &xAxis, 90.0f, RwCombinePreConcat);
    ExpectNear(m3.pos, {1, 0, 0}, 1e-5f);
    RwMatrixRotate(&m2, &xAxis, 90.0f, RwCombinePostConcat);
    ExpectNear(m2.pos, {1, 0, 0}, 1e-5f);
    // This is the check that tells the two orders apart, as the position lies on the rotation axis
    // and stays put either way. Applied last, the turn about x takes right from (0, 1, 0) to (0,
    // 0, 1).
    ExpectNear(m2.right, {0, 0, 1}, 1e-5f);
}

struct FlagRuleCase {
    const char* name;
    RwMatrix* (*call)(RwMatrix*);
    // The expected low bits only; the test adds the extra 0x100 itself.
    uint32_t flags;
    RwV3d pos;
};

const RwV3d Step = {1, 2, 3};

// Combine values 0, 1 and 2 are replace, pre and post. Translating drops the identity bit and
// keeps the other two, while scaling drops all three. Scaling first leaves the old position alone;
// scaling last multiplies it per axis, so (10, 20, 30) becomes (10, 40, 90).
const FlagRuleCase FlagRuleCases[] = {
    {"TranslateReplace", [](RwMatrix* m) { return RwMatrixTranslate(m, &Step, 0); }, 0x3, {1, 2, 3}},
    {"TranslatePre", [](RwMatrix* m) { return RwMatrixTranslate(m, &Step, 1); }, 0x3, {11, 22, 33}},
    {"TranslatePost", [](RwMatrix* m) { return RwMatrixTranslate(m, &Step, 2); }, 0x3, {11, 22, 33}},
    {"ScaleReplace", [](RwMatrix* m) { return RwMatrixScale(m, &Step, 0); }, 0x0, {0, 0, 0}},
    {"ScalePre", [](RwMatrix* m) { return RwMatrixScale(m, &Step, 1); }, 0x0, {10, 20, 30}},
    {"ScalePost", [](RwMatrix* m) { return RwMatrixScale(m, &Step, 2); }, 0x0, {10, 40, 90}},
};

class MatrixFlagRules : public testing::TestWithParam<FlagRuleCase>, public RenderTest::EngineFixture {};

TEST_P(MatrixFlagRules, KeepTheFlagsByTheirRule) {
    ASSERT_TRUE(StartEngine());
    RwMatrix m = Identity();
    // The position is not zero although the identity bit is set next, so an operation that trusted
    // the bit and ignored the position would miss the expected sums.
    m.pos = {10, 20, 30};
    m.flags = 0x20003 | 0x100;  // bits outside the three stay
    ASSERT_EQ(GetParam().call(&m), &m);
    EXPECT_EQ(m.flags, GetParam().flags | 0x100);
    ExpectNear(m.pos, GetParam().pos, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(All, MatrixFlagRules, testing::ValuesIn(FlagRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Matrix, ErrorMeasuresAndDeterminant) {
    // Normal error sums (length² - 1)²: 3² + 1² + 0². Orthogonal error sums squared dot products,
    // of which only right · up = 2 is not zero. Identity error sums squared differences, 1 + 1 + 4
    // + 1 = 7. The determinant is 2 * 1 * -1.
    const RwMatrix m = {{2, 0, 0}, 0, {1, 1, 0}, 0, {0, 0, -1}, 0, {1, 0, 0}, 0};
    EXPECT_FLOAT_EQ(RwMatrixNormalError(&m), 9.0f + 1.0f + 0.0f);
    EXPECT_FLOAT_EQ(RwMatrixOrthogonalError(&m), 0.0f + 0.0f + 4.0f);
    EXPECT_FLOAT_EQ(RwMatrixIdentityError(&m), 1.0f + 1.0f + 4.0f + 1.0f);
    EXPECT_FLOAT_EQ(RwMatrixDeterminant(&m), -2.0f);
}

TEST_F(Matrix, CreatedMatricesAreIdentitiesFromThePool) {
    RwMatrix* m = RwMatrixCreate();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->flags, 0x20003u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m) % 16, 0u);
    EXPECT_TRUE(RwMatrixDestroy(m));
}

// Runs the default product and then marks it with an offset of 1000, which lets the test see which
// routine was called.
void CountingMultiply(RwMatrix* out, const RwMatrix* a, const RwMatrix* b) {
    RwMatrixDefaultMultiply(out, a, b);
    out->pos.x += 1000.0f;
}

TEST_F(Matrix, TheMultiplyRoutineIsReplaceable) {
    EXPECT_TRUE(RwMatrixSetMultiplyRoutine(CountingMultiply));
    RwMatrix out;
    // By default the position is (1, 1, 1) * 2 + (1, 1, 1) = (3, 3, 3), hence 1003 with the marker
    // and 3 without it.
    RwMatrixMultiply(&out, &Other, &Other);
    EXPECT_FLOAT_EQ(out.pos.x, 1003.0f);
    // Null puts the default routine back.
    RwMatrixSetMultiplyRoutine(nullptr);
    RwMatrixMultiply(&out, &Other, &Other);
    EXPECT_FLOAT_EQ(out.pos.x, 3.0f);
}

}  // namespace
