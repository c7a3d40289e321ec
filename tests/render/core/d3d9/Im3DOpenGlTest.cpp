/*
 * Renders a textured triangle and two lines through the immediate 3D calls on the OpenGL back end
 * and checks where their pixels land. The set-up builds a camera with its own colour and depth
 * rasters and a texture of one flat colour. Drawing runs a whole camera update, from clear to
 * present, and keeps the view and projection matrices the device held meanwhile. The test projects
 * the same vertices with those matrices and looks for the expected colours there, so a frame must
 * be drawn before anything is projected. A second frame and a stored PNG are compared last.
 */
#include "DriverFixture.h"

#include "platform/devices/d3d9/DeviceState.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwImmediate3D.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "support/Image.h"
#include "support/Paths.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using namespace D3D9;
using RenderTest::DriverFixture;
using QNTest::Image;

constexpr int32_t Width = 64;
constexpr int32_t Height = 48;
constexpr uint32_t Clear = 0xFF102030;
constexpr uint32_t TextureColour = 0xFFF08040;  // ARGB
constexpr uint32_t LineColour = 0xFF20E040;

struct Pixel {
    float x;
    float y;
};

// p x view x projection, divided by w and mapped to the viewport.
Pixel Project(const RwV3d& p, const D3DMATRIX& view, const D3DMATRIX& projection) {
    float viewed[4], clip[4];
    const float in[4] = {p.x, p.y, p.z, 1.0f};
    // Points are row vectors, so a matrix's translation stands in its row 3 and is picked up
    // through the fourth component, 1.
    for (int c = 0; c < 4; ++c)
        viewed[c] = in[0] * view.m[0][c] + in[1] * view.m[1][c] + in[2] * view.m[2][c] + in[3] * view.m[3][c];
    for (int c = 0; c < 4; ++c) {
        clip[c] = viewed[0] * projection.m[0][c] + viewed[1] * projection.m[1][c] + viewed[2] * projection.m[2][c] +
                  viewed[3] * projection.m[3][c];
    }
    // Clip x 0 maps to column 32. Rows grow downwards, so y is turned over: +1 gives row 0 and -1
    // gives row 48.
    return {(clip[0] / clip[3] + 1.0f) * 0.5f * Width, (1.0f - clip[1] / clip[3]) * 0.5f * Height};
}

bool Is(const Image& image, int x, int y, uint32_t argb) {
    // Points outside the frame never match, so Near can probe over the border. The bounds are the
    // constants and not the image's own size, which is why the test asserts that size first.
    if (x < 0 || y < 0 || x >= Width || y >= Height)
        return false;
    const uint8_t* pixel = image.At(uint32_t(x), uint32_t(y));
    return std::abs(pixel[0] - int((argb >> 16) & 0xFF)) <= 2 && std::abs(pixel[1] - int((argb >> 8) & 0xFF)) <= 2 &&
           std::abs(pixel[2] - int(argb & 0xFF)) <= 2;
}

// Within one pixel of (x, y) some pixel has the colour.
bool Near(const Image& image, float x, float y, uint32_t argb) {
    // Floor keeps coordinates just left of the frame outside it: -0.4 becomes -1, where a plain
    // cast would give 0.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (Is(image, int(std::floor(x)) + dx, int(std::floor(y)) + dy, argb))
                return true;
    return false;
}

