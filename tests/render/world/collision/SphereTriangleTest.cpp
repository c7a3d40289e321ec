/*
 * Runs the sphere against triangle test on a table of cases and checks its answer together with
 * what it wrote to its two outputs. Both outputs start as a marker value, so a case can tell how
 * far the test got: nothing written, the normal alone, or normal and distance. A miss may
 * therefore still leave outputs behind, which a caller must not read as a hit.
 */
#include "../TestEngine.h"

#include "render/world/collision/RpCollisionSphereTriangle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr float Unset = 12345.0f;

// The distance here is signed and not divided by the radius: height 2 with radius 2 expects 2.
struct SphereCase {
    const char* name;
    RwV3d center;
    float radius;
    RwV3d v0, v1, v2;
    int32_t hit;
    bool normalWritten;
    RwV3d normal;  // checked when written
    bool distanceWritten;
    float distance;  // checked when written
};

// The engine gives the square root tables.
class SphereTriangle : public testing::TestWithParam<SphereCase> {
protected:
    void SetUp() override { ASSERT_TRUE(engine.Start()); }
    WorldTest::TestEngine engine;
};

TEST_P(SphereTriangle, AnswersAndWritesOnlyWhatItsStepsReached) {
    const SphereCase& c = GetParam();
    RwV3d normal = {Unset, Unset, Unset};
    float distance = Unset;
    EXPECT_EQ(RpCollisionTestSphereTriangle(&c.center, c.radius, &c.v0, &c.v1, &c.v2, &normal, &distance), c.hit);
    if (c.normalWritten) {
        // The table inverse square root is close, not exact.
        EXPECT_NEAR(normal.x, c.normal.x, 1e-3f);
        EXPECT_NEAR(normal.y, c.normal.y, 1e-3f);
        EXPECT_NEAR(normal.z, c.normal.z, 1e-3f);
    } else {
        // EXPECT_EQ suits the marker, since an output left alone keeps exactly the value it was
        // given.
        EXPECT_EQ(normal.x, Unset);
    }
    if (c.distanceWritten)
        EXPECT_NEAR(distance, c.distance, 2e-3f);
    else
        EXPECT_EQ(distance, Unset);
}

constexpr RwV3d A = {-1, -1, 0};
constexpr RwV3d B = {1, -1, 0};
constexpr RwV3d C = {0, 1, 0};
constexpr RwV3d Up = {0, 0, 1};

// In PlaneTooFar the edges (2, 0, 0) and (1, 2, 3) give the normal (0, -6, 4) / 7.211, and the
// centre lies 0.832 from that plane, beyond the radius 0.5. BeyondAnEdge is 0.5 from both plane
// and edge line, so 0.707 from the edge itself against 0.7. BeyondACorner is within 0.8 of the
// lower edge's line, at 0.6, but 0.849 from the corner.
INSTANTIATE_TEST_SUITE_P(
    Cases, SphereTriangle,
    testing::Values(
        SphereCase{"CentreInsideInItsPlane", {0, 0, 0}, 0.5f, A, B, C, 1, true, Up, true, 0},
        SphereCase{"AllCornersBeyondInX", {-5, 0, 0}, 1, A, B, C, 0, false, {}, false, 0},
        SphereCase{"AllCornersBelowInX", {5, 0, 0}, 1, A, B, C, 0, false, {}, false, 0},
        SphereCase{"TouchingACornerExactly", {1, -1, 1}, 1, A, B, C, 1, true, Up, true, 1},
        SphereCase{"CollinearCorners", {0, 0, 0}, 5, {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, 0, false, {}, false, 0},
        SphereCase{"RadiusOneAtHeightTwoMissesByZ", {0, 0, 2}, 1, A, B, C, 0, false, {}, false, 0},
        SphereCase{"RadiusTwoAtHeightTwoHits", {0, 0, 2}, 2, A, B, C, 1, true, Up, true, 2},
        SphereCase{"BelowThePlaneGivesANegativeDistance", {0, 0, -0.5f}, 1, A, B, C, 1, true, Up, true, -0.5f},
        SphereCase{"PlaneTooFar", {0, 0, 3}, 0.5f, {-1, -1, 0}, {1, -1, 0}, {0, 1, 3}, 0, true,
                   {0, -0.8321f, 0.5547f}, false, 0},
        SphereCase{"BeyondAnEdgeMissesByTheEdgeTest", {0, -1.5f, 0.5f}, 0.7f, A, B, C, 0, true, Up, true, 0.5f},
        SphereCase{"BeyondACornerMissesByTheNearestCorner", {1.6f, -1.6f, 0}, 0.8f, A, B, C, 0, true, Up, true, 0},
        SphereCase{"OverlappingAnEdgeHits", {0, -1.5f, 0}, 0.6f, A, B, C, 1, true, Up, true, 0}),
    [](const testing::TestParamInfo<SphereCase>& info) { return std::string(info.param.name); });

}  // namespace
