// The OpenGL back end's generated programs beyond lights and fog: point
// sprites and their sizes, texture matrices, co-ordinates made in camera
// space, the further stage operations, depth bias and validation.
#include "platform/devices/d3d9/DeviceFixture.h"

#include "platform/devices/d3d9/shader/FixedFunction.h"
#include "support/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace D3D9;
using QNTest::DeviceFixture;
using QNTest::Image;

// Black on purpose of coverage: Lit treats any non-zero red, green or blue as drawn, so a clear
// colour with a colour channel set would make the whole frame count as covered.
constexpr D3DCOLOR kClear = 0xFF000000;

// Member order and the 16-byte size must match D3DFVF_XYZ | D3DFVF_DIFFUSE, since sizeof is passed
// as the stride of the draw.
struct ColourVertex {
    float x, y, z;
    D3DCOLOR colour;
};

// Laid out for D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_DIFFUSE; flexible vertex formats put the point
// size ahead of the colour.
struct SizedVertex {
    float x, y, z;
    float size;
    D3DCOLOR colour;
};

// Carries no colour or texture co-ordinates, so the tests that use it have to derive their
// co-ordinates from the position and normal.
struct NormalVertex {
    float x, y, z;
    float nx, ny, nz;
};

struct TexturedVertex {
    float x, y, z;
    float u, v;
};

// For D3DFVF_XYZRHW: x and y are already pixels, so the world, view and projection matrices play
// no part in where it lands.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

DWORD Bits(float value) { return std::bit_cast<DWORD>(value); }

D3DMATRIX Identity() {
    D3DMATRIX m;
    for (int i = 0; i < 4; ++i) {
        m.m[i][i] = 1.0f;
    }
    return m;
}

// 90 degrees across a square screen: a point at depth z reaches the edge at x = z.
D3DMATRIX Perspective(float nearZ, float farZ) {
    D3DMATRIX m;
    // Chosen so that depth after the division is 0 at nearZ and 1 at farZ. With 1 and 100, q is
    // 100/99, and a point at z = 10 gets depth q - q/10, about 0.909.
    const float q = farZ / (farZ - nearZ);
    m.m[0][0] = 1.0f;
    m.m[1][1] = 1.0f;
    m.m[2][2] = q;
    // Copies camera z into w for row vectors, which makes the division shrink x and y with
    // distance. On a 64-pixel frame x lands at 32 + 32x/z, so x = 5 at z = 10 reaches pixel 48.
    m.m[2][3] = 1.0f;
    m.m[3][2] = -q * nearZ;
    return m;
}

// Reads the first three bytes as red, green and blue and drops the fourth, so a test that cares
// about alpha must make it show in the colour.
std::vector<double> Pixel(const Image& image, uint32_t x, uint32_t y) {
    const uint8_t* p = image.At(x, y);
    return {double(p[0]), double(p[1]), double(p[2])};
}

// Red, green, blue of a D3DCOLOR.
std::vector<double> Rgb(D3DCOLOR colour) {
    return {double((colour >> 16) & 0xFF), double((colour >> 8) & 0xFF), double(colour & 0xFF)};
}

// Compares with EXPECT rather than ASSERT, so one wrong channel does not hide the others. A
// tolerance of 0.0 demands an exact match.
void ExpectColour(const Image& image, uint32_t x, uint32_t y, const std::vector<double>& expected, double tolerance) {
    const std::vector<double> actual = Pixel(image, x, y);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(actual[c], expected[c], tolerance) << "pixel " << x << "," << y << " channel " << c;
    }
}

bool Lit(const Image& image, uint32_t x, uint32_t y) {
    const uint8_t* p = image.At(x, y);
    return p[0] || p[1] || p[2];
}

// Covered pixels of the frame's row y.
uint32_t RowCoverage(const Image& image, uint32_t y) {
    // Equals a point's width only if that point alone touches the row, because gaps between lit
    // pixels are not noticed.
    uint32_t count = 0;
    for (uint32_t x = 0; x < image.width; ++x) {
        count += Lit(image, x, y) ? 1 : 0;
    }
    return count;
}

// A managed A8R8G8B8 texture with the texels given row by row from the top.
IDirect3DTexture9* MakeTexture(IDirect3DDevice9& device, UINT width, UINT height, const std::vector<D3DCOLOR>& texels) {
    // The caller owns the returned reference. It has to unbind the texture from the device before
    // the final Release can bring the count to 0. texels must hold at least width x height
    // entries.
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device.CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < height; ++y) {
        // Rows are copied one at a time because Pitch may be larger than the width x 4 bytes of a
        // row of texels.
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * UINT(locked.Pitch), &texels[y * width], width * 4);
    }
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    return texture;
}

