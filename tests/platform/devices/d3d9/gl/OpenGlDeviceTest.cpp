/*
 * Draws small scenes through the Direct3D 9 interface on the OpenGL back end and compares the
 * pixels read back with values worked out from Direct3D's own rules. Most tests share a fixture:
 * resources are filled and unlocked first, Begin() clears the frame, draws and state changes
 * follow, and Finish() hands back the image that Pixel() and Rgba() compare. Bound textures and
 * buffers are taken off the device before their final Release(), which is expected to return 0.
 * Tables of cases drive the primitive, texture format and stage tests. The remaining tests make
 * their own device or adapter, to check frame dumps, repeatable runs, reported capabilities, the
 * choice of back end and a 16-bit back buffer.
 */
#include "platform/devices/d3d9/DeviceFixture.h"

#include "platform/os/win32/SdlVideo.h"

#include "support/Image.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace D3D9;
using QNTest::DeviceFixture;
using QNTest::Image;

// The memory layout has to follow kColourFVF: four position floats, then the packed colour, 20
// bytes in all. The draws pass sizeof(ColourVertex) as the stride, so a new or reordered field
// would shift what the device reads. With rhw present, x and y are already screen pixels and no
// transform applies.
struct ColourVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
};

// Matches kTexturedFVF in the same way: position, colour, then one pair of texture co-ordinates,
// 28 bytes in all. The flexible vertex format fixes that order, so u and v have to stay last.
struct TexturedVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

constexpr DWORD kColourFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr DWORD kTexturedFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// Red 0x20, green 0x30 and blue 0x40 all differ, so a swapped channel order shows up even in
// pixels that no draw touched.
constexpr D3DCOLOR kClear = 0xFF203040;

class OpenGlDevice : public QNTest::OpenGlTest {
protected:

    // Leaves the scene open for draws. A test that doesn't call Finish() has to end the scene
    // itself, as BackBufferCopiesIntoSystemMemory does.
    void Begin() { m_fixture.BeginFrame(kClear); }

    Image Finish() { return m_fixture.FinishFrame(); }

    // A quad as two triangles of a strip, texture co-ordinates 0..1 across it.
    void DrawQuad(float left, float top, float right, float bottom, float z, D3DCOLOR colour) {
        // Corners go top left, top right, bottom left, bottom right, the order a strip needs to
        // fill the rectangle. The first triangle runs clockwise on screen, so D3DCULL_CW would
        // drop the quad while D3DCULL_CCW keeps it.
        const TexturedVertex quad[4] = {{left, top, z, 1, colour, 0, 0},
                                        {right, top, z, 1, colour, 1, 0},
                                        {left, bottom, z, 1, colour, 0, 1},
                                        {right, bottom, z, 1, colour, 1, 1}};
        // The vertex format stays set after the call, so a later draw of ColourVertex data has to
        // set kColourFVF again. A failed ASSERT here only leaves this helper; the calling test
        // carries on.
        ASSERT_EQ(Device().SetFVF(kTexturedFVF), D3D_OK);
        ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex)), D3D_OK);
    }

    // A managed texture of the given texels (A8R8G8B8, rows from the top).
    IDirect3DTexture9* MakeTexture(UINT width, UINT height, const std::vector<D3DCOLOR>& texels) {
        // The caller owns the returned reference and has to release it. EXPECT is used because
        // gtest's ASSERT macros can't return from a function that yields a value. The vector must
        // hold at least width * height texels, as no size is checked.
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(Device().CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
                  D3D_OK);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < height; ++y) {
            // Rows are placed by Pitch, since a locked row may be longer than width * 4 bytes,
            // while the source rows are packed tightly.
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, &texels[y * width], width * 4);
        }
        EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
        return texture;
    }
};

std::vector<int> Pixel(const Image& image, uint32_t x, uint32_t y) {
    const uint8_t* p = image.At(x, y);
    // Bytes become ints so that gtest prints a mismatch as numbers rather than characters, and so
    // that differences can be taken without wrapping.
    return {p[0], p[1], p[2], p[3]};
}

// Reorders a packed ARGB colour into the red, green, blue, alpha order of the images. The alpha of
// the argument is ignored and 255 is returned instead: kClear gives {32, 48, 64, 255}, and
// 0x80FF0000 would give {255, 0, 0, 255}.
std::vector<int> Rgba(D3DCOLOR colour) {
    return {int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF), 255};
}

TEST_F(OpenGlDevice, TriangleInterpolatesVertexColours) {
    Begin();
    const ColourVertex triangle[3] = {
        {8, 8, 0.5f, 1, 0xFFFF0000}, {56, 8, 0.5f, 1, 0xFF00FF00}, {8, 56, 0.5f, 1, 0xFF0000FF}};
    ASSERT_EQ(Device().SetFVF(kColourFVF), D3D_OK);
    ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(ColourVertex)), D3D_OK);
    const Image frame = Finish();
    // The loops below index with a fixed row length of 64, so a frame of any other width has to
    // stop the test here.
    ASSERT_EQ(frame.width, 64u);
    // Expected from the barycentric weights at integer pixel centres, one pixel
    // away from the edges where coverage is the fill rule's business.
    Image expected = frame;
    std::vector<bool> checked(64 * 64, false);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            // The weights grow from the red corner at (8, 8) towards green on the right and blue
            // below, over edges of 48 pixels. Pixel (20, 20) has g = b = 12 / 48 = 0.25 and r =
            // 0.5, so the expected colour is (128, 64, 64).
            const float g = (float(x) - 8.0f) / 48.0f;
            const float b = (float(y) - 8.0f) / 48.0f;
            const float r = 1.0f - g - b;
            uint8_t* e = &expected.rgba[(y * 64 + x) * 4];
            const float margin = 1.5f / 48.0f;
            // Pixels near an edge satisfy neither branch. They keep the value copied from the
            // frame and so match themselves, which leaves them out of the comparison. On the left
            // side, 1.5 / 48 means that columns from 10 on are checked as inside and columns up to
            // 6 as outside.
            if (r > margin && g > margin && b > margin) {
                e[0] = uint8_t(std::lround(r * 255));
                e[1] = uint8_t(std::lround(g * 255));
                e[2] = uint8_t(std::lround(b * 255));
                e[3] = 255;
            } else if (r < -margin || g < -margin || b < -margin) {
                const std::vector<int> clear = Rgba(kClear);
                for (int c = 0; c < 4; ++c) {
                    e[c] = uint8_t(clear[c]);
                }
            }
        }
    }
    EXPECT_TRUE(QNTest::ImagesMatch(frame, expected, 2, "OpenGlTriangle"));
}

