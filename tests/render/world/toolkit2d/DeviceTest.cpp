// The 2D device: the transformation stack, the mapping into the camera's
// view, the metrics, the flattening tolerance and what each answers without
// a camera.
#include "Toolkit2DFixture.h"

#include "render/core/RwCamera.h"
#include "render/world/toolkit2d/Rt2D.h"
#include "render/world/toolkit2d/Rt2DDevice.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Toolkit2DTest::Toolkit2D;

using Device2D = Toolkit2D;

// Returns a copy, so a test can hold an earlier transformation while the device changes its own.
// Without a camera the check fails and a zero matrix comes back.
RwMatrix Transform() {
    const RwMatrix* m = Rt2DDeviceGetTransform();
    EXPECT_NE(m, nullptr);
    return m ? *m : RwMatrix{};
}

// Compares the four vectors and leaves out the matrix's other fields, such as flags, which may
// differ between equal transformations. The comparison is by bytes, so 0 and -0 count as
// different.
bool SameNumbers(const RwMatrix& a, const RwMatrix& b) {
    const RwV3d rows[2][4] = {{a.right, a.up, a.at, a.pos}, {b.right, b.up, b.at, b.pos}};
    return std::memcmp(rows[0], rows[1], sizeof(rows[0])) == 0;
}

// The base level and 31 pushes make 32 levels. A push or pop beyond the ends answers 0 and leaves
// the level, as the 31 pops after the refused push show.
TEST_F(Device2D, ThirtyOneLevelsPushAndPopAboveTheBase) {
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(Engine2DPushTransform(), 1) << "push " << i;
    EXPECT_EQ(Engine2DPushTransform(), 0);
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(Engine2DPopTransform(), 1) << "pop " << i;
    EXPECT_EQ(Engine2DPopTransform(), 0);
    // Popped slots keep their matrices: pushing again still works.
    EXPECT_EQ(Engine2DPushTransform(), 1);
}

TEST_F(Device2D, APushCopiesTheTopAndAPopRestoresTheLevelBelow) {
    Engine2DTranslate(0.25f, 0.5f);
    const RwMatrix below = Transform();
    ASSERT_EQ(Engine2DPushTransform(), 1);
    EXPECT_TRUE(SameNumbers(Transform(), below));
    // Changes the top level alone, so the pop below has something to undo.
    Engine2DScale(3.0f, 3.0f);
    EXPECT_FALSE(SameNumbers(Transform(), below));
    ASSERT_EQ(Engine2DPopTransform(), 1);
    EXPECT_TRUE(SameNumbers(Transform(), below));
}

TEST_F(Device2D, OnePixelIsOneSevenHundredSixtyEighthOfAUnitOnAFourByThreeView) {
    // Start values that no correct answer has, so an output left unwritten fails.
    RwV2d origin{9, 9}, xStep{9, 9}, yStep{9, 9};
    // The view is one unit high and 768 pixels tall, and a pixel is as wide as it is high. The
    // origin is the corner where 2D points start, here (0, 0).
    ASSERT_EQ(Rt2DDeviceGetMetric(&origin, &xStep, &yStep), 1);
    EXPECT_NEAR(origin.x, 0.0f, 1e-6f);
    EXPECT_NEAR(origin.y, 0.0f, 1e-6f);
    EXPECT_NEAR(xStep.x, 1.0f / 768, 1e-7f);
    EXPECT_NEAR(xStep.y, 0.0f, 1e-7f);
    EXPECT_NEAR(yStep.x, 0.0f, 1e-7f);
    EXPECT_NEAR(yStep.y, 1.0f / 768, 1e-7f);
}

TEST_F(Device2D, TwoDPointsLandOnTheLayerPlaneFromTheBottomLeftCorner) {
    // Camera space at depth 1: x runs from 0.5 at the left edge, y from -0.375 at the bottom.
    const RwMatrix m = Transform();
    // The third coordinate is the layer's depth, 1 by default, so the mapped point lies on the
    // layer's plane.
    const RwV3d corner = Apply(m, 0, 0, 1);
    EXPECT_NEAR(corner.x, 0.5f, 1e-6f);
    EXPECT_NEAR(corner.y, -0.375f, 1e-6f);
    EXPECT_NEAR(corner.z, 1.0f, 1e-6f);
    const RwV3d top = Apply(m, 0, 1, 1);
    EXPECT_NEAR(top.y, 0.375f, 1e-6f) << "a unit spans the full height";
    // A 4:3 view is 4/3 units wide. Camera x falls as 2D x grows, from 0.5 to -0.5.
    const RwV3d right = Apply(m, 4.0f / 3.0f, 0, 1);
    EXPECT_NEAR(right.x, -0.5f, 1e-6f);
}