// Helpers that draw with the fixture's device between Begin and Finish. An ASSERT inside a helper
// returns from that helper only, so the test body carries on after such a failure, with the
// failure recorded.
class OpenGlGeneratedStages : public QNTest::OpenGlTest {
protected:
    // A camera at the origin looking along +z, lighting and culling off.
    void Begin() {
        ASSERT_NO_FATAL_FAILURE(m_fixture.BeginFrame(kClear));
        const D3DMATRIX identity = Identity();
        const D3DMATRIX projection = Perspective(1.0f, 100.0f);
        ASSERT_EQ(Device().SetTransform(D3DTS_WORLD, &identity), D3D_OK);
        ASSERT_EQ(Device().SetTransform(D3DTS_VIEW, &identity), D3D_OK);
        ASSERT_EQ(Device().SetTransform(D3DTS_PROJECTION, &projection), D3D_OK);
        // With lighting on, the vertex colour would be replaced by a lit one, and most vertices
        // here have no normal to light.
        ASSERT_EQ(Device().SetRenderState(D3DRS_LIGHTING, 0), D3D_OK);
    }

    // Ends the frame opened by Begin and returns its pixels, so all draws must come before it and
    // all pixel checks after.
    Image Finish() { return m_fixture.FinishFrame(); }

    // Sets only the colour half of a stage; the alpha operation and argument 0 keep whatever they
    // held before.
    void Stage(DWORD stage, DWORD colourOp, DWORD arg1, DWORD arg2) {
        ASSERT_EQ(Device().SetTextureStageState(stage, D3DTSS_COLOROP, colourOp), D3D_OK);
        ASSERT_EQ(Device().SetTextureStageState(stage, D3DTSS_COLORARG1, arg1), D3D_OK);
        ASSERT_EQ(Device().SetTextureStageState(stage, D3DTSS_COLORARG2, arg2), D3D_OK);
    }

    // One white point at depth z on the screen's centre line, x across.
    void DrawPoint(float x, float z) {
        // With y = 0 the centre falls at row 32 and column 32 + 32x/z. The size comes from the
        // render states, as the vertex carries none.
        const ColourVertex point = {x, 0.0f, z, 0xFFFFFFFF};
        ASSERT_EQ(Device().SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
        ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof(point)), D3D_OK);
    }

    // A quad at depth z from (left, bottom) to (right, top) in camera space, u and v 0 to 1 from its top-left.
    void DrawTexturedQuad(float left, float right, float bottom, float top, float z) {
        // Strip order: the first triangle runs clockwise on the screen and the second shares its
        // diagonal, so both have the winding that Direct3D treats as front-facing by default.
        const TexturedVertex quad[4] = {
            {left, top, z, 0, 0}, {right, top, z, 1, 0}, {left, bottom, z, 0, 1}, {right, bottom, z, 1, 1}};
        ASSERT_EQ(Device().SetFVF(D3DFVF_XYZ | D3DFVF_TEX1), D3D_OK);
        ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex)), D3D_OK);
    }
};

// A point at the origin of the screen projects to (32, 32), so a size of 8 reaches 4 pixels each
// way and covers columns and rows 28 to 35.
TEST_F(OpenGlGeneratedStages, SpriteOfSizeEightCoversEightByEightWithTheTextureCornersAtItsCorners) {
    IDirect3DTexture9* texture = MakeTexture(Device(), 2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    Begin();
    ASSERT_EQ(Device().SetTexture(0, texture), D3D_OK);
    // Selecting the texture alone keeps the white vertex colour out of the result, so each pixel
    // shows its texel unchanged.
    Stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    ASSERT_EQ(Device().SetRenderState(D3DRS_POINTSPRITEENABLE, 1), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_POINTSIZE, Bits(8.0f)), D3D_OK);
    DrawPoint(0.0f, 10.0f);
    // The device holds a reference to a bound texture; unbinding it lets the Release at the end
    // return 0.
    ASSERT_EQ(Device().SetTexture(0, nullptr), D3D_OK);
    const Image frame = Finish();
    uint32_t covered = 0;
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const bool inside = x >= 28 && x < 36 && y >= 28 && y < 36;
            // Checks every pixel of the frame, so a sprite that is shifted by one pixel fails even
            // though its area is still 64.
            EXPECT_EQ(Lit(frame, x, y), inside) << x << "," << y;
            covered += Lit(frame, x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(covered, 64u);
    ExpectColour(frame, 28, 28, {255, 0, 0}, 0.0);
    // Pixel centres decide the texel: column 31 gives u = 3.5 / 8 = 0.44, still the first texel,
    // while column 32 gives 4.5 / 8 = 0.56, the second.
    ExpectColour(frame, 31, 31, {255, 0, 0}, 0.0);
    ExpectColour(frame, 35, 28, {0, 255, 0}, 0.0);
    ExpectColour(frame, 28, 35, {0, 0, 255}, 0.0);
    ExpectColour(frame, 32, 32, {255, 255, 255}, 0.0);
    ExpectColour(frame, 35, 35, {255, 255, 255}, 0.0);
    EXPECT_EQ(texture->Release(), 0u);
}

// size is in camera units once scaling is on, distance is the camera z of the point, and largest
// is the limit in pixels.
struct ScaleCase {
    const char* name;
    float size;
    float distance;
    float largest;
};

class OpenGlPointScale : public OpenGlGeneratedStages, public ::testing::WithParamInterface<ScaleCase> {};

// The point sits on the view axis, so its distance from the eye is simply z. Its width is then
// measured along row 32, which passes through its centre.
TEST_P(OpenGlPointScale, SizeFollowsTheDistanceRuleWithinOnePixel) {
    const ScaleCase& row = GetParam();
    Begin();
    ASSERT_EQ(Device().SetRenderState(D3DRS_POINTSPRITEENABLE, 1), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_POINTSCALEENABLE, 1), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_POINTSIZE, Bits(row.size)), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_POINTSIZE_MAX, Bits(row.largest)), D3D_OK);
    // A must be cleared because its default is 1. Left alone, it would give the Near row 64 x
    // sqrt(1 / 9) = 21.3 pixels in place of 22.6.
    ASSERT_EQ(Device().SetRenderState(D3DRS_POINTSCALE_A, Bits(0.0f)), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_POINTSCALE_B, Bits(0.0f)), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_POINTSCALE_C, Bits(0.5f)), D3D_OK);
    DrawPoint(0.0f, row.distance);
    const Image frame = Finish();
    // Viewport height x size x sqrt(1 / (C d^2)), no larger than the largest size.
    const double expected = std::min(64.0 * row.size * std::sqrt(1.0 / (0.5 * row.distance * row.distance)),
                                     double(row.largest));
    // The computed size is a fraction while coverage counts whole pixels, hence the allowance of
    // one.
    EXPECT_NEAR(double(RowCoverage(frame, 32)), expected, 1.0);
}

