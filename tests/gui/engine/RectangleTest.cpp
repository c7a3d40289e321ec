/*
 * Pins down the arithmetic of the GUI rectangle: shrinking, signs at construction, the point test,
 * fitting into an outer rectangle and equality. The table tests copy a start rectangle, call the
 * changing method on the copy, and compare both its answer and the four values it leaves. Those
 * comparisons go through the rectangle's own operator==, so the last test, which checks that
 * operator, carries the others.
 */
#include "gui/engine/Rectangle.h"

#include <gtest/gtest.h>

namespace {

using EGUIX::CRectangle;

struct RectangleCase {
    const char* name;
    CRectangle before;
    float shrink;
    CRectangle after;
    bool collapsed;
};

class RectangleShrinkTest : public testing::TestWithParam<RectangleCase> {};

TEST_P(RectangleShrinkTest, MovesTheSidesInwards) {
    const RectangleCase& c = GetParam();
    CRectangle r = c.before;
    // The answer is true when a side would have gone below zero. Width 8 less 5 on both sides is
    // -2, so it becomes 0 at the centre, 10 + 4 = 14. Width 10 ends at exactly 0 and still answers
    // false.
    EXPECT_EQ(r.Shrink(c.shrink), c.collapsed);
    EXPECT_EQ(r, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RectangleShrinkTest,
    testing::Values(RectangleCase{"Inwards", {10, 20, 100, 50}, 5, {15, 25, 90, 40}, false},
                    RectangleCase{"Outwards", {10, 20, 100, 50}, -5, {5, 15, 110, 60}, false},
                    RectangleCase{"WidthCollapsesToItsCentre", {10, 20, 8, 50}, 5, {14, 25, 0, 40}, true},
                    RectangleCase{"BothCollapse", {0, 0, 4, 6}, 10, {2, 3, 0, 0}, true},
                    RectangleCase{"ExactlyToZero", {0, 0, 10, 10}, 5, {5, 5, 0, 0}, false}),
    [](const testing::TestParamInfo<RectangleCase>& info) { return info.param.name; });

TEST(Rectangle, ConstructionNormalisesNegativeSizes) {
    // A negative size moves the origin: x is 100 - 20 = 80 and the width becomes 20.
    EXPECT_EQ(CRectangle(100, 50, -20, -10), CRectangle(80, 40, 20, 10));
    const CRectangle r(1, 2, 3, 4);
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.h, 4);
}

struct ContainsCase {
    float x, y;
    bool inside;
};

class RectangleContainsTest : public testing::TestWithParam<ContainsCase> {};

TEST_P(RectangleContainsTest, IncludesTheEdges) {
    const CRectangle r(10, 20, 30, 40);
    // The far edges belong to the rectangle: 10 + 30 = 40 and 20 + 40 = 60 are inside, 40.1 and
    // 60.1 are not.
    EXPECT_EQ(r.Contains(GetParam().x, GetParam().y), GetParam().inside);
}

INSTANTIATE_TEST_SUITE_P(Rows, RectangleContainsTest,
                         testing::Values(ContainsCase{10, 20, true}, ContainsCase{40, 60, true},
                                         ContainsCase{25, 40, true}, ContainsCase{9.9f, 30, false},
                                         ContainsCase{40.1f, 30, false}, ContainsCase{25, 60.1f, false}));

struct KeepInsideCase {
    const char* name;
    CRectangle before;
    CRectangle after;
    bool changed;
};

class RectangleKeepInsideTest : public testing::TestWithParam<KeepInsideCase> {};

TEST_P(RectangleKeepInsideTest, InA1024By768Screen) {
    const KeepInsideCase& c = GetParam();
    CRectangle r = c.before;
    // Moving is preferred to cutting: 900 + 200 passes 1024, so x becomes 824 and the width stays.
    // A width of 2000 cannot fit, so it is cut to 1024 at x 0.
    EXPECT_EQ(r.KeepInside(CRectangle(0, 0, 1024, 768)), c.changed);
    EXPECT_EQ(r, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RectangleKeepInsideTest,
    testing::Values(KeepInsideCase{"Inside", {10, 10, 100, 100}, {10, 10, 100, 100}, false},
                    KeepInsideCase{"PastTheRightEdge", {900, 10, 200, 100}, {824, 10, 200, 100}, true},
                    KeepInsideCase{"WiderThanTheOuter", {300, 10, 2000, 100}, {0, 10, 1024, 100}, true},
                    KeepInsideCase{"LeftAndAbove", {-5, -7, 10, 10}, {0, 0, 10, 10}, true},
                    KeepInsideCase{"BelowTheBottom", {0, 700, 10, 100}, {0, 668, 10, 100}, true}),
    [](const testing::TestParamInfo<KeepInsideCase>& info) { return info.param.name; });

TEST(Rectangle, EqualityComparesAllFourValues) {
    EXPECT_EQ(CRectangle(1, 2, 3, 4), CRectangle(1, 2, 3, 4));
    EXPECT_FALSE(CRectangle(1, 2, 3, 4) == CRectangle(1, 2, 3, 5));
    EXPECT_FALSE(CRectangle(1, 2, 3, 4) == CRectangle(0, 2, 3, 4));
}

}  // namespace
