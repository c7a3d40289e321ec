#include "logic/behaviours/leaders/LeaderPatrol.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using GGL::LeaderPatrol::Advance;
using GGL::LeaderPatrol::IsInLeg;
using GGL::LeaderPatrol::RemoveAt;

std::vector<int32_t> Walk(size_t count, int steps) {
    int32_t index = 1;
    bool down = false;
    std::vector<int32_t> seen{index};
    for (int i = 1; i < steps; ++i) {
        Advance(count, index, down);
        seen.push_back(index);
    }
    return seen;
}

TEST(LeaderPatrol, RoutesAreWalkedBackAndForth) {
    EXPECT_EQ(Walk(2, 5), (std::vector<int32_t>{1, 0, 1, 0, 1}));
    EXPECT_EQ(Walk(3, 7), (std::vector<int32_t>{1, 2, 1, 0, 1, 2, 1}));
    EXPECT_EQ(Walk(4, 8), (std::vector<int32_t>{1, 2, 3, 2, 1, 0, 1, 2}));
}

TEST(LeaderPatrol, RemovingAPointKeepsTheIndexOnTheRoute) {
    struct Row {
        size_t count;
        int32_t index;
        bool down;
        int32_t wantIndex;
        bool wantDown;
        bool goesOn;
    } rows[] = {
        {3, 2, false, 1, true, true},   // the last point: back onto the new last, walking down
        {3, 1, true, 0, true, true},    // counting down steps to the previous point
        {3, 0, true, 0, false, true},   // below 0 turns upwards
        {2, 1, false, 0, true, false},  // one point left: the patrol ends
        {3, 5, false, 5, false, false}, // an index off the route clears it
    };
    for (const Row& row : rows) {
        std::vector<EGL::C2DVector> points;
        for (size_t i = 0; i < row.count; ++i)
            points.push_back({static_cast<float>(i) * 1000.0f, 0.0f});
        int32_t index = row.index;
        bool down = row.down;
        EXPECT_EQ(RemoveAt(points, index, down), row.goesOn) << row.count << " " << row.index;
        if (row.goesOn) {
            EXPECT_EQ(index, row.wantIndex);
            EXPECT_EQ(down, row.wantDown);
        }
    }
}

TEST(LeaderPatrol, TerritoryIsTheWidenedEllipseAroundTheCurrentLeg) {
    const std::vector<EGL::C2DVector> points{{0.0f, 0.0f}, {1000.0f, 0.0f}, {1000.0f, 1000.0f}};
    // Leg 0 -> 1 while walking up to index 1.
    EXPECT_TRUE(IsInLeg(points, 1, false, {500.0f, 0.0f}, 0.0f));
    EXPECT_TRUE(IsInLeg(points, 1, false, {500.0f, 100.0f}, 50.0f));
    EXPECT_FALSE(IsInLeg(points, 1, false, {500.0f, 400.0f}, 50.0f));
    // Walking down to index 1 the leg is 2 -> 1.
    EXPECT_TRUE(IsInLeg(points, 1, true, {1000.0f, 500.0f}, 0.0f));
    EXPECT_FALSE(IsInLeg(points, 1, true, {500.0f, 0.0f}, 10.0f));
    // No route, no territory.
    EXPECT_FALSE(IsInLeg({}, 0, false, {0.0f, 0.0f}, 100.0f));
}

}  // namespace