// Expected widths are 22.6 for Near, 11.3 for Far, and 16 x sqrt(1 / 4.5) = 7.5 for Small. The
// last row would also be 22.6, but its limit holds it to 6.
INSTANTIATE_TEST_SUITE_P(Rows, OpenGlPointScale,
                         ::testing::Values(ScaleCase{"Near", 1.0f, 4.0f, 64.0f}, ScaleCase{"Far", 1.0f, 8.0f, 64.0f},
                                           ScaleCase{"Small", 0.25f, 3.0f, 64.0f},
                                           ScaleCase{"ClampedToTheLargest", 1.0f, 4.0f, 6.0f}),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

TEST_F(OpenGlGeneratedStages, VertexSizesTakeThePlaceOfThePointSize) {
    Begin();
    // A size that neither vertex has: if the render state won over the vertices, both halves would
    // count 30 pixels instead of 4 and 10.
    ASSERT_EQ(Device().SetRenderState(D3DRS_POINTSIZE, Bits(30.0f)), D3D_OK);
    const SizedVertex points[2] = {{-5.0f, 0.0f, 10.0f, 4.0f, 0xFFFFFFFF}, {5.0f, 0.0f, 10.0f, 10.0f, 0xFFFFFFFF}};
    ASSERT_EQ(Device().SetFVF(D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_POINTLIST, 2, points, sizeof(SizedVertex)), D3D_OK);
    const Image frame = Finish();
    // Centres at x = 16 and x = 48.
    uint32_t left = 0, right = 0;
    for (uint32_t x = 0; x < 64; ++x) {
        (x < 32 ? left : right) += Lit(frame, x, 32) ? 1 : 0;
    }
    EXPECT_EQ(left, 4u);
    EXPECT_EQ(right, 10u);
}

// The upper quad is drawn without a matrix as the reference, the lower one with it. At column 16,
// u is about 0.25 and samples red above; below it becomes 0.75 and samples green. At column 48,
// 0.75 becomes 1.25, which wraps round to red.
TEST_F(OpenGlGeneratedStages, TextureMatrixOfTwoComponentsShiftsTheStripesByHalfTheirWidth) {
    IDirect3DTexture9* texture = MakeTexture(Device(), 2, 1, {0xFFFF0000, 0xFF00FF00});
    Begin();
    ASSERT_EQ(Device().SetTexture(0, texture), D3D_OK);
    Stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    DrawTexturedQuad(-10, 10, 0, 10, 10);
    // Two co-ordinates take the third row as their translation.
    D3DMATRIX shift = Identity();
    shift.m[2][0] = 0.5f;
    // The matrix takes effect only through the transform flags set next; by itself it would leave
    // the co-ordinates as they are.
    ASSERT_EQ(Device().SetTransform(D3DTS_TEXTURE0, &shift), D3D_OK);
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2), D3D_OK);
    DrawTexturedQuad(-10, 10, -10, 0, 10);
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE), D3D_OK);
    ASSERT_EQ(Device().SetTexture(0, nullptr), D3D_OK);
    const Image frame = Finish();
    ExpectColour(frame, 16, 16, {255, 0, 0}, 0.0);
    ExpectColour(frame, 48, 16, {0, 255, 0}, 0.0);
    ExpectColour(frame, 16, 48, {0, 255, 0}, 0.0);
    ExpectColour(frame, 48, 48, {255, 0, 0}, 0.0);
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(OpenGlGeneratedStages, SphereMapSamplesTheTextureCentreWhereTheNormalFacesTheCamera) {
    // The dark blue filler matches none of the expected colours, so landing on any neighbouring
    // texel fails the test.
    std::vector<D3DCOLOR> texels(9, 0xFF000080);
    texels[0] = 0xFFFF0000;  // top-left
    texels[4] = 0xFF00FF00;  // centre
    texels[8] = 0xFF0000FF;  // bottom-right
    IDirect3DTexture9* texture = MakeTexture(Device(), 3, 3, texels);
    Begin();
    ASSERT_EQ(Device().SetTexture(0, texture), D3D_OK);
    Stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL), D3D_OK);
    // The normal yields three co-ordinates; only the two that the matrix produces are wanted for a
    // flat texture.
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2), D3D_OK);
    // x and y of a unit normal from -1..1 to 0..1, v reversed.
    D3DMATRIX sphere;
    sphere.m[0][0] = 0.5f;
    sphere.m[1][1] = -0.5f;
    sphere.m[2][2] = 1.0f;
    // A camera-space normal is extended with 1 as its fourth component, so the translation belongs
    // in the fourth row here. The normal (0, 0, -1) gives (0.5, 0.5), the centre; (-0.6, 0.6)
    // gives u = -0.3 + 0.5 = 0.2 and v = -0.3 + 0.5 = 0.2, the top-left texel.
    sphere.m[3][0] = 0.5f;
    sphere.m[3][1] = 0.5f;
    ASSERT_EQ(Device().SetTransform(D3DTS_TEXTURE0, &sphere), D3D_OK);
    // A bulge: the centre faces the camera, the corners lean outwards.
    const float z = 10.0f, n = 0.6f, nz = -0.53f;
    // The first rim vertex is repeated at the end to close the fan: six vertices make four
    // triangles. The rim lies at x and y = ±z, exactly on the edges of the screen.
    const NormalVertex fan[6] = {{0, 0, z, 0, 0, -1},   {-z, -z, z, -n, -n, nz}, {-z, z, z, -n, n, nz},
                                 {z, z, z, n, n, nz},    {z, -z, z, n, -n, nz},   {-z, -z, z, -n, -n, nz}};
    ASSERT_EQ(Device().SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL), D3D_OK);
    ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 4, fan, sizeof(NormalVertex)), D3D_OK);
    // Restores the vertex's own co-ordinates as the source before the texture is unbound.
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0), D3D_OK);
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE), D3D_OK);
    ASSERT_EQ(Device().SetTexture(0, nullptr), D3D_OK);
    const Image frame = Finish();
    ExpectColour(frame, 32, 32, {0, 255, 0}, 0.0);
    // Up and left on the screen leans up and left: the texture's top-left.
    ExpectColour(frame, 1, 1, {255, 0, 0}, 0.0);
    ExpectColour(frame, 62, 62, {0, 0, 255}, 0.0);
    EXPECT_EQ(texture->Release(), 0u);
}

