// The OpenGL back end's surfaces: render-target and depth textures, copies
// between surfaces, further swap chains, compressed and cube textures.
#include "platform/devices/d3d9/DeviceFixture.h"

#include "platform/devices/d3d9/gl/DxtDecoder.h"

#include "support/Image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace D3D9;
using QNTest::DeviceFixture;
using QNTest::Image;

// Vertex in screen coordinates whose member order must stay in step with the FVF that DrawQuad
// sets: four position floats, the diffuse colour, then one pair of texture coordinates, 28 bytes
// with no padding. Moving or adding a member without changing the FVF makes the device read the
// wrong bytes.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

class OpenGlSurfaces : public QNTest::OpenGlTest {
protected:

    // Draws the rectangle as a two-triangle strip at depth 0.5, so it passes against a depth
    // buffer cleared to 1.0. Texture coordinates run from the top left, with v = 0 on the top
    // edge. Cull mode is not set here, so the tests set it first. A failed ASSERT returns only
    // from this helper and the calling test carries on.
    void DrawQuad(float left, float top, float right, float bottom, D3DCOLOR colour, float uEnd = 1.0f) {
        const ScreenVertex quad[4] = {{left, top, 0.5f, 1, colour, 0, 0},
                                      {right, top, 0.5f, 1, colour, uEnd, 0},
                                      {left, bottom, 0.5f, 1, colour, 0, 1},
                                      {right, bottom, 0.5f, 1, colour, uEnd, 1}};
        ASSERT_EQ(Device().SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);
        ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex)), D3D_OK);
    }

    // Returns a one-level render target whose reference belongs to the caller. The check is an
    // EXPECT because gtest's ASSERT macros only work in functions returning void.
    IDirect3DTexture9* MakeTarget(UINT width, UINT height) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(Device().CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                         &texture, nullptr),
                  D3D_OK);
        return texture;
    }

    // The caller must release the surface. The format matters to callers such as Read, which needs
    // a copy in the same format as its source.
    IDirect3DSurface9* MakeSystemSurface(UINT width, UINT height, D3DFORMAT format = D3DFMT_A8R8G8B8) {
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(Device().CreateOffscreenPlainSurface(width, height, format, D3DPOOL_SYSTEMMEM, &surface, nullptr),
                  D3D_OK);
        return surface;
    }

    // The pixels of a render target, rows from the top.
    std::vector<D3DCOLOR> Read(IDirect3DSurface9* target, UINT width, UINT height) {
        D3DSURFACE_DESC desc;
        EXPECT_EQ(target->GetDesc(&desc), D3D_OK);
        // The copy takes the target's own format, since GetRenderTargetData copies without
        // converting. Back buffers and textures can therefore both be read here.
        IDirect3DSurface9* copy = MakeSystemSurface(width, height, desc.Format);
        EXPECT_EQ(Device().GetRenderTargetData(target, copy), D3D_OK);
        std::vector<D3DCOLOR> pixels(size_t(width) * height);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (UINT y = 0; y < height; ++y) {
            // Rows are copied one at a time because the locked pitch may be larger than width * 4,
            // while the vector is tightly packed.
            std::memcpy(&pixels[y * width], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, width * 4);
        }
        copy->UnlockRect();
        copy->Release();
        return pixels;
    }

    // Writes a pattern into a render target through a system-memory surface.
    void Upload(IDirect3DSurface9* target, UINT width, UINT height, D3DCOLOR (*pattern)(UINT, UINT)) {
        IDirect3DSurface9* source = MakeSystemSurface(width, height);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(source->LockRect(&locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
            for (UINT x = 0; x < width; ++x) {
                row[x] = pattern(x, y);
            }
        }
        // The unlock has to come before UpdateSurface, as a surface that is still locked cannot be
        // the source of a copy.
        ASSERT_EQ(source->UnlockRect(), D3D_OK);
        ASSERT_EQ(Device().UpdateSurface(source, nullptr, target, nullptr), D3D_OK);
        source->Release();
    }
};

// Gives each texel of a 16 x 16 surface its own red and green, so a flip, shift or swap of axes
// shows up, and a blue chequerboard for the filtering check. Pattern(3, 5) has red 48, green 80
// and, as 3 ^ 5 = 6 is even, blue 0: 0xFF305000. From 16 upwards x or y would spill into the next
// channel.
D3DCOLOR Pattern(UINT x, UINT y) { return 0xFF000000u | (x * 16) << 16 | (y * 16) << 8 | ((x ^ y) & 1) * 0xFF; }