// Pixel centres lie at whole co-ordinates, so an edge at a whole number runs exactly through
// centres. The rule then gives the pixel to the shape on a left or top edge and withholds it on a
// right or bottom one.
TEST_F(OpenGlDevice, QuadCoversItsPixelsByTheTopLeftRule) {
    Begin();
    DrawQuad(0, 0, 4, 4, 0.5f, 0xFFFFFFFF);
    DrawQuad(10, 10, 14.5f, 13.5f, 0.5f, 0xFFFFFFFF);
    const Image frame = Finish();
    for (uint32_t y = 0; y < 6; ++y) {
        for (uint32_t x = 0; x < 6; ++x) {
            // For the quad from 0 to 4, column 0 lies on the left edge and counts, while column 4
            // lies on the right edge and doesn't. That leaves exactly four columns and four rows.
            const bool inside = x < 4 && y < 4;
            EXPECT_EQ(Pixel(frame, x, y), inside ? Rgba(0xFFFFFFFF) : Rgba(kClear)) << x << "," << y;
        }
    }
    // Edges between centres: 10.0 to 14.5 covers 10-14, 10.0 to 13.5 covers 10-13.
    EXPECT_EQ(Pixel(frame, 14, 13), Rgba(0xFFFFFFFF));
    // These three pixels sit just past the right, bottom and left sides of the second quad, so a
    // shift of the picture by one pixel in those directions fails.
    EXPECT_EQ(Pixel(frame, 15, 13), Rgba(kClear));
    EXPECT_EQ(Pixel(frame, 14, 14), Rgba(kClear));
    EXPECT_EQ(Pixel(frame, 9, 10), Rgba(kClear));
}

TEST_F(OpenGlDevice, DumpedFrameReadsBackIdentical) {
    QNTest::TempDir folder;
    const std::filesystem::path frames = folder.Path() / "frames";
    // The variable is set only while the fixture is being built, so the device has to take the
    // folder at creation, and fixtures made later in the same process don't dump. The setting
    // applies to this separate device, not to the one behind Device().
    setenv("QN_D3D9_FRAME_DUMP", frames.c_str(), 1);
    DeviceFixture dumping(BackEnd::OpenGL);
    unsetenv("QN_D3D9_FRAME_DUMP");
    ASSERT_TRUE(dumping.Ready());
    IDirect3DDevice9& device = dumping.Device();
    ASSERT_EQ(device.Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device.BeginScene(), D3D_OK);
    const ColourVertex triangle[3] = {{3, 2, 0, 1, 0xFFFF8000}, {60, 20, 0, 1, 0xFF00FF80}, {10, 61, 0, 1, 0xFF8000FF}};
    ASSERT_EQ(device.SetFVF(kColourFVF), D3D_OK);
    ASSERT_EQ(device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(ColourVertex)), D3D_OK);
    ASSERT_EQ(device.EndScene(), D3D_OK);
    ASSERT_EQ(device.Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // A second present with no drawing in between has to dump a second file with the same picture.
    // The frame read back afterwards serves as the reference for both files.
    ASSERT_EQ(device.Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    Image frame;
    ASSERT_TRUE(dumping.Recording().ReadPresentedFrame(frame.rgba, frame.width, frame.height));
    Image first;
    Image second;
    ASSERT_TRUE(QNTest::ReadPng(frames / "frame_000000.png", first));
    ASSERT_TRUE(QNTest::ReadPng(frames / "frame_000001.png", second));
    EXPECT_TRUE(QNTest::ImagesMatch(first, frame, 0, "DumpedFrame"));
    EXPECT_TRUE(QNTest::ImagesMatch(second, frame, 0, "DumpedFrameAgain"));
}

// The 4x4 texture covers 16x16 pixels, so one texel fills a block of 4x4 pixels.
TEST_F(OpenGlDevice, ModulateMultipliesTexelAndVertexColour) {
    const std::vector<D3DCOLOR> texels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                                          0xFF808080, 0xFF406080, 0xFFC0C0C0, 0xFF000000,
                                          0xFF102030, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF,
                                          0xFF7F7F7F, 0xFF3F3F3F, 0xFFAABBCC, 0xFF123456};
    IDirect3DTexture9* texture = MakeTexture(4, 4, texels);
    Begin();
    ASSERT_EQ(Device().SetTexture(0, texture), D3D_OK);
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE), D3D_OK);
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE), D3D_OK);
    const D3DCOLOR vertex = 0xFF80FF40;
    DrawQuad(0, 0, 16, 16, 0.5f, vertex);
    // In Direct3D 9 the device holds a reference to a bound texture. Without this call the
    // Release() at the end of the test would not be the last one.
    ASSERT_EQ(Device().SetTexture(0, nullptr), D3D_OK);
    const Image frame = Finish();
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            // Pixel (5, 9) reads index 2 * 4 + 1 = 9, the yellow texel. Multiplied by the vertex
            // colour (128, 255, 64) and divided by 255, it should come out as (128, 255, 0).
            const std::vector<int> texel = Rgba(texels[(y / 4) * 4 + x / 4]);
            const std::vector<int> colour = Rgba(vertex);
            const std::vector<int> actual = Pixel(frame, x, y);
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(actual[c], texel[c] * colour[c] / 255.0, 1.0) << x << "," << y << " channel " << c;
            }
        }
    }
    EXPECT_EQ(texture->Release(), 0u);
}