// The reflection is R = E - 2(E.N)N for the view direction E. Along the axis E is (0, 0, 1): a
// normal of (0, 0, -1) gives R = (0, 0, -1), the -z face, and a normal turned by 45 degrees
// towards -x gives (-1, 0, 0), the -x face.
TEST_F(OpenGlGeneratedStages, CubeMapOfTheReflectionVectorShowsTheFaceAMirrorWould) {
    // One colour per face, in the order of D3DCUBEMAP_FACES: +x, -x, +y, -y, +z, -z.
    const D3DCOLOR faces[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(Device().CreateCubeTexture(2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    for (int face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(face), 0, &locked, nullptr, 0), D3D_OK);
        for (int y = 0; y < 2; ++y) {
            auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
            // Both texels of a row get the face's colour, so the result depends only on which face
            // is chosen, not on where in it the vector points.
            row[0] = row[1] = faces[face];
        }
        ASSERT_EQ(cube->UnlockRect(D3DCUBEMAP_FACES(face), 0), D3D_OK);
    }
    Begin();
    ASSERT_EQ(Device().SetTexture(0, cube), D3D_OK);
    Stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR),
              D3D_OK);
    ASSERT_EQ(Device().SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL), D3D_OK);
    const auto quad = [&](float left, float right, float bottom, float top, float nx) {
        // s brings (nx, 0, -1) to unit length: for nx = -1 it is 1 / sqrt(2), giving (-0.707, 0,
        // -0.707).
        const float z = 10.0f, s = 1.0f / std::sqrt(1.0f + nx * nx);
        const NormalVertex vertices[4] = {{left, top, z, nx * s, 0, -s},
                                          {right, top, z, nx * s, 0, -s},
                                          {left, bottom, z, nx * s, 0, -s},
                                          {right, bottom, z, nx * s, 0, -s}};
        ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof(NormalVertex)), D3D_OK);
    };
    // Facing the camera: the mirror shows what lies behind the camera.
    quad(-10, 0, 0, 10, 0.0f);
    // Turned towards -x by 45 degrees: the view along +z goes off to -x.
    quad(0, 10, 0, 10, -1.0f);
    // Facing again, through a matrix of three components that turns -z into -x.
    D3DMATRIX turn;
    // With row vectors the new x is the old z and the new z is minus the old x, so the reflection
    // (0, 0, -1) becomes (-1, 0, 0).
    turn.m[2][0] = 1.0f;
    turn.m[1][1] = 1.0f;
    turn.m[0][2] = -1.0f;
    turn.m[3][3] = 1.0f;
    ASSERT_EQ(Device().SetTransform(D3DTS_TEXTURE0, &turn), D3D_OK);
    // Three components must survive the transform, since a cube map is looked up by a direction.
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3), D3D_OK);
    quad(-10, 10, -10, 0, 0.0f);
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE), D3D_OK);
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0), D3D_OK);
    ASSERT_EQ(Device().SetTexture(0, nullptr), D3D_OK);
    const Image frame = Finish();
    // Away from the axis the view direction is slanted, yet z stays the largest part of the
    // reflection: at (-5, 5, 10) it points along (-5, 5, -10), still the -z face.
    ExpectColour(frame, 16, 16, Rgb(faces[5]), 0.0);
    ExpectColour(frame, 48, 16, Rgb(faces[1]), 0.0);
    ExpectColour(frame, 32, 48, Rgb(faces[1]), 0.0);
    EXPECT_EQ(cube->Release(), 0u);
}