TEST_F(OpenGlSurfaces, DrawIntoATextureAndReadItBack) {
    IDirect3DTexture9* texture = MakeTarget(32, 32);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(Device().GetRenderTarget(0, &backBuffer), D3D_OK);
    ASSERT_EQ(Device().SetRenderTarget(0, surface), D3D_OK);
    ASSERT_EQ(Device().Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF112233, 1.0f, 0), D3D_OK);
    ASSERT_EQ(Device().BeginScene(), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    // The alpha of 0x80 is expected back unchanged along with the colour, so this also checks that
    // the diffuse colour is stored without blending.
    DrawQuad(4, 8, 20, 16, 0x80C04010);
    const std::vector<D3DCOLOR> pixels = Read(surface, 32, 32);
    for (UINT y = 0; y < 32; ++y) {
        for (UINT x = 0; x < 32; ++x) {
            // Edges are half open, as in D3D's fill rule: column 4 is drawn and column 20 is not,
            // row 8 is drawn and row 16 is not.
            const bool inside = x >= 4 && x < 20 && y >= 8 && y < 16;
            ASSERT_EQ(pixels[y * 32 + x], inside ? 0x80C04010u : 0xFF112233u) << x << "," << y;
        }
    }
    // The texture then draws into the back buffer, top row at v = 0.
    ASSERT_EQ(Device().SetRenderTarget(0, backBuffer), D3D_OK);
    // Only the colour is cleared. Where the first quad left 0.5 in the depth buffer, the next quad
    // arrives at the same 0.5 and passes under D3D9's default less-or-equal comparison.
    ASSERT_EQ(Device().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(Device().SetTexture(0, texture), D3D_OK);
    // With SELECTARG1 and the default first argument, the texture, the stage outputs the texel
    // alone and the white diffuse colour plays no part.
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    DrawQuad(0, 0, 32, 32, 0xFFFFFFFF);
    // D3D9's SetTexture holds a reference to the bound texture, so the stage is emptied before the
    // final Release is expected to return 0.
    ASSERT_EQ(Device().SetTexture(0, nullptr), D3D_OK);
    const std::vector<D3DCOLOR> back = Read(backBuffer, 64, 64);
    // Pixel (5, 10) lies in the rectangle drawn earlier and pixel (5, 2) above it. Were the
    // texture upside down, row 10 would show texture row 21, which holds only the clear colour,
    // and this check would fail.
    EXPECT_EQ(back[10 * 64 + 5] & 0xFFFFFF, 0xC04010u);
    EXPECT_EQ(back[2 * 64 + 5] & 0xFFFFFF, 0x112233u);
    ASSERT_EQ(Device().EndScene(), D3D_OK);
    surface->Release();
    backBuffer->Release();
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(OpenGlSurfaces, StretchRectPointDoublesIntoExactBlocks) {
    IDirect3DTexture9* small = MakeTarget(16, 16);
    IDirect3DTexture9* large = MakeTarget(32, 32);
    IDirect3DSurface9* from = nullptr;
    IDirect3DSurface9* to = nullptr;
    ASSERT_EQ(small->GetSurfaceLevel(0, &from), D3D_OK);
    ASSERT_EQ(large->GetSurfaceLevel(0, &to), D3D_OK);
    Upload(from, 16, 16, Pattern);
    // Checks the upload by itself first, so a failure in the stretched result below can be told
    // apart from a bad source.
    EXPECT_EQ(Read(from, 16, 16)[5 * 16 + 3], Pattern(3, 5));
    ASSERT_EQ(Device().StretchRect(from, nullptr, to, nullptr, D3DTEXF_POINT), D3D_OK);
    const std::vector<D3DCOLOR> pixels = Read(to, 32, 32);
    for (UINT y = 0; y < 32; ++y) {
        for (UINT x = 0; x < 32; ++x) {
            // Each source texel must fill a 2 x 2 block exactly: pixels (6, 10), (7, 10), (6, 11)
            // and (7, 11) all equal Pattern(3, 5).
            ASSERT_EQ(pixels[y * 32 + x], Pattern(x / 2, y / 2)) << x << "," << y;
        }
    }
    // Linear filtering blends neighbours: blue alternates, so the inner pixels differ from both texels.
    ASSERT_EQ(Device().StretchRect(from, nullptr, to, nullptr, D3DTEXF_LINEAR), D3D_OK);
    // The centre of pixel 9 falls at 9.5 / 2 - 0.5 = 4.25 in source texels, between texels 4 and 5
    // on both axes. Blue is 0 on the diagonal (4, 4), (5, 5) and 255 on the other two, so the
    // blend is 2 * 0.75 * 0.25 * 255, about 96. The wide bounds leave room for differences in
    // filter precision.
    const D3DCOLOR blended = Read(to, 32, 32)[9 * 32 + 9];
    EXPECT_GT(blended & 0xFF, 0x20u);
    EXPECT_LT(blended & 0xFF, 0xE0u);
    from->Release();
    to->Release();
    EXPECT_EQ(small->Release(), 0u);
    EXPECT_EQ(large->Release(), 0u);
}

TEST_F(OpenGlSurfaces, ColorFillChangesExactlyItsRectangle) {
    IDirect3DTexture9* texture = MakeTarget(32, 32);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    ASSERT_EQ(Device().ColorFill(surface, nullptr, 0xFF0000FF), D3D_OK);
    // Right and bottom are exclusive, so the second fill covers columns 5 to 19 and rows 7 to 12.
    // The sides are all different, so swapped axes or a rectangle measured from the bottom would
    // be caught.
    const RECT rect{5, 7, 20, 13};
    ASSERT_EQ(Device().ColorFill(surface, &rect, 0xFF00FF00), D3D_OK);
    const std::vector<D3DCOLOR> pixels = Read(surface, 32, 32);
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
            const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
            ASSERT_EQ(pixels[y * 32 + x], inside ? 0xFF00FF00u : 0xFF0000FFu) << x << "," << y;
        }
    }
    surface->Release();
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(OpenGlSurfaces, RectanglesAreCheckedAgainstBothSurfaces) {
    IDirect3DTexture9* small = MakeTarget(16, 16);
    IDirect3DTexture9* large = MakeTarget(32, 32);
    IDirect3DSurface9* from = nullptr;
    IDirect3DSurface9* to = nullptr;
    ASSERT_EQ(small->GetSurfaceLevel(0, &from), D3D_OK);
    ASSERT_EQ(large->GetSurfaceLevel(0, &to), D3D_OK);
    IDirect3DSurface9* system = MakeSystemSurface(16, 16);
    // One texel too wide for the 16 x 16 surfaces, yet it would fit the 32 x 32 one. StretchRect
    // must therefore test the source rectangle against the source's size, not the destination's.
    const RECT outside{8, 8, 17, 12};
    // Left equals right, so the rectangle has no area. It is expected to be refused, not accepted
    // as a fill that does nothing.
    const RECT empty{4, 4, 4, 8};
    const RECT negative{-1, 0, 4, 4};
    EXPECT_EQ(Device().ColorFill(from, &outside, 0xFFFFFFFF), D3DERR_INVALIDCALL);
    EXPECT_EQ(Device().ColorFill(from, &empty, 0xFFFFFFFF), D3DERR_INVALIDCALL);
    EXPECT_EQ(Device().StretchRect(from, &outside, to, nullptr, D3DTEXF_POINT), D3DERR_INVALIDCALL);
    // Here the bad rectangle is on the destination side, while the source is whole and valid.
    EXPECT_EQ(Device().StretchRect(to, nullptr, from, &negative, D3DTEXF_POINT), D3DERR_INVALIDCALL);
    // The point lies inside the target, but the whole 16-wide source placed at x = 8 would end at
    // 24, past the edge at 16. The check must cover point plus size.
    const POINT past{8, 0};
    EXPECT_EQ(Device().UpdateSurface(system, nullptr, from, &past), D3DERR_INVALIDCALL);
    EXPECT_EQ(Device().UpdateSurface(system, &outside, from, nullptr), D3DERR_INVALIDCALL);
    // A render target of another size cannot be read into the surface.
    EXPECT_EQ(Device().GetRenderTargetData(to, system), D3DERR_INVALIDCALL);
    system->Release();
    from->Release();
    to->Release();
    small->Release();
    large->Release();
}

TEST_F(OpenGlSurfaces, FurtherSwapChainsDrawOffscreen) {
    D3DPRESENT_PARAMETERS parameters;
    parameters.Windowed = 1;
    parameters.BackBufferWidth = 16;
    parameters.BackBufferHeight = 8;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    IDirect3DSwapChain9* chain = nullptr;
    ASSERT_EQ(Device().CreateAdditionalSwapChain(&parameters, &chain), D3D_OK);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    IDirect3DSurface9* original = nullptr;
    ASSERT_EQ(Device().GetRenderTarget(0, &original), D3D_OK);
    ASSERT_EQ(Device().SetRenderTarget(0, backBuffer), D3D_OK);
    // The chain's back buffer is drawn without a depth buffer, so the device's own is detached and
    // the Clear below names only the colour target.
    ASSERT_EQ(Device().SetDepthStencilSurface(nullptr), D3D_OK);
    ASSERT_EQ(Device().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF405060, 1.0f, 0), D3D_OK);
    ASSERT_EQ(Device().BeginScene(), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    DrawQuad(8, 0, 16, 8, 0xFFFFFF00);
    ASSERT_EQ(Device().EndScene(), D3D_OK);
    ASSERT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr, 0), D3D_OK);
    IDirect3DSurface9* copy = nullptr;
    // Made by hand instead of through Read, with the format of the chain's back buffer, because
    // GetRenderTargetData needs the two to match.
    ASSERT_EQ(Device().CreateOffscreenPlainSurface(16, 8, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
    // The read comes after Present, so the test also requires the chain's back buffer to keep its
    // picture once presented.
    ASSERT_EQ(Device().GetRenderTargetData(backBuffer, copy), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* row = static_cast<const uint32_t*>(locked.pBits);
    // Column 2 lies left of the quad, which starts at x = 8, and shows the clear colour; column 12
    // lies inside it.
    EXPECT_EQ(row[2] & 0xFFFFFF, 0x405060u);
    EXPECT_EQ(row[12] & 0xFFFFFF, 0xFFFF00u);
    copy->UnlockRect();
    copy->Release();
    // The device must let go of the chain's back buffer before the chain is released, otherwise
    // the count of 0 expected below could not be relied on.
    ASSERT_EQ(Device().SetRenderTarget(0, original), D3D_OK);
    original->Release();
    backBuffer->Release();
    EXPECT_EQ(chain->Release(), 0u);
}

TEST_F(OpenGlSurfaces, DepthTextureTestsDepthOfATextureTarget) {
    IDirect3DTexture9* colour = MakeTarget(16, 16);
    IDirect3DTexture9* depth = nullptr;
    ASSERT_EQ(Device().CreateTexture(16, 16, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8, D3DPOOL_DEFAULT, &depth, nullptr),
              D3D_OK);
    IDirect3DSurface9* colourSurface = nullptr;
    IDirect3DSurface9* depthSurface = nullptr;
    ASSERT_EQ(colour->GetSurfaceLevel(0, &colourSurface), D3D_OK);
    ASSERT_EQ(depth->GetSurfaceLevel(0, &depthSurface), D3D_OK);
    ASSERT_EQ(Device().SetRenderTarget(0, colourSurface), D3D_OK);
    ASSERT_EQ(Device().SetDepthStencilSurface(depthSurface), D3D_OK);
    ASSERT_EQ(Device().Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(Device().BeginScene(), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_ZENABLE, 1), D3D_OK);
    // Draws a strip 8 wide and 16 high at the given depth. Its texture coordinates stay 0 since no
    // texture matters here; they are present only so that the vertex layout fits the FVF. The
    // colour parameter hides the texture of the same name.
    const auto quad = [&](float left, float z, D3DCOLOR colour) {
        const ScreenVertex vertices[4] = {{left, 0, z, 1, colour, 0, 0},
                                          {left + 8, 0, z, 1, colour, 0, 0},
                                          {left, 16, z, 1, colour, 0, 0},
                                          {left + 8, 16, z, 1, colour, 0, 0}};
        ASSERT_EQ(Device().SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);
        ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof(ScreenVertex)), D3D_OK);
    };
    quad(0, 0.3f, 0xFFFF0000);
    quad(4, 0.6f, 0xFF00FF00);
    ASSERT_EQ(Device().EndScene(), D3D_OK);
    const std::vector<D3DCOLOR> pixels = Read(colourSurface, 16, 16);
    // Column 6 is covered by both quads, x from 0 to 8 at depth 0.3 and from 4 to 12 at 0.6. The
    // farther green is drawn second and must lose. Column 10 is covered by green alone, which
    // passes against the cleared 1.0, so the test cannot pass by rejecting everything.
    EXPECT_EQ(pixels[8 * 16 + 6], 0xFFFF0000u);
    EXPECT_EQ(pixels[8 * 16 + 10], 0xFF00FF00u);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(Device().GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    // The back buffer goes back in and the depth texture comes out before the releases, since
    // D3D9's device holds references to its current target and depth surface.
    ASSERT_EQ(Device().SetRenderTarget(0, backBuffer), D3D_OK);
    ASSERT_EQ(Device().SetDepthStencilSurface(nullptr), D3D_OK);
    backBuffer->Release();
    colourSurface->Release();
    depthSurface->Release();
    EXPECT_EQ(colour->Release(), 0u);
    EXPECT_EQ(depth->Release(), 0u);
}

TEST_F(OpenGlSurfaces, TargetsCountAgainstTextureMemoryAndManagedTexturesComeBackAfterEviction) {
    const UINT before = Device().GetAvailableTextureMem();
    IDirect3DTexture9* target = MakeTarget(256, 256);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
    ASSERT_EQ(Device().ColorFill(surface, nullptr, 0xFF000000), D3D_OK);
    // The count is expected to be exact to the byte: 256 * 256 texels of four bytes are 262144,
    // with no rounding up. Releasing the target must give back the same amount.
    EXPECT_EQ(before - Device().GetAvailableTextureMem(), 256u * 256 * 4);
    surface->Release();
    EXPECT_EQ(target->Release(), 0u);
    EXPECT_EQ(Device().GetAvailableTextureMem(), before);

    IDirect3DTexture9* managed = nullptr;
    ASSERT_EQ(Device().CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3D_OK);
    *static_cast<D3DCOLOR*>(locked.pBits) = 0xFF20A040;
    ASSERT_EQ(managed->UnlockRect(0), D3D_OK);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(Device().GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    ASSERT_EQ(Device().Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(Device().BeginScene(), D3D_OK);
    ASSERT_EQ(Device().SetTexture(0, managed), D3D_OK);
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    DrawQuad(0, 0, 4, 4, 0xFFFFFFFF);
    // The eviction falls between two draws with the texture still bound and no further SetTexture
    // or lock. The second quad can only show the right colour if the draw itself restores the
    // texels from the managed copy.
    ASSERT_EQ(Device().EvictManagedResources(), D3D_OK);
    DrawQuad(8, 0, 12, 4, 0xFFFFFFFF);
    ASSERT_EQ(Device().SetTexture(0, nullptr), D3D_OK);
    ASSERT_EQ(Device().EndScene(), D3D_OK);
    const std::vector<D3DCOLOR> pixels = Read(backBuffer, 64, 64);
    EXPECT_EQ(pixels[1 * 64 + 1] & 0xFFFFFF, 0x20A040u);
    EXPECT_EQ(pixels[1 * 64 + 9] & 0xFFFFFF, 0x20A040u);
    backBuffer->Release();
    EXPECT_EQ(managed->Release(), 0u);
}

// A DXT1 block of red and blue in four-colour mode, one in three-colour mode
// with transparent black, one whose thirds fall between two values (cut
// down, as the software rasteriser decodes them), and a DXT5 block of green
// with eight alphas.
struct DxtCase {
    // Becomes the suffix of the gtest name, so it must be unique among the rows and use only
    // letters, digits and underscores.
    const char* name;
    D3DFORMAT format;
    // DXT1 rows fill only the first 8 bytes and the rest are zero; DXT5 uses all 16.
    uint8_t block[16];
    // Texels as A8R8G8B8, left to right and then top to bottom, so entry i belongs to column i % 4
    // and row i / 4.
    D3DCOLOR expected[16];
};

// Colour thirds are cut down: with red 0x08 at one end and 0 at the other, two thirds is 5.33 and
// expected as 0x05, one third is 2.67 and expected as 0x02. The DXT5 alphas go to the nearest
// value instead: six sevenths of 255 is 218.57, expected as 0xDB, which is 219.
const DxtCase kDxtCases[] = {
    {"Dxt1FourColours",
     D3DFMT_DXT1,
     {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x1B, 0x00, 0xFF},
     {0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA, 0xFF5500AA, 0xFFAA0055, 0xFF0000FF, 0xFFFF0000, 0xFFFF0000,
      0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFF5500AA, 0xFF5500AA, 0xFF5500AA, 0xFF5500AA}},
    {"Dxt1Transparent",
     D3DFMT_DXT1,
     {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4},
     {0xFF0000FF, 0xFFFF0000, 0xFF800080, 0x00000000, 0xFF0000FF, 0xFFFF0000, 0xFF800080, 0x00000000, 0xFF0000FF,
      0xFFFF0000, 0xFF800080, 0x00000000, 0xFF0000FF, 0xFFFF0000, 0xFF800080, 0x00000000}},
    {"Dxt1ThirdsCutDown",
     D3DFMT_DXT1,
     {0x00, 0x08, 0x00, 0x00, 0xE4, 0xE4, 0xE4, 0xE4},
     {0xFF080000, 0xFF000000, 0xFF050000, 0xFF020000, 0xFF080000, 0xFF000000, 0xFF050000, 0xFF020000, 0xFF080000,
      0xFF000000, 0xFF050000, 0xFF020000, 0xFF080000, 0xFF000000, 0xFF050000, 0xFF020000}},
    {"Dxt5Alphas",
     D3DFMT_DXT5,
     {0xFF, 0x00, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA, 0xE0, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
     {0xFF00FF00, 0x0000FF00, 0xDB00FF00, 0xB600FF00, 0x9200FF00, 0x6D00FF00, 0x4900FF00, 0x2400FF00, 0xFF00FF00,
      0x0000FF00, 0xDB00FF00, 0xB600FF00, 0x9200FF00, 0x6D00FF00, 0x4900FF00, 0x2400FF00}},
};

// Runs the decoder on the CPU without a device, so the comparison can be exact. The same rows are
// drawn through OpenGL by OpenGlDxt with a tolerance.
class DxtBlocks : public ::testing::TestWithParam<DxtCase> {};

TEST_P(DxtBlocks, DecodeToTheirReferenceColoursAndAlphas) {
    const DxtCase& row = GetParam();
    D3DCOLOR texels[16];
    ASSERT_TRUE(DecodeDxtBlock(row.format, row.block, texels));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(texels[i], row.expected[i]) << "texel " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, DxtBlocks, ::testing::ValuesIn(kDxtCases),
                         [](const ::testing::TestParamInfo<DxtCase>& info) { return std::string(info.param.name); });

// Takes the parameter through WithParamInterface because OpenGlSurfaces already derives from a
// gtest fixture; TestWithParam would bring in a second testing::Test base.
class OpenGlDxt : public OpenGlSurfaces, public ::testing::WithParamInterface<DxtCase> {};

// Drawn 1:1 with point sampling: colours, then alphas as grey.
TEST_P(OpenGlDxt, SampleAsTheirReferenceColoursAndAlphas) {
    const DxtCase& row = GetParam();
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(Device().CreateTexture(4, 4, 1, 0, row.format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // A 4 x 4 level is a single block, 8 bytes for DXT1 and 16 for DXT5, so one copy suffices and
    // the pitch does not come into it.
    std::memcpy(locked.pBits, row.block, row.format == D3DFMT_DXT1 ? 8 : 16);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(Device().GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    ASSERT_EQ(Device().Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(Device().BeginScene(), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(Device().SetTexture(0, texture), D3D_OK);
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    DrawQuad(0, 0, 4, 4, 0xFFFFFFFF);
    // ALPHAREPLICATE spreads the texel's alpha over red, green and blue, making it readable from a
    // back buffer whose own alpha is not checked. The argument must be changed after the colour
    // quad, which relies on the default one.
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE), D3D_OK);
    DrawQuad(8, 0, 12, 4, 0xFFFFFFFF);
    ASSERT_EQ(Device().SetTexture(0, nullptr), D3D_OK);
    ASSERT_EQ(Device().EndScene(), D3D_OK);
    const std::vector<D3DCOLOR> pixels = Read(backBuffer, 64, 64);
    for (int i = 0; i < 16; ++i) {
        // The quads stand 8 pixels apart, so each texel is found twice. Texel 6 is column 2, row
        // 1: its colour is at index 66 and its alpha at 74.
        const D3DCOLOR colour = pixels[(i / 4) * 64 + i % 4];
        const D3DCOLOR alpha = pixels[(i / 4) * 64 + 8 + i % 4];
        for (int shift : {0, 8, 16}) {
            // A tolerance of 2 per channel is allowed because OpenGL implementations may round the
            // in-between colours differently from the software decoder.
            EXPECT_NEAR(double((colour >> shift) & 0xFF), double((row.expected[i] >> shift) & 0xFF), 2.0)
                << "texel " << i;
            EXPECT_NEAR(double((alpha >> shift) & 0xFF), double(row.expected[i] >> 24), 2.0) << "texel " << i;
        }
    }
    backBuffer->Release();
    EXPECT_EQ(texture->Release(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rows, OpenGlDxt, ::testing::ValuesIn(kDxtCases),
                         [](const ::testing::TestParamInfo<DxtCase>& info) { return std::string(info.param.name); });

TEST_F(OpenGlSurfaces, CubeTextureSamplesTheFaceOfTheDirection) {
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(Device().CreateCubeTexture(2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    // In the order of D3DCUBEMAP_FACES: +X, -X, +Y, -Y, +Z, -Z. Each face is one solid colour, so
    // the result depends on the face chosen and not on the texel within it.
    const D3DCOLOR faces[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    for (UINT face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(face), 0, &locked, nullptr, 0), D3D_OK);
        for (int y = 0; y < 2; ++y) {
            auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
            row[0] = row[1] = faces[face];
        }
        ASSERT_EQ(cube->UnlockRect(D3DCUBEMAP_FACES(face), 0), D3D_OK);
    }
    // Must match the FVF set below: position with rhw, then three texture coordinates and no
    // diffuse colour.
    struct CubeVertex {
        float x, y, z, rhw;
        float s, t, r;
    };
    // Same order as the faces. The component of length 1 is the largest and selects the face; the
    // small, unequal others keep the direction off the face's exact centre and far from any edge
    // between faces.
    const float directions[6][3] = {{1, 0.1f, 0.2f}, {-1, 0.2f, 0.1f}, {0.1f, 1, 0.2f},
                                    {0.2f, -1, 0.1f}, {0.1f, 0.2f, 1}, {0.2f, 0.1f, -1}};
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(Device().GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    ASSERT_EQ(Device().Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(Device().BeginScene(), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(Device().SetTexture(0, cube), D3D_OK);
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    // Three co-ordinates in set 0 (D3DFVF_TEXCOORDSIZE3).
    ASSERT_EQ(Device().SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1 | (1u << 16)), D3D_OK);
    for (int face = 0; face < 6; ++face) {
        const float left = float(face * 8);
        const float* d = directions[face];
        // All four corners carry the same direction, so interpolation leaves it constant and the
        // whole quad samples one point of the cube.
        const CubeVertex quad[4] = {{left, 0, 0.5f, 1, d[0], d[1], d[2]},
                                    {left + 4, 0, 0.5f, 1, d[0], d[1], d[2]},
                                    {left, 4, 0.5f, 1, d[0], d[1], d[2]},
                                    {left + 4, 4, 0.5f, 1, d[0], d[1], d[2]}};
        ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(CubeVertex)), D3D_OK);
    }
    ASSERT_EQ(Device().SetTexture(0, nullptr), D3D_OK);
    ASSERT_EQ(Device().EndScene(), D3D_OK);
    const std::vector<D3DCOLOR> pixels = Read(backBuffer, 64, 64);
    for (int face = 0; face < 6; ++face) {
        // Reads row 1, one pixel inside each 4-wide quad; the quads start 8 pixels apart, so face
        // 2 is read at (17, 1).
        EXPECT_EQ(pixels[64 + face * 8 + 1] & 0xFFFFFF, faces[face] & 0xFFFFFF) << "face " << face;
    }
    backBuffer->Release();
    EXPECT_EQ(cube->Release(), 0u);
}

}  // namespace

namespace {

// A level of 6 x 2 texels in two blocks: the texels past the level's edge are left out.
TEST(DxtLevels, DecodeBlocksRowByRowIntoTheLevelsTexels) {
    uint8_t blocks[2][8] = {{0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0}, {0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0}};
    // Sized exactly for 6 x 2 texels and filled with 0xEE, so a texel the decoder fails to write
    // does not match either expected colour.
    std::vector<uint8_t> bgra(6 * 2 * 4, 0xEE);
    // Six texels need two blocks across, so the 16 bytes hold one row of two 8-byte blocks. Of the
    // second block only columns 0 and 1 are kept, and of both blocks only the first two rows.
    ASSERT_TRUE(DecodeDxtLevel(D3DFMT_DXT1, &blocks[0][0], 16, 6, 2, bgra.data()));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 6; ++x) {
            D3DCOLOR texel = 0;
            std::memcpy(&texel, &bgra[(y * 6 + x) * 4], 4);
            EXPECT_EQ(texel, x < 4 ? 0xFFFF0000u : 0xFF0000FFu) << x << "," << y;
        }
    }
    // A format that is not block compressed must be reported as a failure.
    EXPECT_FALSE(DecodeDxtLevel(D3DFMT_A8R8G8B8, &blocks[0][0], 16, 6, 2, bgra.data()));
}

}  // namespace

namespace {

// A lockable back buffer: a lock reads what was drawn, an unlock gives back what was written.
TEST(OpenGlLockableBackBuffer, LocksReadAndWriteTheDrawnPixels) {
    // Builds its own device instead of using the fixture, because the lockable flag has to be
    // given when the device is created.
    IDirect3D9* direct3D = CreateDirect3D(BackEnd::OpenGL, StartingProfile());
    D3DPRESENT_PARAMETERS parameters;
    parameters.Windowed = 1;
    parameters.BackBufferWidth = 16;
    parameters.BackBufferHeight = 16;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.Flags = 1;  // D3DPRESENTFLAG_LOCKABLE_BACKBUFFER
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters,
                                     &device),
              D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(backBuffer->LockRect(&locked, nullptr, 0), D3D_OK);
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + 3 * locked.Pitch);
    // Nothing has been presented yet, so the lock itself must fetch the cleared colour from the
    // target. Row 3, column 5 is off the diagonal, which exposes swapped axes, and an upside-down
    // copy would put the written pixel in row 12.
    EXPECT_EQ(row[5] & 0xFFFFFF, 0x102030u);
    row[5] = 0xFFFFEE00;
    ASSERT_EQ(backBuffer->UnlockRect(), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    Image frame;
    ASSERT_TRUE(RecordingDevice(device)->ReadPresentedFrame(frame.rgba, frame.width, frame.height));
    // The frame is in R, G, B, A byte order, so the written 0xFFFFEE00 reads as FF, EE, 00.
    const uint8_t* written = frame.At(5, 3);
    EXPECT_EQ((std::vector<int>{written[0], written[1], written[2]}), (std::vector<int>{0xFF, 0xEE, 0x00}));
    // The untouched neighbour must keep the clear colour, which shows that the unlock did not
    // damage the pixels that were only read.
    const uint8_t* kept = frame.At(6, 3);
    EXPECT_EQ((std::vector<int>{kept[0], kept[1], kept[2]}), (std::vector<int>{0x10, 0x20, 0x30}));
    backBuffer->Release();
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(direct3D->Release(), 0u);
}

}  // namespace

namespace {

// Every depth format the adapter offers makes a device whose depth test works.
TEST(OpenGlDepthFormats, EachMakesADeviceThatTestsDepth) {
    // Each format gets a new Direct3D object and device, both fully released at the end of the
    // pass, so no state carries over to the next.
    for (const D3DFORMAT format : {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16, D3DFMT_D32}) {
        AdapterProfile profile = StartingProfile();
        IDirect3D9* direct3D = CreateDirect3D(BackEnd::OpenGL, profile);
        D3DPRESENT_PARAMETERS parameters;
        parameters.Windowed = 1;
        parameters.BackBufferWidth = 8;
        parameters.BackBufferHeight = 8;
        parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
        // The test never sets D3DRS_ZENABLE: in D3D9 depth testing starts switched on when the
        // device is created with an automatic depth buffer.
        parameters.EnableAutoDepthStencil = 1;
        parameters.AutoDepthStencilFormat = format;
        IDirect3DDevice9* device = nullptr;
        ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                         &parameters, &device),
                  D3D_OK)
            << format;
        // Clearing to 0.5 puts the reference depth between the two quads at 0.7 and 0.3. The gaps
        // are wide enough that the precision of the format, even with 16 bits, does not matter.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.5f, 0), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        struct Vertex {
            float x, y, z, rhw;
            D3DCOLOR colour;
        };
        // Behind the cleared depth on the left, in front of it on the right.
        const Vertex behind[4] = {{0, 0, 0.7f, 1, 0xFFFF0000}, {4, 0, 0.7f, 1, 0xFFFF0000},
                                  {0, 8, 0.7f, 1, 0xFFFF0000}, {4, 8, 0.7f, 1, 0xFFFF0000}};
        const Vertex before[4] = {{4, 0, 0.3f, 1, 0xFF00FF00}, {8, 0, 0.3f, 1, 0xFF00FF00},
                                  {4, 8, 0.3f, 1, 0xFF00FF00}, {8, 8, 0.3f, 1, 0xFF00FF00}};
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, behind, sizeof(Vertex)), D3D_OK);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, before, sizeof(Vertex)), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        Image frame;
        ASSERT_TRUE(RecordingDevice(device)->ReadPresentedFrame(frame.rgba, frame.width, frame.height));
        // The two checks work as a pair. Red at (1, 4) would mean the 0.7 quad got through a test
        // that is off, and missing green at (6, 4) would mean the 0.3 quad was wrongly rejected.
        EXPECT_EQ(frame.At(1, 4)[0], 0) << format;
        EXPECT_EQ(frame.At(6, 4)[1], 255) << format;
        EXPECT_EQ(device->Release(), 0u);
        EXPECT_EQ(direct3D->Release(), 0u);
    }
}

}  // namespace
