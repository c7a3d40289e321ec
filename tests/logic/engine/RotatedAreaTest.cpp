/*
 * Checks the fixed-point rotation, the angle conversions and the walker that lists the grid cells
 * under a turned rectangle. Fixed-point angles are degrees times 256, while the float functions
 * work in radians and the field type stores degrees. The walker tests go through Walk, which
 * collects the cells in the order visited, so they can check order and repeats as well as
 * coverage. Rotation is only exact to one unit, hence the loose bounds for turned rectangles and
 * the exact lists at angle zero.
 */
#include "core/MemoryStream.h"
#include "core/TypeHandler.h"
#include "logic/engine/GridAreaWalker.h"
#include "logic/engine/RotatedArea.h"
#include "logic/interfaces/C2DVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

using Cells = std::vector<std::pair<int32_t, int32_t>>;

// The walker is taken by value and GetCell is asked only while HasMore holds, so an empty area
// gives an empty list.
Cells Walk(EGL::CGridAreaWalker walker) {
    Cells cells;
    for (; walker.HasMore(); walker.Next()) {
        int32_t x = 0;
        int32_t y = 0;
        walker.GetCell(x, y);
        cells.emplace_back(x, y);
    }
    return cells;
}

struct RotationCase {
    // The name becomes part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    int32_t x;
    int32_t y;
    int32_t angle;
    int32_t expectedX;
    int32_t expectedY;
};

class RotateFixedTest : public testing::TestWithParam<RotationCase> {};

TEST_P(RotateFixedTest, TurnsCounterClockwiseWithinOneUnit) {
    const RotationCase& c = GetParam();
    int32_t x = c.x;
    int32_t y = c.y;
    EGL::RotateFixed(x, y, c.angle);
    EXPECT_NEAR(x, c.expectedX, 1);
    EXPECT_NEAR(y, c.expectedY, 1);
}

// A quarter turn is 90 * 256 = 23040. Turning (0, 100) by 34560, which is 135 degrees, gives -100
// * sin 135 and 100 * cos 135, both about -71.
INSTANTIATE_TEST_SUITE_P(
    Angles, RotateFixedTest,
    testing::Values(RotationCase{"QuarterTurn", 100, 0, 23040, 0, 100},
                    RotationCase{"HalfTurn", 100, 0, 46080, -100, 0},
                    RotationCase{"MinusQuarter", 100, 0, -23040, 0, -100},
                    RotationCase{"PastMinusQuarterFolds", 100, 0, -34560, -71, -71},
                    RotationCase{"PastQuarterFolds", 0, 100, 34560, -71, -71},
                    RotationCase{"ThreeQuarters", 100, 0, 69120, 0, -100},
                    RotationCase{"Eighth", 1000, 0, 11520, 707, 707},
                    RotationCase{"ZeroAngleUnchanged", 37, -5, 0, 37, -5},
                    RotationCase{"ZeroVectorUnchanged", 0, 0, 12345, 0, 0},
                    RotationCase{"NegativeVector", -300, 200, 23040, -200, -300}),
    [](const testing::TestParamInfo<RotationCase>& info) { return info.param.name; });

TEST(RotatedArea, AngleDifferenceFoldsIntoHalfTurn) {
    EXPECT_FLOAT_EQ(EGL::AngleDifference(0.0f, 1.0f), 1.0f);
    // The result is the second angle less the first, brought within half a turn: 4.0 becomes about
    // -2.28, the shorter way round.
    EXPECT_NEAR(EGL::AngleDifference(0.0f, 4.0f), 4.0f - 6.2831855f, 1e-6f);
    EXPECT_NEAR(EGL::AngleDifference(4.0f, 0.0f), 6.2831855f - 4.0f, 1e-6f);
    EXPECT_EQ(EGL::AngleDifference(2.5f, 2.5f), 0.0f);
}

TEST(RotatedArea, RadiansTruncateTowardZero) {
    EXPECT_EQ(EGL::RadiansToAngle256(1.5707964f), 23040);
    // One radian is about 14668 units, so -0.0001 is about -1.47: truncation gives -1 where
    // rounding down would give -2. The 0.73 of the next line becomes 0, not 1.
    EXPECT_EQ(EGL::RadiansToAngle256(-0.0001f), -1);
    EXPECT_EQ(EGL::RadiansToAngle256(0.00005f), 0);
}