// Stage 0 over a texel T, a vertex colour D and the factor F; each row's
// formula gives what its stage makes of them.
constexpr D3DCOLOR kTexel = 0x40C06020;
// The three alphas differ (0x40, 0x80 and 0x60), so a formula that takes its alpha from the wrong
// source gives a different value.
constexpr D3DCOLOR kDiffuse = 0x80E080C0;
constexpr D3DCOLOR kFactor = 0x60804020;

struct Channels {
    double c[4];  // red, green, blue, alpha from 0 to 1
};

// Unpacks into the order red, green, blue, alpha, so the formulas find alpha at index 3.
Channels Of(D3DCOLOR colour) {
    return {{double((colour >> 16) & 0xFF) / 255, double((colour >> 8) & 0xFF) / 255, double(colour & 0xFF) / 255,
             double(colour >> 24) / 255}};
}

// One row holds the full state of stage 0 and the arithmetic it should perform. The formulas are
// plain function pointers, so their lambdas cannot capture anything.
struct OperationCase {
    const char* name;
    DWORD colourOp, colourArg0, colourArg1, colourArg2;
    DWORD alphaOp, alphaArg0, alphaArg1, alphaArg2;
    // The formula per colour channel, and for the alpha (shown by blending over black).
    double (*colour)(const Channels& t, const Channels& d, const Channels& f, int channel);
    // Null for rows that test the colour only; blending then stays off and the expected colour is
    // not scaled.
    double (*alpha)(const Channels& t, const Channels& d, const Channels& f);
};

class OpenGlStageOperations : public OpenGlGeneratedStages, public ::testing::WithParamInterface<OperationCase> {};

TEST_P(OpenGlStageOperations, GiveTheirFormulaWithinTwoPerChannel) {
    const OperationCase& row = GetParam();
    IDirect3DTexture9* texture = MakeTexture(Device(), 1, 1, {kTexel});
    Begin();
    ASSERT_EQ(Device().SetTexture(0, texture), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_TEXTUREFACTOR, kFactor), D3D_OK);
    // All eight states are written for each row, including argument 0, which only three-argument
    // operations such as MULTIPLYADD read.
    const DWORD states[][2] = {{D3DTSS_COLOROP, row.colourOp},     {D3DTSS_COLORARG0, row.colourArg0},
                               {D3DTSS_COLORARG1, row.colourArg1}, {D3DTSS_COLORARG2, row.colourArg2},
                               {D3DTSS_ALPHAOP, row.alphaOp},      {D3DTSS_ALPHAARG0, row.alphaArg0},
                               {D3DTSS_ALPHAARG1, row.alphaArg1},  {D3DTSS_ALPHAARG2, row.alphaArg2}};
    for (const auto& state : states) {
        ASSERT_EQ(Device().SetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(state[0]), state[1]), D3D_OK);
    }
    DWORD passes = 0;
    // The validation has to accept each operation that the draw below then checks by its pixels.
    EXPECT_EQ(Device().ValidateDevice(&passes), D3D_OK);
    EXPECT_EQ(passes, 1u);
    // Source alpha times colour plus zero times the destination writes colour x alpha, which makes
    // the stage's alpha readable from the three colour channels.
    if (row.alpha) {
        ASSERT_EQ(Device().SetRenderState(D3DRS_ALPHABLENDENABLE, 1), D3D_OK);
        ASSERT_EQ(Device().SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
        ASSERT_EQ(Device().SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO), D3D_OK);
    }
    // Covers the whole 64 x 64 frame in pixel co-ordinates. Every vertex has the same colour and
    // co-ordinates, so nothing varies across it and one pixel is enough to check.
    const ScreenVertex quad[4] = {{0, 0, 0.5f, 1, kDiffuse, 0.5f, 0.5f},
                                  {64, 0, 0.5f, 1, kDiffuse, 0.5f, 0.5f},
                                  {0, 64, 0.5f, 1, kDiffuse, 0.5f, 0.5f},
                                  {64, 64, 0.5f, 1, kDiffuse, 0.5f, 0.5f}};
    ASSERT_EQ(Device().SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);
    ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex)), D3D_OK);
    ASSERT_EQ(Device().SetTexture(0, nullptr), D3D_OK);
    const Image frame = Finish();
    const Channels t = Of(kTexel), d = Of(kDiffuse), f = Of(kFactor);
    // Colour and alpha are each clamped to 0..1 before they are multiplied, as the stage's output
    // is limited before blending. Clamping only the product would give another answer where a
    // colour sum passes 1.
    const double alpha = row.alpha ? std::clamp(row.alpha(t, d, f), 0.0, 1.0) : 1.0;
    std::vector<double> expected(3);
    for (int c = 0; c < 3; ++c) {
        expected[c] = 255.0 * std::clamp(row.colour(t, d, f, c), 0.0, 1.0) * alpha;
    }
    // Two steps of 255 allow for rounding in the stage and in the blend.
    ExpectColour(frame, 32, 32, expected, 2.0);
    EXPECT_EQ(texture->Release(), 0u);
}