// The transparent texel is white, like the opaque one. If the alpha test let it through, its four
// columns would turn white instead of keeping the clear colour.
TEST_F(OpenGlDevice, AlphaTestKeepsTheClearColourUnderClearTexels) {
    IDirect3DTexture9* texture = MakeTexture(2, 1, {0x00FFFFFF, 0xFFFFFFFF});
    Begin();
    ASSERT_EQ(Device().SetTexture(0, texture), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_ALPHATESTENABLE, 1), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER), D3D_OK);
    // The comparison is strict: alpha 0 is not greater than 0 and is dropped, while 255 passes.
    // With D3DCMP_GREATEREQUAL both texels would be drawn.
    ASSERT_EQ(Device().SetRenderState(D3DRS_ALPHAREF, 0), D3D_OK);
    DrawQuad(0, 0, 8, 4, 0.5f, 0xFFFFFFFF);
    ASSERT_EQ(Device().SetTexture(0, nullptr), D3D_OK);
    const Image frame = Finish();
    for (uint32_t x = 0; x < 8; ++x) {
        EXPECT_EQ(Pixel(frame, x, 1), x < 4 ? Rgba(kClear) : Rgba(0xFFFFFFFF)) << x;
    }
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(OpenGlDevice, NearerQuadWinsWithLessEqual) {
    Begin();
    ASSERT_EQ(Device().SetRenderState(D3DRS_ZENABLE, 1), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL), D3D_OK);
    // Far first, then near; then near first, then far.
    DrawQuad(0, 0, 8, 8, 0.6f, 0xFF00FF00);
    // This pair overlaps in columns 4 to 7 and the next pair in columns 24 to 27. Red at depth 0.3
    // has to win in both, so neither plain draw order nor a reversed comparison can pass.
    DrawQuad(4, 0, 12, 8, 0.3f, 0xFFFF0000);
    DrawQuad(20, 0, 28, 8, 0.3f, 0xFFFF0000);
    DrawQuad(24, 0, 32, 8, 0.6f, 0xFF00FF00);
    const Image frame = Finish();
    // Columns 2 and 30 lie in the green quads outside the overlaps and show that the far quads
    // were drawn at all. Columns 6 and 26 lie inside the overlaps.
    EXPECT_EQ(Pixel(frame, 2, 4), Rgba(0xFF00FF00));
    EXPECT_EQ(Pixel(frame, 6, 4), Rgba(0xFFFF0000));
    EXPECT_EQ(Pixel(frame, 26, 4), Rgba(0xFFFF0000));
    EXPECT_EQ(Pixel(frame, 30, 4), Rgba(0xFF00FF00));
}

TEST_F(OpenGlDevice, FixedFunctionStatesFollowTheDevice) {
    Begin();
    // Flat shading takes the first vertex's colour.
    ASSERT_EQ(Device().SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT), D3D_OK);
    // The three corners have different pure colours. Pixel (4, 4) must be exactly blue, the first
    // corner, whereas interpolation would mix in red and green.
    const ColourVertex flat[3] = {{0, 0, 0, 1, 0xFF0000FF}, {16, 0, 0, 1, 0xFFFF0000}, {0, 16, 0, 1, 0xFF00FF00}};
    ASSERT_EQ(Device().SetFVF(kColourFVF), D3D_OK);
    ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, flat, sizeof(ColourVertex)), D3D_OK);
    // Render states stay in force until changed, so shading goes back to Gouraud before the next
    // checks. The culling mode and the write mask are put back below for the same reason.
    ASSERT_EQ(Device().SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD), D3D_OK);
    // Counter-clockwise on screen: culled by the default CCW culling, drawn with CW culling.
    const ColourVertex ccw[3] = {{20, 0, 0, 1, 0xFFFFFFFF}, {20, 8, 0, 1, 0xFFFFFFFF}, {28, 0, 0, 1, 0xFFFFFFFF}};
    ASSERT_EQ(Device().SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW), D3D_OK);
    ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(ColourVertex)), D3D_OK);
    const ColourVertex ccwLower[3] = {
        {20, 10, 0, 1, 0xFFFFFFFF}, {20, 18, 0, 1, 0xFFFFFFFF}, {28, 10, 0, 1, 0xFFFFFFFF}};
    ASSERT_EQ(Device().SetRenderState(D3DRS_CULLMODE, D3DCULL_CW), D3D_OK);
    ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccwLower, sizeof(ColourVertex)), D3D_OK);
    // DrawQuad() winds its corners clockwise, so the quads that follow would vanish if CW culling
    // stayed on.
    ASSERT_EQ(Device().SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    // Only green is written.
    ASSERT_EQ(Device().SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_GREEN), D3D_OK);
    DrawQuad(32, 0, 40, 8, 0.5f, 0xFFFFFFFF);
    // 0xF is the four channel bits together: red, green, blue and alpha.
    ASSERT_EQ(Device().SetRenderState(D3DRS_COLORWRITEENABLE, 0xF), D3D_OK);
    // Half-transparent red over the clear colour.
    ASSERT_EQ(Device().SetRenderState(D3DRS_ALPHABLENDENABLE, 1), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), D3D_OK);
    DrawQuad(44, 0, 52, 8, 0.5f, 0x80FF0000);
    const Image frame = Finish();
    EXPECT_EQ(Pixel(frame, 4, 4), Rgba(0xFF0000FF));
    EXPECT_EQ(Pixel(frame, 22, 2), Rgba(kClear));
    EXPECT_EQ(Pixel(frame, 22, 12), Rgba(0xFFFFFFFF));
    const std::vector<int> clear = Rgba(kClear);
    // White written through a green-only mask changes just the middle channel, giving (32, 255,
    // 64) over the clear colour.
    EXPECT_EQ(Pixel(frame, 34, 4), (std::vector<int>{clear[0], 255, clear[2], 255}));
    const std::vector<int> blended = Pixel(frame, 48, 4);
    // Source alpha 0x80 is 128, which leaves 127 parts of the background. Red becomes (255 * 128 +
    // 32 * 127) / 255, about 144, and blue 64 * 127 / 255, about 32.
    EXPECT_NEAR(blended[0], (255 * 128 + clear[0] * 127) / 255.0, 1.0);
    EXPECT_NEAR(blended[2], clear[2] * 127 / 255.0, 1.0);
}

