// Strokes drawn through a perspective camera on the OpenGL device: a closed
// square and an S-curve with a four-colour brush two pixels either side of
// the path, against their golden frame.
#include "render/world/OpenGlWorld.h"

#include "platform/devices/d3d9/Types.h"

#include "render/core/RwCamera.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/world/toolkit2d/Rt2D.h"
#include "render/world/toolkit2d/Rt2DBrush.h"
#include "render/world/toolkit2d/Rt2DDevice.h"
#include "render/world/toolkit2d/Rt2DPath.h"
#include "support/Image.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

using namespace D3D9;
using QNTest::Image;

constexpr int32_t Width = 160;
constexpr int32_t Height = 120;

// Owns the scene that a test draws: the camera, the opened toolkit, one brush and two paths. Draw
// can be called repeatedly, as it builds nothing new and leaves the paths as they are.
class Toolkit2DOpenGl : public testing::Test {
protected:
    void SetUp() override {
        // A machine without the driver skips the tests. TearDown still runs after a skip, which is
        // why it checks what was really created.
        if (!engine.Start(Width, Height, 1 << 18))
            GTEST_SKIP() << "no OpenGL 4.5 through EGL (Mesa llvmpipe)";
        camera = WorldTest::CreateSceneCamera(Width, Height);
        ASSERT_NE(camera, nullptr);
        ASSERT_EQ(Rt2DOpen(camera), 1);
        opened = true;
        // The depth is set before the metrics are read, so that origin and steps describe the
        // layer the strokes are drawn on.
        ASSERT_EQ(Rt2DDeviceSetLayerDepth(1.0f), 1);
        ASSERT_EQ(Rt2DDeviceGetMetric(&origin, &xStep, &yStep), 1);

        ASSERT_NE(brush = Rt2DBrushCreate(), nullptr);
        // Side A runs from c3 to c2, yellow to cyan, and side B from c0 to c1, red to blue, so the
        // middle of a stroke blends the two.
        const RwRGBA c0{255, 0, 0, 255}, c1{0, 0, 255, 255}, c2{0, 255, 255, 255}, c3{255, 255, 0, 255};
        Rt2DBrushSetRGBA(brush, &c0, &c1, &c2, &c3);
        // yStep.y is the height of one pixel in 2D units, so the stroke reaches two rows either
        // side whatever the view window is.
        brush->halfWidth = 2.0f * yStep.y;

        ASSERT_NE(square = Rt2DPathCreate(), nullptr);
        Rt2DPathMoveto(square, 0.15f, 0.2f);
        Rt2DPathLineto(square, 0.55f, 0.2f);
        Rt2DPathLineto(square, 0.55f, 0.6f);
        Rt2DPathLineto(square, 0.15f, 0.6f);
        ASSERT_EQ(Rt2DPathClose(square), square);

        ASSERT_NE(curve = Rt2DPathCreate(), nullptr);
        Rt2DPathMoveto(curve, 0.75f, 0.15f);
        // The first control point lies to the right of the end and the second to the left of the
        // start, which bends the curve into an S. Both share the y of their end point, so the
        // curve leaves and arrives horizontally, and the pixels sampled 0.01 inside its ends lie
        // on the stroke.
        ASSERT_EQ(Rt2DPathCurveto(curve, 1.35f, 0.15f, 0.6f, 0.85f, 1.2f, 0.85f), curve);
    }

    void TearDown() override {
        Rt2DPathDestroy(square);
        Rt2DPathDestroy(curve);
        if (brush)
            Rt2DBrushDestroy(brush);
        if (opened)
            Rt2DClose();
        if (camera)
            WorldTest::DestroySceneCamera(camera);
    }