constexpr DWORD kTexture = D3DTA_TEXTURE, kDiffuseArg = D3DTA_DIFFUSE, kCurrent = D3DTA_CURRENT;

// The arguments after each operation stand in the order 0, 1, 2. Traced for
// MultiplyAddOfTheAlphas: alpha is 0.251 + 0.502 x 0.376 = 0.440, red is 1 - 0.502 = 0.498, so the
// pixel's red should be near 255 x 0.498 x 0.440 = 56.
INSTANTIATE_TEST_SUITE_P(
    Rows, OpenGlStageOperations,
    ::testing::Values(
        OperationCase{"MultiplyAdd", D3DTOP_MULTIPLYADD, kDiffuseArg, kTexture, D3DTA_TFACTOR, D3DTOP_SELECTARG1,
                      kCurrent, kTexture, kDiffuseArg,
                      [](const Channels& t, const Channels& d, const Channels& f, int c) {
                          // Argument 0 is the term added to the product. Green gives 0.502 + 0.376
                          // x 0.251 = 0.596, about 152, while red passes 1 and is clamped to 255.
                          return d.c[c] + t.c[c] * f.c[c];
                      },
                      nullptr},
        OperationCase{"MultiplyAddOfTheAlphas", D3DTOP_SELECTARG1, kCurrent, D3DTA_TFACTOR | D3DTA_COMPLEMENT,
                      kDiffuseArg, D3DTOP_MULTIPLYADD, kTexture, kDiffuseArg, D3DTA_TFACTOR,
                      [](const Channels&, const Channels&, const Channels& f, int c) { return 1.0 - f.c[c]; },
                      [](const Channels& t, const Channels& d, const Channels& f) { return t.c[3] + d.c[3] * f.c[3]; }},
        OperationCase{"ModulateTwiceIsClamped", D3DTOP_MODULATE2X, kCurrent, kTexture, kDiffuseArg,
                      D3DTOP_SELECTARG1, kCurrent, kTexture, kDiffuseArg,
                      [](const Channels& t, const Channels& d, const Channels&, int c) {
                          // Red comes to 2 x 0.753 x 0.878 = 1.32 and is clamped; green stays at
                          // 0.378, so the row shows both the limit and the doubling.
                          return 2.0 * t.c[c] * d.c[c];
                      },
                      nullptr},
        OperationCase{"Add", D3DTOP_ADD, kCurrent, kTexture, D3DTA_TFACTOR, D3DTOP_SELECTARG1, kCurrent, kTexture,
                      kDiffuseArg,
                      [](const Channels& t, const Channels&, const Channels& f, int c) { return t.c[c] + f.c[c]; },
                      nullptr},
        OperationCase{"BlendByTheTextureAlpha", D3DTOP_BLENDTEXTUREALPHA, kCurrent, D3DTA_TFACTOR, kDiffuseArg,
                      D3DTOP_SELECTARG1, kCurrent, kTexture, kDiffuseArg,
                      [](const Channels& t, const Channels& d, const Channels& f, int c) {
                          // Argument 1 is weighted by the texture's alpha and argument 2 by the
                          // rest: red is 0.502 x 0.251 + 0.878 x 0.749 = 0.784, about 200.
                          return f.c[c] * t.c[3] + d.c[c] * (1.0 - t.c[3]);
                      },
                      nullptr},
        OperationCase{"AlphaReplicated", D3DTOP_MODULATE, kCurrent, kTexture | D3DTA_ALPHAREPLICATE, kDiffuseArg,
                      D3DTOP_SELECTARG1, kCurrent, kTexture, kDiffuseArg,
                      [](const Channels& t, const Channels& d, const Channels&, int c) { return t.c[3] * d.c[c]; },
                      nullptr}),
    [](const ::testing::TestParamInfo<OperationCase>& info) { return std::string(info.param.name); });