TEST(RotatedArea, AngleFieldTypeWritesDegreesAndFoldsOnRead) {
    char text[64];
    const float angle = -1.5707964f;
    ASSERT_GT(EGL::AngleInDegreesType.ToText(text, sizeof(text), &angle), 0);
    // A negative angle is written a full turn higher: -90 comes out as 270.
    EXPECT_NEAR(std::strtod(text, nullptr), 270.0, 1e-3);
    const struct {
        const char* text;
        float radians;
    } rows[] = {{"90", 1.5707963f}, {"-90", 4.712389f}, {"360", 6.2831855f}, {"361", 0.0f}, {"-400", 0.0f}};
    for (const auto& row : rows) {
        // The start value matches no row, so a read that left it untouched would fail.
        float value = 7.0f;
        EGL::AngleInDegreesType.FromText(&value, row.text);
        EXPECT_NEAR(value, row.radians, 1e-5f) << row.text;
    }
    QN::CMemoryStream stream;
    const float quarter = 1.5707964f;
    EGL::AngleInDegreesType.Write(&stream, &quarter);
    stream.SetPosition(0);
    float degrees = 0.0f;
    ASSERT_EQ(stream.Read(&degrees, 4), 4u);
    EXPECT_NEAR(degrees, 90.0f, 1e-4f);
    stream.SetPosition(0);
    float back = 0.0f;
    EGL::AngleInDegreesType.Read(&back, &stream);
    EXPECT_NEAR(back, quarter, 1e-5f);
}

TEST(GridAreaWalker, AngleZeroCoversTheRectangleAroundTheBase) {
    // The corners come unsorted, x from 3 down to -2. The walker must still run row by row with x
    // rising, both ends included: 6 x 4 cells.
    const Cells cells = Walk(EGL::CGridAreaWalker(10, 20, 3, -1, -2, 2, 0));
    Cells expected;
    for (int32_t y = -1; y <= 2; ++y)
        for (int32_t x = -2; x <= 3; ++x)
            expected.emplace_back(10 + x, 20 + y);
    EXPECT_EQ(cells, expected);
}

TEST(GridAreaWalker, OneCellRectangleVisitsNothing) {
    EXPECT_TRUE(Walk(EGL::CGridAreaWalker(5, 5, 1, 1, 1, 1, 0)).empty());
    EXPECT_TRUE(Walk(EGL::CGridAreaWalker(5, 5, 1, 1, 1, 1, 11520)).empty());
}

TEST(GridAreaWalker, QuarterTurnCoversTheTurnedRectangleOnce) {
    // 0..4 x 0..1 turned by 90 degrees lies on -1..0 x 0..4.
    const Cells cells = Walk(EGL::CGridAreaWalker(0, 0, 0, 0, 4, 1, 23040));
    // A set drops repeats, so equal sizes mean that no cell came twice.
    const std::set<std::pair<int32_t, int32_t>> unique(cells.begin(), cells.end());
    EXPECT_EQ(unique.size(), cells.size());
    for (const auto& [x, y] : cells) {
        // The fixed-point rotation is exact to one unit.
        EXPECT_GE(x, -2);
        EXPECT_LE(x, 1);
        EXPECT_GE(y, -1);
        EXPECT_LE(y, 5);
    }
    EXPECT_GE(cells.size(), 10u);
}

TEST(GridAreaWalker, TurnedRectanglesVisitRowsInOrderWithoutRepeats) {
    // The angles span a full turn either way in steps of about 30.4 degrees, and after the first
    // none is a multiple of a quarter turn.
    for (int32_t angle = -92160; angle <= 92160; angle += 7777) {
        const Cells cells = Walk(EGL::CGridAreaWalker(50, 50, -3, -2, 4, 5, angle));
        ASSERT_FALSE(cells.empty()) << angle;
        const std::set<std::pair<int32_t, int32_t>> unique(cells.begin(), cells.end());
        EXPECT_EQ(unique.size(), cells.size()) << angle;
        // Within a row the next cell must be the direct neighbour, so a gap fails as well as a
        // step back.
        for (size_t i = 1; i < cells.size(); ++i)
            EXPECT_TRUE(cells[i].second > cells[i - 1].second ||
                        (cells[i].second == cells[i - 1].second && cells[i].first == cells[i - 1].first + 1))
                << angle;
        // The area is about 8 x 8 cells whatever the angle.
        EXPECT_GE(cells.size(), 40u) << angle;
        EXPECT_LE(cells.size(), 110u) << angle;
    }
}

TEST(GridAreaWalker, FromRectRoundsTheCornersOutward) {
    const EGL::C2DVector pos{1049.0f, 2051.0f};  // nearest cell (10, 21)
    // Position and corners are rounded separately. Adding them first would put the left edge at
    // floor(9.29) = 9 instead of 10 - 2 = 8.
    const Cells cells = Walk(EGL::CGridAreaWalker::FromRect(pos, {150.0f, -50.0f}, {-120.0f, 99.0f}, 0.0f));
    ASSERT_FALSE(cells.empty());
    // x: floor(-1.2) = -2 .. ceil(1.5) = 2; y: floor(-0.5) = -1 .. ceil(0.99) = 1.
    EXPECT_EQ(cells.front(), std::make_pair(8, 20));
    EXPECT_EQ(cells.back(), std::make_pair(12, 22));
    EXPECT_EQ(cells.size(), 15u);
}

}  // namespace
