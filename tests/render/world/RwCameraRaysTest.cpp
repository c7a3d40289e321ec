/*
 * Checks three geometric queries: the ray through a camera pixel, a segment clipped to a plane,
 * and a line tested against a sphere. One table holds the cases, and a single parameterised test
 * switches on the kind of query, reading the fields that kind needs while the row leaves the rest
 * zero. A second test covers null arguments and a camera without a raster, where the calls answer
 * null or 0. Both run inside a started engine and take the pending error after the calls whose
 * error state matters.
 */
#include "TestEngine.h"

#include "render/core/RwError.h"
#include "render/core/RwRaster.h"
#include "render/world/RwCameraRays.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using WorldTest::TakeError;

// Negative zero compares equal to 0 but carries the sign bit, so the rows using it tell a clip
// that looks at the sign from one that compares values.
constexpr float N = -0.0f;

enum class Kind { Pixel, Clip, Sphere };

// One geometric query and what it must answer. A pixel ray is cast through a
// 640 x 480 camera whose near rectangle spans ±1 at z = 1 and far ±10 at z = 10.
struct RayCase {
    const char* name;
    Kind kind;
    RwV2d pixel;
    RwLine line;
    RwPlane plane;
    RwSphere sphere;
    // Read for clip and sphere rows; a pixel ray is required to succeed whatever this says.
    bool answers;
    RwLine expected;
    float fraction;
};

class CameraRays : public testing::TestWithParam<RayCase> {
protected:
    void SetUp() override { ASSERT_TRUE(engine.Start()); }

    // A camera record with only what the ray reads.
    static void MakeCamera(RwCamera& camera, RwRaster& raster) {
        // The records are built by hand rather than created, so zeroing keeps the unset fields
        // from holding stack garbage.
        std::memset(&camera, 0, sizeof camera);
        std::memset(&raster, 0, sizeof raster);
        raster.width = 640;
        raster.height = 480;
        camera.frameBuffer = &raster;
        // Near corners first, then far, each from top left clockwise. Top has y = +1, so pixel
        // rows, which count downwards, run against y.
        const RwV3d corners[8] = {{-1, 1, 1},   {1, 1, 1},   {1, -1, 1},   {-1, -1, 1},
                                  {-10, 10, 10}, {10, 10, 10}, {10, -10, 10}, {-10, -10, 10}};
        std::memcpy(camera.frustumCorners, corners, sizeof corners);
    }

    WorldTest::TestEngine engine;
};