TEST_F(OpenGlGeneratedStages, DepthBiasLetsACoplanarQuadWin) {
    Begin();
    // LESS makes a quad at equal depth lose. Under the default LESSEQUAL the second quad would win
    // without any bias and the test would prove nothing.
    ASSERT_EQ(Device().SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS), D3D_OK);
    ASSERT_EQ(Device().SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    // tilt makes z depend on x, so the depth changes across the screen; a tilt of 0 gives a quad
    // of constant depth.
    const auto quad = [&](float left, float right, float bottom, float top, D3DCOLOR colour, float tilt) {
        const ColourVertex vertices[4] = {{left, top, 10.0f + tilt * left, colour},
                                          {right, top, 10.0f + tilt * right, colour},
                                          {left, bottom, 10.0f + tilt * left, colour},
                                          {right, bottom, 10.0f + tilt * right, colour}};
        ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof(ColourVertex)), D3D_OK);
    };
    // Flat quads in the top half, quads turned about y in the bottom half; the
    // second of each pair repeats the first one's vertices.
    quad(-10, 0, 0, 10, 0xFFFF0000, 0.0f);
    quad(0, 10, 0, 10, 0xFFFF0000, 0.0f);
    quad(-8, 0, -8, 0, 0xFFFF0000, 0.25f);
    quad(0, 8, -8, 0, 0xFFFF0000, 0.25f);
    // These two repeats are drawn without bias as the control: their depths equal the red ones, so
    // they must not show.
    quad(-10, 0, 0, 10, 0xFF00FF00, 0.0f);
    quad(-8, 0, -8, 0, 0xFF00FF00, 0.25f);
    // Negative values move towards the camera. The flat quad's depth of about 0.9091 becomes
    // 0.9086, which is less than the stored one.
    ASSERT_EQ(Device().SetRenderState(D3DRS_DEPTHBIAS, Bits(-0.0005f)), D3D_OK);
    quad(0, 10, 0, 10, 0xFF00FF00, 0.0f);
    // The constant bias is cleared first, so that only the slope term can bring the tilted quad
    // forward.
    ASSERT_EQ(Device().SetRenderState(D3DRS_DEPTHBIAS, Bits(0.0f)), D3D_OK);
    // Scaled by the depth slope, so it would do nothing for a flat quad. Here depth changes by
    // about 1.0101 x 0.025 / 32 = 0.0008 per pixel, and a factor of -2 moves it by about -0.0016.
    ASSERT_EQ(Device().SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, Bits(-2.0f)), D3D_OK);
    quad(0, 8, -8, 0, 0xFF00FF00, 0.25f);
    ASSERT_EQ(Device().SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, Bits(0.0f)), D3D_OK);
    const Image frame = Finish();
    ExpectColour(frame, 16, 16, {255, 0, 0}, 0.0);
    ExpectColour(frame, 48, 16, {0, 255, 0}, 0.0);
    ExpectColour(frame, 24, 40, {255, 0, 0}, 0.0);
    ExpectColour(frame, 38, 40, {0, 255, 0}, 0.0);
}

// Builds its own fixture because the caps have to be altered in the profile before the device is
// created from it.
TEST(OpenGlValidation, OnePassForGeneratedOperationsElseUnsupported) {
    AdapterProfile profile = StartingProfile();
    profile.caps.TextureOpCaps &= ~TextureOpCap(D3DTOP_MODULATE2X);
    DeviceFixture fixture(BackEnd::OpenGL, 64, 64, profile);
    ASSERT_TRUE(fixture.Ready());
    IDirect3DDevice9& device = fixture.Device();
    DWORD passes = 0;
    // Stage 1 is reached because stage 0 is enabled by default, so its operations take part in the
    // validation.
    ASSERT_EQ(device.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD), D3D_OK);
    ASSERT_EQ(device.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2), D3D_OK);
    EXPECT_EQ(device.ValidateDevice(&passes), D3D_OK);
    EXPECT_EQ(passes, 1u);
    // An operation the caps lack.
    ASSERT_EQ(device.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE2X), D3D_OK);
    // A marker value: after the failed call it must still be 7, which shows that the count is
    // written only on success.
    passes = 7;
    EXPECT_EQ(device.ValidateDevice(&passes), D3DERR_UNSUPPORTEDTEXTUREOP);
    EXPECT_EQ(passes, 7u);
    // An operation the programs do not carry out, whatever the caps say.
    fixture.Recording().Caps().TextureOpCaps = 0xFFFFFFFF;
    ASSERT_EQ(device.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3), D3D_OK);
    EXPECT_EQ(device.ValidateDevice(&passes), D3DERR_UNSUPPORTEDTEXTUREOP);
    // Stages after the first disabled one do not count.
    ASSERT_EQ(device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE), D3D_OK);
    // Stage 1 still holds the operation that was just refused, so success here shows that the
    // check stops at the disabled stage 0.
    EXPECT_EQ(device.ValidateDevice(&passes), D3D_OK);
    EXPECT_EQ(device.ValidateDevice(nullptr), D3DERR_INVALIDCALL);
}