    Image Draw() {
        RwRGBA background{24, 24, 40, 255};
        EXPECT_EQ(RwCameraBeginUpdate(camera), camera);
        EXPECT_TRUE(RwCameraClear(camera, &background, RwCameraClearImage | RwCameraClearZ));
        // Depth test, culling and blending are turned off inside the update, so neither the
        // strip's winding nor earlier depth values can drop pixels, and colours land unmixed.
        RwD3D9SetRenderStateCached(D3DRS_ZENABLE, 0);
        RwD3D9SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
        RwD3D9SetRenderStateCached(D3DRS_ALPHABLENDENABLE, 0);
        EXPECT_EQ(Rt2DPathStroke(square, brush), square);
        EXPECT_EQ(Rt2DPathStroke(curve, brush), curve);
        EXPECT_EQ(RwCameraEndUpdate(camera), camera);
        // The raster has to be shown before PresentedFrame can return this drawing.
        EXPECT_NE(RwCameraShowRaster(camera, nullptr, 0), nullptr);
        return engine.PresentedFrame();
    }

    // The pixel under a 2D point, by the device's metrics.
    const uint8_t* PixelAt(const Image& frame, float x, float y) {
        // Inverts the metrics: the distance from the origin divided by the step, rounded down. 2D
        // y grows upwards while image rows count from the top, so step 0 in y is row 119 of 120.
        // The point has to lie within the frame.
        const auto column = uint32_t(std::floor((x - origin.x) / xStep.x));
        const auto row = uint32_t(Height - 1 - int32_t(std::floor((y - origin.y) / yStep.y)));
        return frame.At(column, row);
    }

    WorldTest::OpenGlEngine engine;
    RwCamera* camera = nullptr;
    bool opened = false;
    Rt2DBrush* brush = nullptr;
    Rt2DPath* square = nullptr;
    Rt2DPath* curve = nullptr;
    RwV2d origin{}, xStep{}, yStep{};
};

TEST_F(Toolkit2DOpenGl, ASquareAndAnSCurveMatchTheirGoldenFrame) {
    const Image frame = Draw();
    ASSERT_EQ(frame.width, uint32_t(Width));
    ASSERT_EQ(frame.height, uint32_t(Height));

    // The curve's colour runs from orange (red and yellow sides) to azure (blue and cyan).
    const uint8_t* start = PixelAt(frame, 0.76f, 0.15f);
    // Channel 0 is red and channel 2 blue. The limits leave room for the blend between the sides
    // and for the short way already travelled along the curve.
    EXPECT_GT(start[0], 200) << "red at the start";
    EXPECT_LT(start[2], 60) << "no blue at the start";
    const uint8_t* end = PixelAt(frame, 1.19f, 0.85f);
    EXPECT_LT(end[0], 60) << "no red at the end";
    EXPECT_GT(end[2], 200) << "blue at the end";
    // Inside the square stays background.
    const uint8_t* inside = PixelAt(frame, 0.35f, 0.4f);
    // (0.35, 0.4) is the centre of the square, so it keeps the clear colour 24, 24, 40 as long as
    // the path is stroked and not filled.
    EXPECT_EQ(inside[0], 24);
    EXPECT_EQ(inside[2], 40);

    // A second frame has to match with tolerance 0, which shows that stroking leaves no state
    // behind that alters the next drawing.
    const Image again = Draw();
    EXPECT_TRUE(QNTest::ImagesMatch(again, frame, 0, "Toolkit2DStrokesTwice"));
    const std::filesystem::path golden = QNTest::TestDataDir() / "render" / "world" / "toolkit2d_strokes.png";
    // With the variable set, the golden file is written first and then read back and compared like
    // any other, so the run also checks the file itself.
    if (std::getenv("QN_WRITE_GOLDEN")) {
        std::filesystem::create_directories(golden.parent_path());
        ASSERT_TRUE(QNTest::WritePng(golden, frame));
    }
    Image expected;
    ASSERT_TRUE(QNTest::ReadPng(golden, expected)) << golden;
    // A difference of 2 is allowed here, unlike between two frames of the same run.
    EXPECT_TRUE(QNTest::ImagesMatch(frame, expected, 2, "Toolkit2DStrokes"));
}

}  // namespace