// The later call acts inside the earlier one: moving by 1 after scaling by 2 puts the origin where
// (2, 0) was.
TEST_F(Device2D, ScaleThenTranslateActsInTheScaledSpace) {
    const RwMatrix identity = Transform();
    Engine2DScale(2.0f, 2.0f);
    Engine2DTranslate(1.0f, 0.0f);
    const RwV3d moved = Apply(Transform(), 0, 0, 1);
    const RwV3d expected = Apply(identity, 2, 0, 1);
    EXPECT_NEAR(moved.x, expected.x, 1e-6f);
    EXPECT_NEAR(moved.y, expected.y, 1e-6f);
    RwV2d origin, xStep, yStep;
    ASSERT_EQ(Rt2DDeviceGetMetric(&origin, &xStep, &yStep), 1);
    // The metric is given in the current 2D units. The view's corner is now 2 old units left of
    // the origin, which is -1 in the scaled ones, and a pixel covers half as many units as before.
    EXPECT_NEAR(origin.x, -1.0f, 1e-6f);
    EXPECT_NEAR(xStep.x, 0.5f / 768, 1e-7f);
    Engine2DIdentity();
    EXPECT_TRUE(SameNumbers(Transform(), identity));
}

TEST_F(Device2D, ALayerDepthNotAboveZeroIsRefusedAndTheOldOneStays) {
    ASSERT_EQ(Rt2DDeviceSetLayerDepth(3.0f), 1);
    // NaN is neither above nor below zero, so the test has to be "not above zero" and not "at most
    // zero" to refuse it.
    for (float depth : {0.0f, -0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(Rt2DDeviceSetLayerDepth(depth), 0) << depth;
    EXPECT_EQ(Rt2DDeviceGetLayerDepth(), 3.0f);
    // The transformation must still use the kept depth, not just the getter.
    EXPECT_NEAR(Apply(Transform(), 0, 0, 3.0f).z, 3.0f, 1e-6f);
}

TEST_F(Device2D, TheToleranceIsHalfAPixelSquaredAndKeepsToTheProjection) {
    const float halfPixel = 0.5f / 768;
    EXPECT_NEAR(Rt2DDeviceGetFlatTolerance(), halfPixel * halfPixel, 1e-12f);
    // Perspective: the layer's units shrink with the view, so the depth drops out.
    ASSERT_EQ(Rt2DDeviceSetLayerDepth(4.0f), 1);
    EXPECT_NEAR(Rt2DDeviceGetFlatTolerance(), halfPixel * halfPixel, 1e-12f);
    // Parallel: the units stay, so the tolerance grows with the square of the depth.
    RwCameraSetProjection(camera, RwCameraParallel);
    // Setting the same camera again makes the device take up the changed projection.
    ASSERT_EQ(Rt2DDeviceSetCamera(camera), 1);
    ASSERT_EQ(Rt2DDeviceSetLayerDepth(1.0f), 1);
    const float atOne = Rt2DDeviceGetFlatTolerance();
    ASSERT_EQ(Rt2DDeviceSetLayerDepth(4.0f), 1);
    // The depth goes from 1 to 4, and the tolerance is a squared length: 4 x 4 = 16.
    EXPECT_NEAR(Rt2DDeviceGetFlatTolerance() / atOne, 16.0f, 1e-3f);
    // Scaling the 2D units up makes the half pixel smaller in them.
    Engine2DScale(2.0f, 2.0f);
    // Twice the scale halves the half pixel and quarters its square: 16 / 4 = 4.
    EXPECT_NEAR(Rt2DDeviceGetFlatTolerance() / atOne, 4.0f, 1e-3f);
}

TEST_F(Device2D, ACameraChangeRecomputesTheCaches) {
    const float before = Rt2DDeviceGetFlatTolerance();
    RwRaster half{};
    // Half the pixels in each direction make a pixel twice as large, and the squared tolerance
    // four times.
    half.width = 512;
    half.height = 384;
    camera->frameBuffer = &half;
    ASSERT_EQ(Rt2DDeviceSetCamera(camera), 1);
    EXPECT_NEAR(Rt2DDeviceGetFlatTolerance(), 4 * before, 1e-12f);
    // The other raster lives on this test's stack, so the camera has to get the fixture's one back
    // before it goes.
    camera->frameBuffer = &frameBuffer;
}

// A device reset to a resized window changes the camera's raster in place: the
// pixel steps follow it (the GUI placed its text by the size at the open).
TEST_F(Device2D, TheMetricFollowsTheCamerasRasterAndViewWindow) {
    // The view is always one unit high and viewX / viewY units wide. 1280 x 1000 at 0.5 by 0.375
    // gives an x step of (4 / 3) / 1280 = 1 / 960 and a y step of 1 / 1000, so pixels needn't be
    // square.
    struct Case {
        int32_t width, height;
        float viewX, viewY;  // the view window
        float xStep, yStep;
    };
    const Case cases[] = {
        {800, 600, 0.5f, 0.375f, 1.0f / 600, 1.0f / 600},
        {1280, 1000, 0.5f, 0.375f, 1.0f / 960, 1.0f / 1000},
        {1001, 677, 0.5f, 0.375f, 1.0f / (1001 * 0.75f), 1.0f / 677},
        {1001, 677, 0.5f, 0.5f, 1.0f / 1001, 1.0f / 677},
        {700, 900, 0.5f, 0.75f, 1.0f / 1050, 1.0f / 900},  // higher than wide: still one unit high
        {1024, 768, 0.5f, 0.375f, 1.0f / 768, 1.0f / 768},
    };
    RwV2d origin, xStep, yStep;
    // Asked once before the changes, so that a metric kept from the old size would be noticed in
    // the loop.
    ASSERT_EQ(Rt2DDeviceGetMetric(&origin, &xStep, &yStep), 1);
    for (const Case& c : cases) {
        frameBuffer.width = c.width;
        frameBuffer.height = c.height;
        const RwV2d window{c.viewX, c.viewY};
        RwCameraSetViewWindow(camera, &window);
        // The camera isn't set again after the raster and window change; the query itself must
        // pick up both.
        ASSERT_EQ(Rt2DDeviceGetMetric(&origin, &xStep, &yStep), 1);
        EXPECT_NEAR(xStep.x, c.xStep, 1e-8f) << c.width << " x " << c.height;
        EXPECT_NEAR(yStep.y, c.yStep, 1e-8f) << c.width << " x " << c.height;
        // The tolerance follows the x step, which the rows with unequal steps tell apart from the
        // y step.
        const float halfPixel = 0.5f * c.xStep;
        EXPECT_NEAR(Rt2DDeviceGetFlatTolerance(), halfPixel * halfPixel, 1e-12f) << c.width << " x " << c.height;
    }
}

// A refused camera leaves the current one in use, unlike a null camera, which takes it away.
TEST_F(Device2D, ACameraWithoutRasterIsRefusedAndTheCurrentOneStays) {
    RwCamera* other = RwCameraCreate();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Rt2DDeviceSetCamera(other), 0);
    EXPECT_EQ(Rt2DDeviceGetCamera(), camera);
    RwCameraDestroy(other);
}

TEST_F(Device2D, WithoutACameraEveryQueryAnswersNothing) {
    // The answer is 0 as for a refusal, yet the camera is dropped, as the next check shows.
    EXPECT_EQ(Rt2DDeviceSetCamera(nullptr), 0);
    EXPECT_EQ(Rt2DDeviceGetCamera(), nullptr);
    EXPECT_EQ(Rt2DDeviceGetTransform(), nullptr);
    // Marks the outputs, to show that a failed query doesn't write the origin.
    RwV2d origin{7, 7}, xStep{7, 7}, yStep{7, 7};
    EXPECT_EQ(Rt2DDeviceGetMetric(&origin, &xStep, &yStep), 0);
    EXPECT_EQ(origin.x, 7.0f);
    EXPECT_EQ(Rt2DDeviceGetFlatTolerance(), 0.0f);
    // The stack still works and the camera comes back.
    EXPECT_EQ(Engine2DPushTransform(), 1);
    EXPECT_EQ(Engine2DPopTransform(), 1);
    EXPECT_EQ(Rt2DDeviceSetCamera(camera), 1);
    EXPECT_NE(Rt2DDeviceGetTransform(), nullptr);
}

TEST_F(Device2D, ReopeningStartsFromAFreshDevice) {
    // Leaves a pushed level, a scale and a depth behind, none of which may survive closing and
    // opening again.
    Engine2DPushTransform();
    Engine2DScale(5.0f, 5.0f);
    Rt2DDeviceSetLayerDepth(3.0f);
    Rt2DClose();
    EXPECT_EQ(Rt2DDeviceGetCamera(), nullptr);
    ASSERT_EQ(Rt2DOpen(camera), 1);
    EXPECT_EQ(Rt2DDeviceGetLayerDepth(), 1.0f);
    // A refused pop shows that the level pushed before closing is gone.
    EXPECT_EQ(Engine2DPopTransform(), 0) << "back at the base level";
    RwV2d origin, xStep, yStep;
    ASSERT_EQ(Rt2DDeviceGetMetric(&origin, &xStep, &yStep), 1);
    EXPECT_NEAR(xStep.x, 1.0f / 768, 1e-7f) << "an identity transformation";
}

}  // namespace