TEST_F(OpenGlGeneratedStages, GammaRampIsStoredWithoutChangingTheFrameReadBack) {
    D3DGAMMARAMP dark;
    Device().SetGammaRamp(0, D3DSGR_CALIBRATE, &dark);
    D3DGAMMARAMP back;
    // Set to non-zero so that the check below can pass only if GetGammaRamp overwrites the entry.
    back.red[7] = 1;
    Device().GetGammaRamp(0, &back);
    EXPECT_EQ(back.red[7], 0);
    EXPECT_EQ(m_fixture.Recording().GammaFlags(), DWORD(D3DSGR_CALIBRATE));
    ASSERT_NO_FATAL_FAILURE(m_fixture.BeginFrame(0xFF406080));
    const Image frame = Finish();
    // The cleared colour must come back exactly; a ramp applied to the read-back would darken it.
    ExpectColour(frame, 10, 10, {0x40, 0x60, 0x80}, 0.0);
}

// Sprites, texture matrices and the stage operations in one frame.
Image DrawSpritesAndStages() {
    // Each call creates its own device, so no state carries over from one run to the next.
    DeviceFixture fixture(BackEnd::OpenGL);
    EXPECT_TRUE(fixture.Ready());
    // ASSERT macros need a function returning void, so a failed set-up is reported by EXPECT and
    // answered with an empty image.
    if (!fixture.Ready()) {
        return Image{};
    }
    IDirect3DDevice9& device = fixture.Device();
    IDirect3DTexture9* texture = MakeTexture(device, 2, 2, {0xFFFF8000, 0x8000FF80, 0x400080FF, 0xFFFFFFFF});
    fixture.BeginFrame(0xFF102030);
    const D3DMATRIX identity = Identity(), projection = Perspective(1.0f, 100.0f);
    device.SetTransform(D3DTS_VIEW, &identity);
    device.SetTransform(D3DTS_PROJECTION, &projection);
    device.SetRenderState(D3DRS_LIGHTING, 0);
    device.SetTexture(0, texture);
    // Arguments 1 and 2 keep their defaults, texture and current, so the stage computes factor +
    // texture x vertex colour.
    device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD);
    device.SetTextureStageState(0, D3DTSS_COLORARG0, D3DTA_TFACTOR);
    device.SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF202020);
    D3DMATRIX shift = Identity();
    shift.m[2][0] = 0.25f;
    device.SetTransform(D3DTS_TEXTURE0, &shift);
    device.SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    const TexturedVertex quad[4] = {{-9, 9, 12, 0, 0}, {9, 9, 12, 1, 0}, {-9, -9, 12, 0, 1}, {9, -9, 12, 1, 1}};
    device.SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    device.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex));
    // Changes the operation within the frame, so the points need a different generated program
    // from the quad; the texture's differing alphas now drive the blend.
    device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BLENDTEXTUREALPHA);
    device.SetRenderState(D3DRS_POINTSPRITEENABLE, 1);
    device.SetRenderState(D3DRS_POINTSCALEENABLE, 1);
    device.SetRenderState(D3DRS_POINTSCALE_A, Bits(0.0f));
    device.SetRenderState(D3DRS_POINTSCALE_C, Bits(0.5f));
    std::vector<ColourVertex> points;
    for (int i = 0; i < 16; ++i) {
        // A 4 x 4 grid with x and y from -6 to 6 and z from 8 to 23, so distance scaling gives the
        // sprites different sizes.
        points.push_back({float(i % 4) * 4.0f - 6.0f, float(i / 4) * 4.0f - 6.0f, 8.0f + float(i), 0xFF8040C0});
    }
    device.SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device.DrawPrimitiveUP(D3DPT_POINTLIST, UINT(points.size()), points.data(), sizeof(ColourVertex));
    device.SetTexture(0, nullptr);
    Image frame = fixture.FinishFrame();
    texture->Release();
    return frame;
}

TEST(OpenGlGeneratedStagesRuns, TwoRunsGiveIdenticalPixels) {
    const Image first = DrawSpritesAndStages();
    const Image second = DrawSpritesAndStages();
    // Guards the comparison: two failed runs would return equal empty images and pass it.
    ASSERT_EQ(first.width, 64u);
    EXPECT_TRUE(first.rgba == second.rgba);
}

}  // namespace