class Im3DOpenGl : public DriverFixture {
protected:
    void SetUp() override {
        backEnd = BackEnd::OpenGL;
        ASSERT_TRUE(Open(Width, Height));
        if (!Start())
            GTEST_SKIP() << "no OpenGL 4.5 through EGL (Mesa llvmpipe)";
        m_frame = RwFrameCreate();
        m_camera = RwCameraCreate();
        ASSERT_NE(m_camera, nullptr);
        RwCameraSetFrame(m_camera, m_frame);
        m_camera->frameBuffer = RwRasterCreate(Width, Height, 0, rwRASTERTYPECAMERA);
        m_camera->zBuffer = RwRasterCreate(Width, Height, 0, rwRASTERTYPEZBUFFER);
        // The window has the 4:3 ratio of the 64 × 48 frame, so shapes are not stretched.
        const RwV2d window{0.5f, 0.375f};
        RwCameraSetViewWindow(m_camera, &window);
        RwCameraSetNearClipPlane(m_camera, 0.5f);
        m_texture = RwRasterCreate(4, 4, 32, rwRASTERTYPETEXTURE | rwRASTERFORMAT8888);
        ASSERT_NE(m_texture, nullptr);
        uint8_t* bits = RwRasterLock(m_texture, 0, rwRASTERLOCKWRITE);
        ASSERT_NE(bits, nullptr);
        // Rows are found by the raster's stride, which may exceed 4 × 4 bytes. With one colour in
        // every texel, filtering and exact texture coordinates cannot change the result.
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                std::memcpy(bits + y * m_texture->stride + 4 * x, &TextureColour, 4);
        RwRasterUnlock(m_texture);
    }
    void TearDown() override {
        // Closes a batch that a test may have left open; the texture is then taken off stage 0
        // before it is destroyed below.
        RwImmediate3DEnd();
        RwD3D9SetRaster(nullptr, 0);
        // TearDown also runs after a skipped or failed SetUp, so each object may still be null.
        if (m_camera) {
            RwRasterDestroy(m_camera->frameBuffer);
            RwRasterDestroy(m_camera->zBuffer);
            m_camera->frameBuffer = m_camera->zBuffer = nullptr;
            RwCameraDestroy(m_camera);
        }
        if (m_frame)
            RwFrameDestroy(m_frame);
        if (m_texture)
            RwRasterDestroy(m_texture);
    }

    // A textured triangle and a line list in front of the camera.
    Image Draw() {
        // The same red, green and blue as Clear; the background check in the test needs the two to
        // agree.
        RwRGBA colour{0x10, 0x20, 0x30, 0xFF};
        EXPECT_EQ(RwCameraBeginUpdate(m_camera), m_camera);
        EXPECT_TRUE(RwCameraClear(m_camera, &colour, RwCameraClearImage | RwCameraClearZ));
        // Read after the update has begun, when the camera's matrices are on the device, and kept
        // for the test to project with.
        m_view = Recording().State().transforms.at(D3DTS_VIEW);
        m_projection = Recording().State().transforms.at(D3DTS_PROJECTION);
        // The triangle must show whichever way its corners turn on the screen.
        RwD3D9SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
        RwD3D9SetRaster(m_texture, 0);
        // No matrix is passed, so objVertex is already in world space and Project needs only view
        // and projection.
        EXPECT_TRUE(RwImmediate3DTransform(triangle, 3, nullptr, RwIm3DVertexUV));
        const uint16_t three[] = {0, 1, 2};
        EXPECT_TRUE(RwImmediate3DRenderIndexedPrimitive(RwPrimTypeTriList, three, 3));
        EXPECT_TRUE(RwImmediate3DEnd());
        // Without the texture the lines keep their plain vertex colour, which the test searches
        // for.
        RwD3D9SetRaster(nullptr, 0);
        EXPECT_TRUE(RwImmediate3DTransform(lines, 4, nullptr, 0));
        const uint16_t four[] = {0, 1, 2, 3};
        EXPECT_TRUE(RwImmediate3DRenderIndexedPrimitive(RwPrimTypeLineList, four, 4));
        EXPECT_TRUE(RwImmediate3DEnd());
        EXPECT_EQ(RwCameraEndUpdate(m_camera), m_camera);
        EXPECT_TRUE(RwD3D9RasterShowRaster(m_camera->frameBuffer, nullptr, 0));
        Image frame;
        EXPECT_TRUE(Recording().ReadPresentedFrame(frame.rgba, frame.width, frame.height));
        return frame;
    }