void ExpectPoint(const RwV3d& actual, const RwV3d& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_P(CameraRays, AnswerTheExpectedGeometry) {
    const RayCase& c = GetParam();
    switch (c.kind) {
    case Kind::Pixel: {
        RwCamera camera;
        RwRaster raster;
        MakeCamera(camera, raster);
        RwLine line{};
        ASSERT_EQ(RwCameraCalcPixelRay(&camera, &line, &c.pixel), &camera);
        ExpectPoint(line.start, c.expected.start, 1e-5f);
        ExpectPoint(line.end, c.expected.end, 1e-5f);
        break;
    }
    case Kind::Clip: {
        RwLine line = c.line;
        RwLine* result = RwLineClipPlane(&line, &c.plane);
        ASSERT_EQ(result != nullptr, c.answers);
        if (result) {
            // The clip works in place: success hands back the caller's own line, with its ends
            // moved where they were cut.
            EXPECT_EQ(result, &line);
            ExpectPoint(line.start, c.expected.start, 0.0f);
            ExpectPoint(line.end, c.expected.end, 0.0f);
        }
        // A segment wholly outside is no error.
        EXPECT_EQ(TakeError().code, RwErrNoError);
        break;
    }
    case Kind::Sphere: {
        // 99 marks the output as unwritten, so a miss must leave it alone.
        float fraction = 99.0f;
        EXPECT_EQ(RwLineIntersectSphere(&c.line, &c.sphere, &fraction), c.answers ? 1 : 0);
        EXPECT_NEAR(fraction, c.answers ? c.fraction : 99.0f, 1e-3f);
        break;
    }
    }
}

// The normal points up z, so the half space z >= 0 is the side a clip keeps.
const RwPlane Ground{{0, 0, 1}, 0};
const RwLine Down{{0, 0, 10}, {0, 0, -10}};
const RwLine Up{{0, 0, 0}, {0, 0, 10}};

INSTANTIATE_TEST_SUITE_P(
    Cases, CameraRays,
    testing::Values(
        RayCase{"TopLeftPixel", Kind::Pixel, {0, 0}, {}, {}, {}, true, {{-1, 1, 1}, {-10, 10, 10}}, 0},
        RayCase{"BottomRightPixel", Kind::Pixel, {640, 480}, {}, {}, {}, true, {{1, -1, 1}, {10, -10, 10}}, 0},
        RayCase{"CentrePixel", Kind::Pixel, {320, 240}, {}, {}, {}, true, {{0, 0, 1}, {0, 0, 10}}, 0},
        RayCase{"QuarterPixel", Kind::Pixel, {160, 360}, {}, {}, {}, true, {{-0.5f, -0.5f, 1}, {-5, -5, 10}}, 0},
        RayCase{"EndBelowIsCut", Kind::Clip, {}, Down, Ground, {}, true, {{0, 0, 10}, {0, 0, 0}}, 0},
        RayCase{"StartBelowIsCut", Kind::Clip, {}, {{0, 0, -10}, {0, 0, 30}}, Ground, {}, true,
                {{0, 0, 0}, {0, 0, 30}}, 0},
        RayCase{"WhollyBelowIsNothing", Kind::Clip, {}, {{0, 0, -1}, {3, 0, -5}}, Ground, {}, false, {}, 0},
        RayCase{"WhollyAboveStays", Kind::Clip, {}, {{1, 2, 3}, {4, 5, 6}}, Ground, {}, true,
                {{1, 2, 3}, {4, 5, 6}}, 0},
        RayCase{"EndOnThePlaneStays", Kind::Clip, {}, {{0, 0, 10}, {0, 0, 0}}, Ground, {}, true,
                {{0, 0, 10}, {0, 0, 0}}, 0},
        RayCase{"EndAtMinusZeroIsCutToItself", Kind::Clip, {}, {{0, 0, 10}, {N, N, N}}, Ground, {}, true,
                {{0, 0, 10}, {0, 0, 0}}, 0},
        RayCase{"MinusZeroCountsAsBelow", Kind::Clip, {}, {{N, N, N}, {0, 0, -5}}, Ground, {}, false, {}, 0},
        RayCase{"SphereAheadIsMet", Kind::Sphere, {}, Up, {}, {{0, 0, 5}, 1}, true, {}, 0.5f},
        RayCase{"SphereBehindIsMissed", Kind::Sphere, {}, Up, {}, {{0, 0, -5}, 1}, false, {}, 0},
        RayCase{"SphereBesideIsMissed", Kind::Sphere, {}, Up, {}, {{2, 0, 5}, 1}, false, {}, 0},
        RayCase{"StartInsideMeetsBehind", Kind::Sphere, {}, Up, {}, {{0, 0, -0.5f}, 1}, true, {}, -0.05f}),
    [](const testing::TestParamInfo<RayCase>& info) { return std::string(info.param.name); });

TEST(CameraRayFaults, NullArgumentsAndARasterlessCameraAnswerNull) {
    WorldTest::TestEngine engine;
    ASSERT_TRUE(engine.Start());
    RwLine line{{0, 0, 1}, {0, 0, -1}};
    const RwPlane plane{{0, 0, 1}, 0};
    EXPECT_EQ(RwLineClipPlane(nullptr, &plane), nullptr);
    // A common code: the error module keeps it under plugin id 0.
    WorldTest::PendingError error = TakeError();
    EXPECT_EQ(error.pluginID, 0u);
    EXPECT_EQ(error.code, RwErrNullArgument);
    EXPECT_EQ(RwLineClipPlane(&line, nullptr), nullptr);
    // The first error was cleared when it was taken, so this code comes from the second call.
    EXPECT_EQ(TakeError().code, RwErrNullArgument);
    float fraction = 7.0f;
    EXPECT_EQ(RwLineIntersectSphere(&line, nullptr, &fraction), 0);
    EXPECT_EQ(fraction, 7.0f);

    // No frame-buffer raster: no pixel grid, no ray, the line untouched.
    RwCamera camera;
    std::memset(&camera, 0, sizeof camera);
    const RwV2d pixel{1, 1};
    EXPECT_EQ(RwCameraCalcPixelRay(&camera, &line, &pixel), nullptr);
    EXPECT_EQ(line.start.z, 1.0f);
}

}  // namespace