// One row of the primitive table. The lit pixel has to come out white and the dark one has to keep
// the clear colour; the dark one sits where a wrong primitive type or too many vertices would be
// likely to show.
struct PrimitiveCase {
    const char* name;
    D3DPRIMITIVETYPE type;
    UINT primitives;
    bool indexed;
    uint32_t litX, litY, darkX, darkY;
};

// Adds the table parameter to the shared fixture. WithParamInterface is the gtest base for this,
// because OpenGlDevice already derives from a test class.
class OpenGlPrimitives : public OpenGlDevice, public ::testing::WithParamInterface<PrimitiveCase> {};

TEST_P(OpenGlPrimitives, DrawFromBuffers) {
    const PrimitiveCase& row = GetParam();
    // Vertices along a shared set of points; indices walk them in order.
    const ColourVertex vertices[6] = {{10, 10, 0, 1, 0xFFFFFFFF}, {30, 10, 0, 1, 0xFFFFFFFF},
                                      {10, 30, 0, 1, 0xFFFFFFFF}, {30, 30, 0, 1, 0xFFFFFFFF},
                                      {50, 10, 0, 1, 0xFFFFFFFF}, {50, 30, 0, 1, 0xFFFFFFFF}};
    IDirect3DVertexBuffer9* buffer = nullptr;
    // The six vertices take 120 bytes. The extra 32 leave room for the 20 bytes skipped in front
    // of them.
    ASSERT_EQ(Device().CreateVertexBuffer(sizeof(vertices) + 32, D3DUSAGE_WRITEONLY, kColourFVF, D3DPOOL_MANAGED,
                                          &buffer, nullptr),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(static_cast<uint8_t*>(data) + 20, vertices, sizeof(vertices));
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(Device().CreateIndexBuffer(32, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
    // The draw starts at entry 1 and adds base vertex -1, so index 1 reaches vertex 0 and index 6
    // reaches vertex 5. The 9s at both ends guard the range: less the base they mean vertex 8,
    // which lies beyond the data.
    const uint16_t order[8] = {9, 1, 2, 3, 4, 5, 6, 9};
    std::memcpy(data, order, sizeof(order));
    ASSERT_EQ(indices->Unlock(), D3D_OK);

    Begin();
    ASSERT_EQ(Device().SetFVF(kColourFVF), D3D_OK);
    // Offset 20 and base vertex -1 exercise both ways of moving the first vertex.
    ASSERT_EQ(Device().SetStreamSource(0, buffer, 20, sizeof(ColourVertex)), D3D_OK);
    ASSERT_EQ(Device().SetIndices(indices), D3D_OK);
    if (row.indexed) {
        // After the base vertex come the lowest index used, 1, and the number of vertices spanned,
        // 6. They describe indices 1 to 6 before the base is added.
        ASSERT_EQ(Device().DrawIndexedPrimitive(row.type, -1, 1, 6, 1, row.primitives), D3D_OK);
    } else {
        ASSERT_EQ(Device().DrawPrimitive(row.type, 0, row.primitives), D3D_OK);
    }
    ASSERT_EQ(Device().SetStreamSource(0, nullptr, 0, 0), D3D_OK);
    ASSERT_EQ(Device().SetIndices(nullptr), D3D_OK);
    const Image frame = Finish();
    EXPECT_EQ(Pixel(frame, row.litX, row.litY), Rgba(0xFFFFFFFF));
    EXPECT_EQ(Pixel(frame, row.darkX, row.darkY), Rgba(kClear));
    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(indices->Release(), 0u);
}

// The pixels are picked to prove the primitive count as well as the shape. The line strip is lit
// at (20, 20), on its second segment from (30, 10) to (10, 30). The fan is lit at (15, 28), which
// only its second triangle covers. The row's name becomes the suffix of the test name, so it has
// to be unique and use characters gtest accepts.
INSTANTIATE_TEST_SUITE_P(
    Rows, OpenGlPrimitives,
    ::testing::Values(PrimitiveCase{"PointList", D3DPT_POINTLIST, 3, false, 10, 30, 11, 30},
                      PrimitiveCase{"LineList", D3DPT_LINELIST, 1, false, 20, 10, 20, 11},
                      PrimitiveCase{"LineStrip", D3DPT_LINESTRIP, 2, true, 20, 20, 12, 20},
                      PrimitiveCase{"TriangleList", D3DPT_TRIANGLELIST, 1, true, 14, 14, 28, 28},
                      PrimitiveCase{"TriangleStrip", D3DPT_TRIANGLESTRIP, 4, false, 40, 20, 55, 20},
                      PrimitiveCase{"TriangleFan", D3DPT_TRIANGLEFAN, 2, true, 15, 28, 28, 15}),
    [](const ::testing::TestParamInfo<PrimitiveCase>& info) { return std::string(info.param.name); });

TEST_F(OpenGlDevice, BackBufferCopiesIntoSystemMemory) {
    Begin();
    DrawQuad(0, 0, 2, 2, 0.5f, 0xFF336699);
    // Finish() isn't used here: the scene is ended by hand and the back buffer is copied without a
    // present.
    ASSERT_EQ(Device().EndScene(), D3D_OK);
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(Device().GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    // GetRenderTargetData needs a system memory surface with the size and format of the source, so
    // these values have to follow the back buffer.
    ASSERT_EQ(Device().CreateOffscreenPlainSurface(64, 64, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
    ASSERT_EQ(Device().GetRenderTargetData(backBuffer, copy), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Adding one Pitch steps to row 1. The quad covers columns 0 and 1, so entry 1 holds its
    // colour and entry 2 the clear colour.
    const auto* row1 = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(locked.pBits) + locked.Pitch);
    // The top byte of an X8R8G8B8 pixel carries no defined value, so it is masked off before the
    // comparison.
    EXPECT_EQ(row1[1] & 0xFFFFFF, 0x336699u);
    EXPECT_EQ(row1[2] & 0xFFFFFF, kClear & 0xFFFFFF);
    ASSERT_EQ(copy->UnlockRect(), D3D_OK);
    EXPECT_EQ(copy->Release(), 0u);
    // The count isn't checked, unlike the copy's, because the device still owns its back buffer.
    backBuffer->Release();
}

TEST(OpenGlDeviceRuns, SameDrawListSameLogAndPixels) {
    // Builds a new fixture on each call and destroys it on return, so the second run can't inherit
    // state from the first. The log text leaves through the parameter and the picture as the
    // result.
    const auto run = [](std::string& log) {
        DeviceFixture fixture(BackEnd::OpenGL);
        EXPECT_TRUE(fixture.Ready());
        IDirect3DDevice9& device = fixture.Device();
        device.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
        device.BeginScene();
        device.SetFVF(kColourFVF);
        device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        for (int i = 0; i < 8; ++i) {
            const float at = float(i * 7);
            // The triangles are translucent and start 7 pixels apart, so they overlap and a change
            // of draw order would alter the result. Adding i * 30 changes only the blue byte: the
            // largest value is 210, which doesn't carry into green.
            const ColourVertex triangle[3] = {{at, 0, 0, 1, 0x80FF0000u + D3DCOLOR(i * 30)},
                                              {at + 20.5f, 33.3f, 0, 1, 0xC000FF00},
                                              {at + 3.25f, 60, 0, 1, 0x400000FF}};
            device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(ColourVertex));
        }
        device.EndScene();
        device.Present(nullptr, nullptr, nullptr, nullptr);
        Image frame;
        fixture.Recording().ReadPresentedFrame(frame.rgba, frame.width, frame.height);
        log = fixture.Recording().Log().ToText();
        return frame;
    };
    std::string firstLog;
    std::string secondLog;
    const Image first = run(firstLog);
    const Image second = run(secondLog);
    EXPECT_EQ(firstLog, secondLog);
    EXPECT_TRUE(QNTest::ImagesMatch(second, first, 0, "OpenGlRuns"));
}

TEST(OpenGlAdapter, AnswersOnlyWhatItDraws) {
    IDirect3D9* direct3D = CreateDirect3D(BackEnd::OpenGL, StartingProfile());
    const auto check = [&](D3DFORMAT format) {
        return direct3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, format);
    };
    EXPECT_EQ(check(D3DFMT_A8R8G8B8), D3D_OK);
    EXPECT_EQ(check(D3DFMT_L8), D3D_OK);
    EXPECT_EQ(check(D3DFMT_DXT1), D3D_OK);
    EXPECT_EQ(check(D3DFMT_DXT5), D3D_OK);
    EXPECT_EQ(check(D3DFMT_P8), D3DERR_NOTAVAILABLE);
    // Asks the same question with the usage and resource type left open, since the answer depends
    // on them. A4R4G4B4 is refused as a render target here, yet the format tests below create an
    // ordinary texture with it.
    const auto target = [&](DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format) {
        return direct3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, usage, type, format);
    };
    EXPECT_EQ(target(D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8), D3D_OK);
    EXPECT_EQ(target(D3DUSAGE_RENDERTARGET, D3DRTYPE_CUBETEXTURE, D3DFMT_X8R8G8B8), D3D_OK);
    EXPECT_EQ(target(D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(target(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D24S8), D3D_OK);
    EXPECT_EQ(target(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D15S1), D3DERR_NOTAVAILABLE);
    D3DCAPS9 caps;
    ASSERT_EQ(direct3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    const DWORD pointAndLinear = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                                 D3DPTFILTERCAPS_MAGFLINEAR;
    // Masking with the wanted bits and comparing with the same bits demands all four at once.
    // Testing the masked value for non-zero would accept a single one.
    EXPECT_EQ(caps.StretchRectFilterCaps & pointAndLinear, pointAndLinear);
    EXPECT_EQ(caps.CubeTextureFilterCaps & (D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR),
              DWORD(D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR));
    EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_FOGTABLE);
    EXPECT_EQ(direct3D->Release(), 0u);
}

}  // namespace

namespace {

// Large draws: many in one frame pass through the renderer's vertex ring more
// than once, and one larger than the ring takes a buffer of its own. Both end
// in a visible quad after thousands of empty triangles.
TEST_F(OpenGlDevice, LargeDrawsStillDrawTheirLastTriangles) {
    // The division gives 297096 triangles of 60 bytes, just short of 17 MiB, and the 2 added push
    // the draw over that size.
    constexpr UINT kTriangles = (17u << 20) / (3 * sizeof(ColourVertex)) + 2;
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(Device().CreateVertexBuffer(kTriangles * 3 * sizeof(ColourVertex), 0, 0, D3DPOOL_MANAGED, &buffer,
                                          nullptr),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    auto* vertices = static_cast<ColourVertex*>(data);
    // Writes the two triangles that end a draw of lastTriangle triangles, so the quad appears only
    // if the draw gets as far as its last vertices. The count has to be at least 2, or the pointer
    // would land before the buffer.
    const auto placeQuad = [&](UINT lastTriangle, float left) {
        ColourVertex* at = vertices + (lastTriangle - 2) * 3;
        const ColourVertex quad[6] = {{left, 40, 0, 1, 0xFFFFFFFF},     {left + 8, 40, 0, 1, 0xFFFFFFFF},
                                      {left, 48, 0, 1, 0xFFFFFFFF},     {left, 48, 0, 1, 0xFFFFFFFF},
                                      {left + 8, 40, 0, 1, 0xFFFFFFFF}, {left + 8, 48, 0, 1, 0xFFFFFFFF}};
        std::memcpy(at, quad, sizeof(quad));
    };
    constexpr UINT kSmall = 12000;
    placeQuad(kSmall, 0);
    placeQuad(kTriangles, 20);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    Begin();
    ASSERT_EQ(Device().SetFVF(kColourFVF), D3D_OK);
    ASSERT_EQ(Device().SetStreamSource(0, buffer, 0, sizeof(ColourVertex)), D3D_OK);
    // Each of these draws covers 720,000 bytes of vertices, so the sixty together come to about 43
    // MB within one frame.
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(Device().DrawPrimitive(D3DPT_TRIANGLELIST, 0, kSmall), D3D_OK);
    }
    ASSERT_EQ(Device().DrawPrimitive(D3DPT_TRIANGLELIST, 0, kTriangles), D3D_OK);
    ASSERT_EQ(Device().SetStreamSource(0, nullptr, 0, 0), D3D_OK);
    const Image frame = Finish();
    EXPECT_EQ(Pixel(frame, 4, 44), Rgba(0xFFFFFFFF));
    EXPECT_EQ(Pixel(frame, 24, 44), Rgba(0xFFFFFFFF));
    // Column 14 lies between the quads, which span columns 0 to 7 and 20 to 27, and shows that the
    // many other triangles left no mark.
    EXPECT_EQ(Pixel(frame, 14, 44), Rgba(kClear));
    EXPECT_EQ(buffer->Release(), 0u);
}

}  // namespace

namespace {

// Texels are written as numbers in the format's own bit layout, with narrow formats in the low
// bits of the 32-bit value.
struct FormatCase {
    const char* name;
    D3DFORMAT format;
    // Two texels as stored, and what each reads as (RGBA).
    uint32_t texels[2];
    int expected[2][4];
};

class OpenGlTextureFormats : public OpenGlDevice, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(OpenGlTextureFormats, SampleAsTheDeviceStoresThem) {
    const FormatCase& row = GetParam();
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(Device().CreateTexture(2, 1, 1, 0, row.format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const bool wide = row.format == D3DFMT_A8R8G8B8 || row.format == D3DFMT_X8R8G8B8;
    // Anything that is neither L8 nor one of the two 32-bit formats is taken as two bytes wide. A
    // row with a format of another size needs this line extended.
    const size_t bytes = row.format == D3DFMT_L8 ? 1 : (wide ? 4 : 2);
    for (int i = 0; i < 2; ++i) {
        // Copying the first bytes of a 32-bit value takes its low bits only on a little-endian
        // machine: 0xF800 is stored as 00 F8.
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + i * bytes, &row.texels[i], bytes);
    }
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    Begin();
    ASSERT_EQ(Device().SetTexture(0, texture), D3D_OK);
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1), D3D_OK);
    // The vertices are black, so a stage that still multiplied by the diffuse colour would give
    // black instead of the texel.
    DrawQuad(0, 0, 8, 4, 0.5f, 0xFF000000);
    ASSERT_EQ(Device().SetTexture(0, nullptr), D3D_OK);
    // Colour channels only: the X8R8G8B8 back buffer keeps no alpha.
    const Image frame = Finish();
    for (int i = 0; i < 2; ++i) {
        // Each texel covers four columns, so columns 1 and 5 read well inside the first and the
        // second.
        const std::vector<int> actual = Pixel(frame, i * 4 + 1, 1);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(actual[c], row.expected[i][c], 1) << "texel " << i << " channel " << c;
        }
    }
    EXPECT_EQ(texture->Release(), 0u);
}

// Narrow channels have to expand to the full range: the five red bits of 0xF800 give 255, not 248.
// The rows with an unused X part hold zeros there, or 0x12 in one texel, which must not affect the
// colour. L8 repeats its single value in red, green and blue.
INSTANTIATE_TEST_SUITE_P(
    Rows, OpenGlTextureFormats,
    ::testing::Values(
        FormatCase{"A8R8G8B8", D3DFMT_A8R8G8B8, {0xFF102030, 0x80FFEEDD}, {{16, 32, 48, 255}, {255, 238, 221, 128}}},
        FormatCase{"X8R8G8B8", D3DFMT_X8R8G8B8, {0x00102030, 0x12FFEEDD}, {{16, 32, 48, 255}, {255, 238, 221, 255}}},
        FormatCase{"R5G6B5", D3DFMT_R5G6B5, {0xF800, 0x07FF}, {{255, 0, 0, 255}, {0, 255, 255, 255}}},
        FormatCase{"X1R5G5B5", D3DFMT_X1R5G5B5, {0x7C00, 0x03E0}, {{255, 0, 0, 255}, {0, 255, 0, 255}}},
        FormatCase{"A1R5G5B5", D3DFMT_A1R5G5B5, {0x801F, 0xFFFF}, {{0, 0, 255, 255}, {255, 255, 255, 255}}},
        FormatCase{"A4R4G4B4", D3DFMT_A4R4G4B4, {0xFF00, 0xF0F0}, {{255, 0, 0, 255}, {0, 255, 0, 255}}},
        FormatCase{"L8", D3DFMT_L8, {0x40, 0xC0}, {{64, 64, 64, 255}, {192, 192, 192, 255}}}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// A texture of two texels, black then white, across a quad with u from 0 to 2.
TEST_F(OpenGlDevice, SamplerAddressingAndFiltering) {
    IDirect3DTexture9* texture = MakeTexture(2, 1, {0xFF000000, 0xFFFFFFFF});
    Begin();
    ASSERT_EQ(Device().SetTexture(0, texture), D3D_OK);
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    // Draws a band 32 pixels wide and 4 high with u running from 0 to uEnd. The bands start 8 rows
    // apart, so each sampler setting can be read from rows of its own.
    const auto quad = [&](float top, float uEnd) {
        const TexturedVertex vertices[4] = {{0, top, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                            {32, top, 0.5f, 1, 0xFFFFFFFF, uEnd, 0},
                                            {0, top + 4, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                                            {32, top + 4, 0.5f, 1, 0xFFFFFFFF, uEnd, 1}};
        ASSERT_EQ(Device().SetFVF(kTexturedFVF), D3D_OK);
        ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof(TexturedVertex)), D3D_OK);
    };
    quad(0, 2.0f);  // wrap, point
    ASSERT_EQ(Device().SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP), D3D_OK);
    quad(8, 2.0f);  // clamp, point
    ASSERT_EQ(Device().SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR), D3D_OK);
    quad(16, 2.0f);  // mirror, point
    // Linear filtering needs clamping here. With wrapping, the pixels at both ends would blend
    // with the opposite texel and not be pure black and white.
    ASSERT_EQ(Device().SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP), D3D_OK);
    ASSERT_EQ(Device().SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR), D3D_OK);
    quad(24, 1.0f);  // clamp, linear
    ASSERT_EQ(Device().SetTexture(0, nullptr), D3D_OK);
    const Image frame = Finish();
    // Each texel spans 8 pixels at u 0..2 over 32 pixels.
    EXPECT_EQ(Pixel(frame, 2, 1)[0], 0);
    EXPECT_EQ(Pixel(frame, 10, 1)[0], 255);
    EXPECT_EQ(Pixel(frame, 18, 1)[0], 0) << "wrap starts again";
    // Column 18 has u = 18 / 16 = 1.125. Wrapping turns that into 0.125, the black texel; clamping
    // holds it at the white end; mirroring gives 0.875, white again. Column 26, at u = 1.625,
    // mirrors to 0.375 and is black.
    EXPECT_EQ(Pixel(frame, 18, 9)[0], 255) << "clamp keeps the last texel";
    EXPECT_EQ(Pixel(frame, 18, 17)[0], 255) << "mirror reverses";
    EXPECT_EQ(Pixel(frame, 26, 17)[0], 0);
    // Column 16 has u = 0.5, midway between the texel centres at 0.25 and 0.75, so the blend is
    // near 127. The wide bounds only rule out a result taken from one texel.
    const int middle = Pixel(frame, 16, 25)[0];
    EXPECT_GT(middle, 64) << "linear blends the two texels";
    EXPECT_LT(middle, 192);
    EXPECT_EQ(Pixel(frame, 1, 25)[0], 0);
    EXPECT_EQ(Pixel(frame, 31, 25)[0], 255);
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(OpenGlDevice, MipFilterPicksTheLevelOfTheSize) {
    IDirect3DTexture9* texture = nullptr;
    // A level count of 0 asks for the full chain: 8x8, 4x4, 2x2 and 1x1. That makes four levels,
    // matching the four entries of colours.
    ASSERT_EQ(Device().CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    const D3DCOLOR colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < desc.Height; ++y) {
            auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
            for (UINT x = 0; x < desc.Width; ++x) {
                row[x] = colours[level];
            }
        }
        ASSERT_EQ(texture->UnlockRect(level), D3D_OK);
    }
    Begin();
    ASSERT_EQ(Device().SetTexture(0, texture), D3D_OK);
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    DrawQuad(0, 0, 2, 2, 0.5f, 0xFFFFFFFF);  // no mip filter: the top level
    ASSERT_EQ(Device().SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT), D3D_OK);
    // Four texels fall on one pixel in each direction, and log2(4) = 2. The first quad shrinks the
    // texture just as much, so only the mip filter state explains a different colour.
    DrawQuad(4, 0, 6, 2, 0.5f, 0xFFFFFFFF);  // 8 texels over 2 pixels: level 2
    ASSERT_EQ(Device().SetTexture(0, nullptr), D3D_OK);
    const Image frame = Finish();
    EXPECT_EQ(Pixel(frame, 0, 0), Rgba(colours[0]));
    EXPECT_EQ(Pixel(frame, 4, 0), Rgba(colours[2]));
    EXPECT_EQ(texture->Release(), 0u);
}

