/*
 * Checks a record of which parts of a shadow map have casters in them, used to tell whether a box
 * in the world can receive a shadow. Reset sets the world-to-map matrix and clears the marks,
 * spheres and triangles then add marks, and Touches asks about a box through the same matrix. The
 * matrix must therefore be set before anything is added or converted with ToMap.
 */
#include "display/shadow/ShadowCoverage.h"

#include "platform/devices/d3dx9/D3DX9.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using ED::CShadowCoverage;

// World x and y 0 to 1000 onto the map, z sheared along x by `shear`.
D3DX9::D3DXMATRIX MapOf(float shear = 0.0f) {
    // Points are row vectors, so row 2 holds what z adds to x. With a shear of 1, the point (500,
    // 500, 300) lands at x 0.5 + 0.3 = 0.8 and y 0.5, where ground at x 800 also lies.
    D3DX9::D3DXMATRIX m{};
    m.m[0][0] = 0.001f;
    m.m[1][1] = 0.001f;
    m.m[2][0] = shear * 0.001f;
    m.m[2][2] = 1.0f;
    m.m[3][3] = 1.0f;
    return m;
}

struct SBox {
    float min[3];
    float max[3];
};

TEST(ShadowCoverage, StartsEmptyAndResetForgetsTheCasters) {
    CShadowCoverage coverage;
    const SBox everything{{0, 0, 0}, {1000, 1000, 0}};
    EXPECT_TRUE(coverage.IsEmpty());
    EXPECT_FALSE(coverage.Touches(everything.min, everything.max));
    coverage.Reset(MapOf(), 1024);
    coverage.AddSphere(500, 500, 0, 10);
    EXPECT_FALSE(coverage.IsEmpty());
    EXPECT_TRUE(coverage.Touches(everything.min, everything.max));
    // The same matrix again: the marks must go even when nothing else changes.
    coverage.Reset(MapOf(), 1024);
    EXPECT_TRUE(coverage.IsEmpty());
    EXPECT_FALSE(coverage.Touches(everything.min, everything.max));
}

// A caster's shadow reaches the ground under its sphere (somewhat widened),
// moved along the light by its height; beyond the map's edge the clamped
// texture repeats the edge.
TEST(ShadowCoverage, BoxesTouchTheCellsUnderTheCasters) {
    struct SCase {
        const char* name;
        float shear;
        float sphere[4];
        SBox box;
        bool touches;
    };
    // The box beside the caster starts at 520, just where the radius ends. The high box spans x
    // 200 to 220 at height 300, which the shear moves to 0.5 to 0.52, onto the shadow. A box at x
    // 1500 is clamped to the edge column, so its y range alone decides.
    const SCase cases[] = {
        {"under the caster", 0, {500, 500, 0, 20}, {{490, 490, 0}, {510, 510, 0}}, true},
        {"beside it", 0, {500, 500, 0, 20}, {{520, 490, 0}, {530, 510, 0}}, true},
        {"well away", 0, {500, 500, 0, 20}, {{600, 600, 0}, {700, 700, 0}}, false},
        {"across the box", 0, {500, 500, 0, 20}, {{0, 0, 0}, {1000, 1000, 0}}, true},
        {"the sheared shadow", 1, {500, 500, 300, 20}, {{780, 490, 0}, {820, 510, 0}}, true},
        {"not under the caster when sheared", 1, {500, 500, 300, 20}, {{490, 490, 0}, {510, 510, 0}}, false},
        {"a high box meets the shadow", 1, {500, 500, 0, 20}, {{200, 490, 300}, {220, 510, 300}}, true},
        {"beyond the edge, clamped", 0, {995, 500, 0, 20}, {{1500, 490, 0}, {1600, 510, 0}}, true},
        {"beyond the edge, elsewhere", 0, {995, 500, 0, 20}, {{1500, 900, 0}, {1600, 950, 0}}, false},
        {"below the map's corner", 0, {5, 5, 0, 10}, {{-300, -300, 0}, {-200, -200, 0}}, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CShadowCoverage coverage;
        coverage.Reset(MapOf(c.shear), 1024);
        coverage.AddSphere(c.sphere[0], c.sphere[1], c.sphere[2], c.sphere[3]);
        EXPECT_EQ(coverage.Touches(c.box.min, c.box.max), c.touches);
    }
}

// A triangle marks the box of its corners in the map, moved along the light
// by their heights, and not the ground around it.
TEST(ShadowCoverage, TrianglesMarkTheirBoxInTheMap) {
    struct SCase {
        const char* name;
        float height;
        SBox box;
        bool touches;
    };
    // The point (418, 418) lies outside the triangle's long side, as 18 + 18 exceeds 20, but
    // inside the box of its corners. At height 300 the corner at x 400 lands at 0.7, hence the box
    // from 705.
    const SCase cases[] = {
        {"inside", 0, {{405, 405, 0}, {410, 410, 0}}, true},
        {"on the far corner's box", 0, {{418, 418, 0}, {419, 419, 0}}, true},
        {"beyond the margin", 0, {{450, 400, 0}, {460, 420, 0}}, false},
        {"raised, moved along the light", 300, {{705, 405, 0}, {710, 410, 0}}, true},
        {"raised, not under itself", 300, {{405, 405, 0}, {410, 410, 0}}, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CShadowCoverage coverage;
        coverage.Reset(MapOf(1), 1024);
        coverage.AddTriangle(coverage.ToMap(400, 400, c.height), coverage.ToMap(420, 400, c.height),
                             coverage.ToMap(400, 420, c.height));
        EXPECT_EQ(coverage.Touches(c.box.min, c.box.max), c.touches);
    }
}

TEST(ShadowCoverage, NanPositionsMarkNothingAndAnInfiniteRadiusEverything) {
    CShadowCoverage coverage;
    coverage.Reset(MapOf(), 1024);
    coverage.AddSphere(std::numeric_limits<float>::quiet_NaN(), 500, 0, 10);
    const CShadowCoverage::SMapPoint nan = coverage.ToMap(std::numeric_limits<float>::quiet_NaN(), 0, 0);
    coverage.AddTriangle(nan, nan, nan);
    EXPECT_TRUE(coverage.IsEmpty());
    coverage.AddSphere(0, 0, 0, std::numeric_limits<float>::infinity());
    // Far from the sphere's centre at the origin, so that only an unlimited reach can touch it.
    const float min[3] = {990, 990, 0}, max[3] = {995, 995, 0};
    EXPECT_TRUE(coverage.Touches(min, max));
}

}  // namespace