    // White vertices leave the texture's colour unchanged when the two are multiplied.
    RwIm3DVertex triangle[3] = {{{-1.0f, -0.6f, 4.0f}, {0, 0, -1}, 0xFFFFFFFF, 0, 0},
                                {{1.2f, -0.4f, 4.0f}, {0, 0, -1}, 0xFFFFFFFF, 1, 0},
                                {{0.1f, 1.0f, 4.0f}, {0, 0, -1}, 0xFFFFFFFF, 0, 1}};
    // Vertices 0 and 1 make a level line at depth 5, and 2 and 3 an upright one at depth 6, so the
    // two also test the division by w.
    RwIm3DVertex lines[4] = {{{-1.5f, -1.2f, 5.0f}, {0, 0, -1}, LineColour, 0, 0},
                             {{1.5f, -1.2f, 5.0f}, {0, 0, -1}, LineColour, 0, 0},
                             {{-1.6f, 1.25f, 6.0f}, {0, 0, -1}, LineColour, 0, 0},
                             {{-1.6f, -0.9f, 6.0f}, {0, 0, -1}, LineColour, 0, 0}};
    RwFrame* m_frame = nullptr;
    RwCamera* m_camera = nullptr;
    RwRaster* m_texture = nullptr;
    D3DMATRIX m_view{};
    D3DMATRIX m_projection{};
};

TEST_F(Im3DOpenGl, ATexturedTriangleAndLinesLandWhereTheMatricesPutThem) {
    const Image frame = Draw();
    ASSERT_EQ(frame.width, uint32_t(Width));
    ASSERT_EQ(frame.height, uint32_t(Height));

    // The triangle covers its projected centre and reaches each projected corner within a pixel.
    Pixel corners[3];
    for (int i = 0; i < 3; ++i)
        corners[i] = Project(triangle[i].objVertex, m_view, m_projection);
    const float cx = (corners[0].x + corners[1].x + corners[2].x) / 3;
    const float cy = (corners[0].y + corners[1].y + corners[2].y) / 3;
    EXPECT_TRUE(Is(frame, int(cx), int(cy), TextureColour)) << cx << "," << cy;
    for (const Pixel& corner : corners) {
        // One pixel towards the centre lies inside.
        const float length = std::hypot(cx - corner.x, cy - corner.y);
        EXPECT_TRUE(Near(frame, corner.x + (cx - corner.x) / length * 1.5f,
                         corner.y + (cy - corner.y) / length * 1.5f, TextureColour))
            << corner.x << "," << corner.y;
    }
    // The coloured pixels stay within one pixel of the projected triangle's box.
    const float left = std::min({corners[0].x, corners[1].x, corners[2].x});
    const float right = std::max({corners[0].x, corners[1].x, corners[2].x});
    const float top = std::min({corners[0].y, corners[1].y, corners[2].y});
    const float bottom = std::max({corners[0].y, corners[1].y, corners[2].y});
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            if (Is(frame, x, y, TextureColour)) {
                // Pixel x spans x to x + 1, so its right edge is held against the left bound and
                // its left edge against the right one. With left at 10.4, column 9 is the first
                // allowed.
                EXPECT_GE(x + 1.0f, left - 1.0f);
                EXPECT_LE(float(x), right + 1.0f);
                EXPECT_GE(y + 1.0f, top - 1.0f);
                EXPECT_LE(float(y), bottom + 1.0f);
            }

    // Each line passes through its projected points a quarter and three quarters along.
    for (int line = 0; line < 2; ++line) {
        const Pixel a = Project(lines[2 * line].objVertex, m_view, m_projection);
        const Pixel b = Project(lines[2 * line + 1].objVertex, m_view, m_projection);
        for (float t : {0.25f, 0.75f})
            EXPECT_TRUE(Near(frame, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, LineColour)) << line << " " << t;
    }
    // Pixel (1, 1) lies clear of all the shapes and must keep the background.
    EXPECT_TRUE(Is(frame, 1, 1, Clear));

    // Drawn again with whatever state the first frame left behind; a tolerance of 0 means none of
    // it may show.
    Image again = Draw();
    EXPECT_TRUE(QNTest::ImagesMatch(again, frame, 0, "Im3DTwice"));
    const std::filesystem::path golden = QNTest::TestDataDir() / "render" / "core" / "im3d_triangle_lines.png";
    // With the variable set, this frame becomes the golden before it is read back.
    if (std::getenv("QN_WRITE_GOLDEN")) {
        std::filesystem::create_directories(golden.parent_path());
        ASSERT_TRUE(QNTest::WritePng(golden, frame));
    }
    Image expected;
    ASSERT_TRUE(QNTest::ReadPng(golden, expected)) << golden;
    EXPECT_TRUE(QNTest::ImagesMatch(frame, expected, 2, "Im3DTriangleLines"));
}

}  // namespace