TEST(OpenGlBackEndChoice, EnvironmentOverridesTheLayersChoice) {
    // The variable is present only while Direct3DCreate9 runs. ChosenBackEnd() is asked after it
    // has gone, so the choice has to be kept from that call.
    setenv("QN_D3D9_BACKEND", "opengl", 1);
    IDirect3D9* direct3D = Direct3DCreate9(32);
    unsetenv("QN_D3D9_BACKEND");
    EXPECT_EQ(ChosenBackEnd(), Win32::HasDisplay() ? BackEnd::OpenGL : BackEnd::Recording);
    // Only the OpenGL back end draws table fog, and it offers the shaders it translates.
    D3DCAPS9 caps;
    ASSERT_EQ(direct3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_FOGTABLE);
    EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(2, 0));
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(2, 0));
    EXPECT_EQ(caps.MaxVertexShaderConst, 256u);
    EXPECT_EQ(direct3D->Release(), 0u);
}

TEST(OpenGlBackEndChoice, TheRecordingBackEndKeepsTheFixedFunctionCaps) {
    // The same route as the test above with the other value; the zeros below mean that no
    // programmable shaders are offered.
    setenv("QN_D3D9_BACKEND", "recording", 1);
    IDirect3D9* direct3D = Direct3DCreate9(32);
    unsetenv("QN_D3D9_BACKEND");
    D3DCAPS9 caps;
    ASSERT_EQ(direct3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.VertexShaderVersion, 0u);
    EXPECT_EQ(caps.PixelShaderVersion, 0u);
    EXPECT_EQ(caps.MaxVertexShaderConst, 0u);
    EXPECT_EQ(direct3D->Release(), 0u);
}

}  // namespace

