#include "display/water/ShoreWaveStrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <tuple>

namespace {

using ED::CShoreWaveStrip;
using CVertex = CShoreWaveStrip::SVertex;

constexpr float Water = 2000.0f;

// A region at (0, 0) whose water lies at 2000 everywhere, every node with
// shore waves, over the terrain the test gives.
CShoreWaveStrip::SSource Source(std::function<float(int32_t, int32_t)> terrain) {
    CShoreWaveStrip::SSource source;
    source.terrainHeight = std::move(terrain);
    source.waterHeight = [](int32_t, int32_t) { return Water; };
    source.drawsShoreWave = [](int32_t, int32_t) { return true; };
    return source;
}

uint32_t Alpha(const CVertex& v) {
    return v.color >> 24;
}

// True when (-dy, dx) of the point's normal points from the point towards `water`.
bool FacesWater(const CVertex& v, float waterX, float waterY) {
    return v.nx * (waterX - v.x) + v.ny * (waterY - v.y) > 0.0f;
}

TEST(ShoreWaveStrip, AStraightShoreIsOneOpenContourThatFadesOutAtBothEnds) {
    // Dry from column 16 on: the shore runs down the region, the water lies left.
    CShoreWaveStrip strip;
    strip.Build(Source([](int32_t x, int32_t) { return x >= 16 ? 3000.0f : 1000.0f; }), 0, 0);
    ASSERT_EQ(strip.GetContours().size(), 1u);
    EXPECT_FALSE(strip.GetContours()[0].closed);
    // Every cell of column 15 crossed once: 33 points on the row edges.
    EXPECT_EQ(strip.GetContours()[0].points.size(), 33u);
    for (const auto& point : strip.GetContours()[0].points) {
        EXPECT_FLOAT_EQ(point.x, 1500.0f + 100.0f * 1000.0f / 2000.0f);
        EXPECT_FLOAT_EQ(point.z, Water);
    }
    const std::vector<CVertex>& vertices = strip.GetVertices();
    ASSERT_GE(vertices.size(), 6u);
    for (size_t i = 0; i < vertices.size(); ++i) {
        const bool end = i < 2 || i + 2 >= vertices.size();
        EXPECT_EQ(Alpha(vertices[i]), end ? 0u : 255u) << i;
        EXPECT_LT(vertices[i].nx, -0.99f) << i;
    }
    // Inner on the line (v 0), outer 300 units over the water (v 2).
    EXPECT_FLOAT_EQ(vertices[2].x - vertices[3].x, 300.0f);
    EXPECT_FLOAT_EQ(vertices[2].v, 0.0f);
    EXPECT_FLOAT_EQ(vertices[3].v, 2.0f);
    // Resampled every 15 units or more; u runs at 1/300 per unit.
    for (size_t i = 2; i + 2 < vertices.size(); i += 2) {
        EXPECT_GE(vertices[i + 2].y - vertices[i].y, 15.0f);
        EXPECT_NEAR(vertices[i].u, (vertices[i].y - vertices[0].y) / 300.0f, 1e-4f);
    }
}

TEST(ShoreWaveStrip, ASaddleCellJoinsItsDryCornersAndCutsOffTheWetOnes) {
    // Nodes (5, 5) and (6, 6) dry: cell (5, 5) has them on one diagonal.
    CShoreWaveStrip strip;
    strip.Build(Source([](int32_t x, int32_t y) {
                    return (x == 5 && y == 5) || (x == 6 && y == 6) ? 3000.0f : 1000.0f;
                }),
                0, 0);
    EXPECT_EQ(strip.GetCase(5, 5), 5);
    ASSERT_EQ(strip.GetContours().size(), 1u);
    const CShoreWaveStrip::SContour& contour = strip.GetContours()[0];
    EXPECT_TRUE(contour.closed);
    // Six cells with one segment and the saddle's two, the first point again at the end.
    ASSERT_EQ(contour.points.size(), 9u);
    // Each wet corner of the saddle is cut off by a piece of its own: the
    // points on its top and right edges follow each other, as do those on
    // its left and bottom edges.
    const auto at = [](const CShoreWaveStrip::SPoint& p, float x, float y) {
        return std::fabs(p.x - x) < 1.0f && std::fabs(p.y - y) < 1.0f;
    };
    const auto consecutive = [&](float x1, float y1, float x2, float y2) {
        for (size_t i = 0; i + 1 < contour.points.size(); ++i) {
            const auto& a = contour.points[i];
            const auto& b = contour.points[i + 1];
            if ((at(a, x1, y1) && at(b, x2, y2)) || (at(a, x2, y2) && at(b, x1, y1)))
                return true;
        }
        return false;
    };
    // Both corners of each edge lie 1000 from the water: the points sit halfway.
    const float top = 550.0f;    // on y = 500
    const float right = 550.0f;  // on x = 600
    EXPECT_TRUE(consecutive(top, 500.0f, 600.0f, right));
    EXPECT_TRUE(consecutive(500.0f, right, top, 600.0f));
}

// A round lake: terrain rising from the centre, the water line at radius 1000.
float Bowl(int32_t x, int32_t y) {
    const float dx = static_cast<float>(x) * 100.0f - 1600.0f, dy = static_cast<float>(y) * 100.0f - 1600.0f;
    return 1000.0f + std::sqrt(dx * dx + dy * dy);
}

TEST(ShoreWaveStrip, ARoundLakeIsOneClosedContourWithWholeRepeatsAndNormalsOverTheWater) {
    CShoreWaveStrip strip;
    strip.Build(Source(&Bowl), 0, 0);
    ASSERT_EQ(strip.GetContours().size(), 1u);
    EXPECT_TRUE(strip.GetContours()[0].closed);
    const std::vector<CVertex>& vertices = strip.GetVertices();
    ASSERT_GE(vertices.size(), 8u);
    const CVertex& first = vertices.front();
    const CVertex& last = vertices[vertices.size() - 2];
    EXPECT_FLOAT_EQ(first.x, last.x);
    EXPECT_FLOAT_EQ(first.y, last.y);
    // About 2 pi x 1000 units round: 21 repeats of 300.
    EXPECT_NEAR(last.u, 21.0f, 1e-3f);
    EXPECT_FLOAT_EQ(first.nx, last.nx);
    for (size_t i = 0; i < vertices.size(); ++i) {
        EXPECT_EQ(Alpha(vertices[i]), 255u) << i;
        EXPECT_TRUE(FacesWater(vertices[i], 1600.0f, 1600.0f)) << i;
        EXPECT_NEAR(std::hypot(vertices[i].nx, vertices[i].ny), 1.0f, 1e-4f) << i;
    }
}

TEST(ShoreWaveStrip, AnIslandsNormalsPointAwayFromIt) {
    CShoreWaveStrip strip;
    strip.Build(Source([](int32_t x, int32_t y) { return 5000.0f - Bowl(x, y) * 2.0f + 1000.0f; }), 0, 0);
    ASSERT_EQ(strip.GetContours().size(), 1u);
    for (const CVertex& v : strip.GetVertices())
        EXPECT_FALSE(FacesWater(v, 1600.0f, 1600.0f));
}

TEST(ShoreWaveStrip, EveryQuadIsDrawnInBothWindings) {
    CShoreWaveStrip strip;
    strip.Build(Source(&Bowl), 0, 0);
    const std::vector<uint16_t>& indices = strip.GetIndices();
    ASSERT_EQ(indices.size() % 12, 0u);
    EXPECT_EQ(indices.size() / 12, strip.GetVertices().size() / 2 - 1);
    std::set<std::tuple<int, int, int>> triangles;
    const auto canonical = [](int a, int b, int c) {
        // The same winding starts at its smallest index.
        if (b < a && b < c)
            return std::make_tuple(b, c, a);
        if (c < a && c < b)
            return std::make_tuple(c, a, b);
        return std::make_tuple(a, b, c);
    };
    for (size_t i = 0; i < indices.size(); i += 3)
        triangles.insert(canonical(indices[i], indices[i + 1], indices[i + 2]));
    for (size_t i = 0; i < indices.size(); i += 3)
        EXPECT_TRUE(triangles.count(canonical(indices[i], indices[i + 2], indices[i + 1])) == 1) << i;
    // The first quad as laid out.
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.begin() + 12),
              (std::vector<uint16_t>{1, 0, 2, 3, 1, 2, 0, 1, 2, 1, 3, 2}));
}

TEST(ShoreWaveStrip, CellsWithoutShoreWavesTakeNoPart) {
    CShoreWaveStrip::SSource source = Source(&Bowl);
    source.drawsShoreWave = [](int32_t x, int32_t) { return x >= 4; };
    CShoreWaveStrip strip;
    strip.Build(source, 0, 0);
    for (int32_t y = 0; y < CShoreWaveStrip::Cells; ++y)
        for (int32_t x = 0; x < 16; ++x)
            EXPECT_EQ(strip.GetCase(x, y), 0) << x << "," << y;
    // The lake's left part is gone: the rest is an open contour.
    ASSERT_FALSE(strip.GetContours().empty());
    EXPECT_FALSE(strip.GetContours()[0].closed);
    EXPECT_EQ(Alpha(strip.GetVertices().front()), 0u);
}

TEST(ShoreWaveStrip, NoShoreGivesNoStrip) {
    CShoreWaveStrip strip;
    strip.Build(Source([](int32_t, int32_t) { return 1000.0f; }), 0, 0);
    EXPECT_TRUE(strip.GetContours().empty());
    EXPECT_TRUE(strip.GetVertices().empty());
    EXPECT_TRUE(strip.GetIndices().empty());
}

}  // namespace