namespace {

// Covers the path where the back buffer's own format is narrower than the 8-bit channels of the
// frame that is read back. Pure red and pure blue survive five bits exactly, so the comparisons
// need no tolerance.
TEST(OpenGl16BitBackBuffer, DrawsAndReadsBack) {
    IDirect3D9* direct3D = CreateDirect3D(BackEnd::OpenGL, StartingProfile());
    D3DPRESENT_PARAMETERS parameters;
    parameters.Windowed = 1;
    parameters.BackBufferWidth = 16;
    parameters.BackBufferHeight = 16;
    parameters.BackBufferFormat = D3DFMT_R5G6B5;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters,
                                     &device),
              D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    const ColourVertex quad[4] = {{0, 0, 0, 1, 0xFFFF0000}, {4, 0, 0, 1, 0xFFFF0000}, {0, 4, 0, 1, 0xFFFF0000},
                                  {4, 4, 0, 1, 0xFFFF0000}};
    ASSERT_EQ(device->SetFVF(kColourFVF), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColourVertex)), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    Image frame;
    // The presented frame is read as 8-bit RGBA, while the surface copied below keeps the 16-bit
    // format, so both views of the same pixels are checked.
    ASSERT_TRUE(RecordingDevice(device)->ReadPresentedFrame(frame.rgba, frame.width, frame.height));
    EXPECT_EQ(Pixel(frame, 1, 1), Rgba(0xFFFF0000));
    EXPECT_EQ(Pixel(frame, 8, 8), Rgba(0xFF0000FF));

    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    ASSERT_EQ(device->CreateOffscreenPlainSurface(16, 16, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
    ASSERT_EQ(device->GetRenderTargetData(backBuffer, copy), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* row = static_cast<const uint16_t*>(locked.pBits);
    // Red fills the top five bits, 0xF800, and blue the low five, 0x001F. Columns 1 and 8 of the
    // top row lie inside and outside the 4-pixel quad.
    EXPECT_EQ(row[1], 0xF800);
    EXPECT_EQ(row[8], 0x001F);
    ASSERT_EQ(copy->UnlockRect(), D3D_OK);
    EXPECT_EQ(copy->Release(), 0u);
    backBuffer->Release();
    // The surfaces are released before the device and the device before the interface that created
    // it, so that each of these counts can reach 0.
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(direct3D->Release(), 0u);
}

}  // namespace

namespace {

// One stage 0 set-up and its result. The channel values of texel and vertices all differ enough
// that choosing the wrong argument changes the colour.
struct StageCase {
    const char* name;
    DWORD colourOp;
    DWORD arg1;
    DWORD arg2;
    // Expected colour of a 0xFF8040C0 texel under 0xFF40FF80 vertices.
    int expected[3];
};

class OpenGlStageZero : public OpenGlDevice, public ::testing::WithParamInterface<StageCase> {};

TEST_P(OpenGlStageZero, CombinesTextureAndDiffuse) {
    const StageCase& row = GetParam();
    // With a single texel the texture co-ordinates can't affect the result, which leaves only the
    // combining operation under test.
    IDirect3DTexture9* texture = MakeTexture(1, 1, {0xFF8040C0});
    Begin();
    ASSERT_EQ(Device().SetTexture(0, texture), D3D_OK);
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_COLOROP, row.colourOp), D3D_OK);
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_COLORARG1, row.arg1), D3D_OK);
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_COLORARG2, row.arg2), D3D_OK);
    DrawQuad(0, 0, 4, 4, 0.5f, 0xFF40FF80);
    ASSERT_EQ(Device().SetTexture(0, nullptr), D3D_OK);
    const Image frame = Finish();
    const std::vector<int> actual = Pixel(frame, 1, 1);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(actual[c], row.expected[c], 1) << "channel " << c;
    }
    EXPECT_EQ(texture->Release(), 0u);
}

// Modulate gives 128 * 64 / 255 = 32, 64 * 255 / 255 = 64 and 192 * 128 / 255 = 96. D3DTA_CURRENT
// has no earlier stage to refer to at stage 0 and means the diffuse colour, so its row expects the
// same values. A disabled stage 0 passes the diffuse colour through although a texture is bound.
INSTANTIATE_TEST_SUITE_P(
    Rows, OpenGlStageZero,
    ::testing::Values(StageCase{"Disable", D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, {64, 255, 128}},
                      StageCase{"SelectTexture", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, {128, 64, 192}},
                      StageCase{"SelectDiffuse", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, {64, 255, 128}},
                      StageCase{"Modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, {32, 64, 96}},
                      StageCase{"ModulateCurrent", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, {32, 64, 96}}),
    [](const ::testing::TestParamInfo<StageCase>& info) { return std::string(info.param.name); });

}  // namespace
