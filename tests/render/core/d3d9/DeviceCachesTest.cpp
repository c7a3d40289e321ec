/*
 * Checks that the cached setters of the Direct3D 9 driver reach the device only when something has
 * changed, by counting entries in the recording device's call log. The tests run on a started
 * device with an emptied log, repeat or alternate setters, and compare call counts and sometimes
 * the recorded device state. Vertex declarations are also checked for sharing and reference
 * counts. The two camera tests at the end are plain arithmetic on a hand-built box and read
 * neither log nor device state.
 */
#include "DriverFixture.h"

#include "render/core/RwCamera.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9RasterExt.h"

#include <cstring>

namespace {

using namespace D3D9;
using RenderTest::DriverFixture;

class DeviceCaches : public DriverFixture {
protected:
    // The log is cleared after the start, so the counts in a test cover what the test itself
    // causes and not the calls made while starting.
    void SetUp() override {
        ASSERT_TRUE(OpenAndStart());
        Log().Clear();
    }
    // Runs before the base destructor shuts the engine down. Streams 0 and 1 are the ones the
    // tests bind, and they are emptied through the caches first, so neither a cache nor the device
    // still names a buffer when its reference is given up.
    void TearDown() override {
        for (IDirect3DVertexBuffer9* buffer : m_buffers) {
            RwD3D9SetStreamSourceCached(0, nullptr, 0, 0);
            RwD3D9SetStreamSourceCached(1, nullptr, 0, 0);
            buffer->Release();
        }
    }

    // The fixture keeps the creation reference in m_buffers and gives it back in TearDown, so a
    // test must not release the buffer itself.
    IDirect3DVertexBuffer9* Buffer() {
        IDirect3DVertexBuffer9* buffer = nullptr;
        EXPECT_EQ(RwD3D9GetDevice()->CreateVertexBuffer(256, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
        m_buffers.push_back(buffer);
        return buffer;
    }
    uint64_t Count(Call call) { return Log().CountOf(call); }

    std::vector<IDirect3DVertexBuffer9*> m_buffers;
};

const D3DVERTEXELEMENT9 PositionUv[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END(),
};
// Differs from PositionUv in the last field alone, the usage index of the texture coordinate. A
// lookup that skipped that field would hand out the wrong declaration.
const D3DVERTEXELEMENT9 PositionUv1[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
    D3DDECL_END(),
};

// A vertex format and a declaration replace each other on a Direct3D 9 device, so setting one has
// to make the cache forget the other. Repeats add no call, but going back to the format after the
// declaration takes SetFVF from 1 to 2, and going back to the declaration does the same for its
// count.
TEST_F(DeviceCaches, AFormatAndADeclarationInvalidateEachOther) {
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_TRUE(RwD3D9CreateVertexDeclarationCached(PositionUv, &declaration));
    const uint32_t fvf = D3DFVF_XYZ | D3DFVF_TEX1;
    EXPECT_TRUE(RwD3D9SetFVFCached(fvf));
    EXPECT_TRUE(RwD3D9SetFVFCached(fvf));
    EXPECT_EQ(Count(Call::SetFVF), 1u);
    EXPECT_TRUE(RwD3D9SetVertexDeclarationCached(declaration));
    EXPECT_TRUE(RwD3D9SetVertexDeclarationCached(declaration));
    EXPECT_EQ(Count(Call::SetVertexDeclaration), 1u);
    EXPECT_TRUE(RwD3D9SetFVFCached(fvf));
    EXPECT_EQ(Count(Call::SetFVF), 2u);
    EXPECT_TRUE(RwD3D9SetVertexDeclarationCached(declaration));
    EXPECT_EQ(Count(Call::SetVertexDeclaration), 2u);
    // Unbound before the reference is given back, so the cache does not go on comparing against a
    // released pointer.
    RwD3D9SetVertexDeclarationCached(nullptr);
    RwD3D9ReleaseVertexDeclaration(declaration);
}

TEST_F(DeviceCaches, EqualElementListsShareOneDeclaration) {
    IDirect3DVertexDeclaration9* first = nullptr;
    IDirect3DVertexDeclaration9* second = nullptr;
    IDirect3DVertexDeclaration9* other = nullptr;
    // Immediate 2D holds its own declaration from the device's start.
    const int32_t before = RwD3D9VertexDeclarationCount();
    ASSERT_TRUE(RwD3D9CreateVertexDeclarationCached(PositionUv, &first));
    ASSERT_TRUE(RwD3D9CreateVertexDeclarationCached(PositionUv, &second));
    ASSERT_TRUE(RwD3D9CreateVertexDeclarationCached(PositionUv1, &other));
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    // Three requests cost two device calls, because the second request is answered from the entry
    // the first one made.
    EXPECT_EQ(Count(Call::CreateVertexDeclaration), 2u);
    EXPECT_EQ(RwD3D9VertexDeclarationCount(), before + 2);
    // Two references from the cache's callers: one AddRef, one Release leaves the other.
    first->AddRef();
    // The count goes from 2 to 3 and back to 2, which shows that both equal requests took a
    // reference of their own and both must be released.
    EXPECT_EQ(first->Release(), 2u);
    RwD3D9ReleaseVertexDeclaration(first);
    RwD3D9ReleaseVertexDeclaration(second);
    RwD3D9ReleaseVertexDeclaration(other);
}

// Releasing the last reference destroys the declaration but keeps its entry in the table. The
// second request therefore costs another device call, yet the table has grown by one and not by
// two.
TEST_F(DeviceCaches, ADeclarationReleasedToZeroIsMadeAgainInItsEntry) {
    IDirect3DVertexDeclaration9* declaration = nullptr;
    const int32_t before = RwD3D9VertexDeclarationCount();
    ASSERT_TRUE(RwD3D9CreateVertexDeclarationCached(PositionUv, &declaration));
    RwD3D9ReleaseVertexDeclaration(declaration);
    IDirect3DVertexDeclaration9* again = nullptr;
    ASSERT_TRUE(RwD3D9CreateVertexDeclarationCached(PositionUv, &again));
    EXPECT_EQ(Count(Call::CreateVertexDeclaration), 2u);
    EXPECT_EQ(RwD3D9VertexDeclarationCount(), before + 1);
    UINT count = 0;
    // With a null element pointer, GetDeclaration reports just the number of elements. The 3
    // includes the D3DDECL_END terminator.
    ASSERT_EQ(again->GetDeclaration(nullptr, &count), D3D_OK);
    EXPECT_EQ(count, 3u);
    RwD3D9ReleaseVertexDeclaration(again);
}

TEST_F(DeviceCaches, StreamsWithoutOffsetsBindAtZero) {
    IDirect3DVertexBuffer9* buffer = Buffer();
    // The first descriptor holds an offset of 64 and a stride of 20. The last argument of
    // RwD3D9SetStreamsCached decides whether that offset is used: 0 binds at offset 0, 1 binds at
    // 64.
    const RwD3D9VertexStream streams[2] = {{buffer, 64, 20, 0}, {nullptr, 0, 0, 0}};
    RwD3D9SetStreamsCached(streams, 0);
    // Stream 1's cache starts invalid, not empty: it is unbound once.
    EXPECT_EQ(Count(Call::SetStreamSource), 2u);
    Log().Clear();
    RwD3D9SetStreamsCached(streams, 0);
    EXPECT_EQ(Count(Call::SetStreamSource), 0u);
    EXPECT_EQ(Recording().State().streams[0].buffer, buffer);
    EXPECT_EQ(Recording().State().streams[0].offset, 0u);
    EXPECT_EQ(Recording().State().streams[0].stride, 20u);
    // Buffer and stride are unchanged here. The offset moving from 0 to 64 is enough to cause a
    // call, and stream 1, still empty, causes none.
    RwD3D9SetStreamsCached(streams, 1);
    EXPECT_EQ(Count(Call::SetStreamSource), 1u);
    EXPECT_EQ(Recording().State().streams[0].offset, 64u);
    // An empty descriptor unbinds a bound stream once.
    const RwD3D9VertexStream empty[2] = {{nullptr, 0, 0, 0}, {nullptr, 0, 0, 0}};
    // The count was 1 after the bind at offset 64. The first empty set adds the unbinding of
    // stream 0, and the second adds nothing.
    RwD3D9SetStreamsCached(empty, 1);
    RwD3D9SetStreamsCached(empty, 1);
    EXPECT_EQ(Count(Call::SetStreamSource), 2u);
    EXPECT_EQ(Recording().State().streams[0].buffer, nullptr);
}

TEST_F(DeviceCaches, RedundantObjectSetsStayOffTheDevice) {
    IDirect3DVertexBuffer9* buffer = Buffer();
    for (int i = 0; i < 3; ++i) {
        RwD3D9SetStreamSourceCached(1, buffer, 16, 12);
        RwD3D9SetIndicesCached(nullptr);
        RwD3D9SetVertexShaderCached(nullptr);
        RwD3D9SetPixelShaderCached(nullptr);
        EXPECT_TRUE(RwD3D9SetRenderTargetCached(0, RwD3D9GetDefaultRenderTarget()));
        RwD3D9SetDepthStencilSurfaceCached(nullptr);
    }
    for (Call call : {Call::SetStreamSource, Call::SetIndices, Call::SetVertexShader, Call::SetPixelShader,
                      Call::SetDepthStencilSurface})
        EXPECT_EQ(Count(call), 1u) << CallName(call);
    // A started device holds its back buffer already.
    EXPECT_EQ(Count(Call::SetRenderTarget), 0u);
    RwD3D9SetDepthStencilSurfaceCached(RwD3D9GetDefaultDepthStencil());
    // Forgets what was bound, so the same stream and index values go out a second time although
    // nothing changed. The render target cache keeps its knowledge, and setting the default target
    // still makes no call.
    RwD3D9InvalidateDeviceObjectCaches();
    RwD3D9SetStreamSourceCached(1, buffer, 16, 12);
    RwD3D9SetIndicesCached(nullptr);
    EXPECT_TRUE(RwD3D9SetRenderTargetCached(0, RwD3D9GetDefaultRenderTarget()));
    EXPECT_EQ(Count(Call::SetStreamSource), 2u);
    EXPECT_EQ(Count(Call::SetIndices), 2u);
    EXPECT_EQ(Count(Call::SetRenderTarget), 0u);
    // Direct3D 9 has at most four simultaneous render targets, with indices 0 to 3, so 4 is the
    // first index to be refused.
    EXPECT_FALSE(RwD3D9SetRenderTargetCached(4, nullptr));
}

TEST_F(DeviceCaches, ARasterBecomesARenderTargetByItsLevelZeroSurface) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(RwD3D9GetDevice()->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, RwD3D9GetBackBufferFormat(),
                                               D3DPOOL_DEFAULT, &texture, nullptr),
              D3D_OK);
    // The extension lies directly behind the raster in one object. The driver is handed just the
    // raster's address and has to find the texture from there.
    struct {
        RwRaster raster;
        RwD3D9RasterExt ext;
    } made{};
    made.raster.parent = &made.raster;
    made.raster.type = 5;
    made.ext.texture = texture;
    ASSERT_TRUE(RwD3D9SetRenderTargetRaster(0, &made.raster));
    ASSERT_TRUE(RwD3D9SetRenderTargetRaster(0, &made.raster));
    EXPECT_EQ(Count(Call::SetRenderTarget), 1u);
    IDirect3DSurface9* surface = nullptr;
    // GetSurfaceLevel adds a reference to the surface, hence the Release after the comparison.
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    EXPECT_EQ(Recording().State().renderTargets[0], surface);
    surface->Release();
    // The default target goes back before the texture is released, so the cache is not left naming
    // a surface of a texture that is gone.
    ASSERT_TRUE(RwD3D9SetRenderTargetCached(0, RwD3D9GetDefaultRenderTarget()));
    texture->Release();
}

// A camera whose six planes are the faces of the box [-1, 1]^3.
RwCamera BoxCamera() {
    RwCamera camera{};
    const RwV3d normals[6] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (int i = 0; i < 6; ++i) {
        RwFrustumPlane& plane = camera.frustumPlanes[i];
        // The normals point outwards and the distance is 1, so a point is inside a plane when its
        // dot product with the normal is at most 1.
        plane.plane = {normals[i], 1.0f};
        // Records per axis whether the normal points to the positive side, with zero counted as
        // positive. The corner of a box farthest along the normal takes its sup coordinate where
        // the flag is 1 and its inf coordinate where it is 0.
        plane.closestX = normals[i].x >= 0;
        plane.closestY = normals[i].y >= 0;
        plane.closestZ = normals[i].z >= 0;
    }
    return camera;
}

TEST_F(DeviceCaches, FrustumTestsAnswerOnlyForWhollyInside) {
    const RwCamera camera = BoxCamera();
    // A sphere is inside when centre plus radius does not pass a plane. For x = 0.6 the sum is 1.1
    // and the answer is 0; for x = 0.5 it is exactly 1.0 and still counts as inside.
    const struct {
        RwSphere sphere;
        RwBool inside;
    } spheres[] = {
        {{{0, 0, 0}, 0.5f}, 1},
        {{{0.6f, 0, 0}, 0.5f}, 0},  // touches the plane x = 1 from inside
        {{{0.5f, 0, 0}, 0.5f}, 1},  // exactly on it
        {{{3, 0, 0}, 0.5f}, 0},
    };
    for (const auto& row : spheres)
        EXPECT_EQ(RwD3D9CameraSphereInFrustum(&camera, &row.sphere), row.inside) << row.sphere.center.x;
    // Boxes are written sup first, then inf. The second fills the volume exactly and is inside.
    // The third passes one plane with sup.x = 1.5, the fourth another with inf.z = -1.5, and a
    // single crossing is enough for 0.
    const struct {
        RwBBox box;
        RwBool inside;
    } boxes[] = {
        {{{0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}}, 1},
        {{{1.0f, 1.0f, 1.0f}, {-1.0f, -1.0f, -1.0f}}, 1},
        {{{1.5f, 0.5f, 0.5f}, {0.5f, -0.5f, -0.5f}}, 0},
        {{{0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, -1.5f}}, 0},
    };
    for (const auto& row : boxes)
        EXPECT_EQ(RwD3D9CameraBoxInFrustum(&camera, &row.box), row.inside) << row.box.sup.x << " " << row.box.inf.z;
}

TEST_F(DeviceCaches, ANewVertexShaderInvalidatesTheCachedOne) {
    RwD3D9SetVertexShaderCached(nullptr);
    RwD3D9SetVertexShaderCached(nullptr);
    EXPECT_EQ(Count(Call::SetVertexShader), 1u);
    const uint32_t function[] = {0xFFFE0101, 0x0000FFFF};
    IDirect3DVertexShader9* shader = nullptr;
    // A device that refuses the shader skips the rest without failing the test. If it is made, the
    // same null has to be sent again, because the creation dropped the cached value.
    if (RwD3D9CreateVertexShader(function, &shader)) {
        RwD3D9SetVertexShaderCached(nullptr);
        EXPECT_EQ(Count(Call::SetVertexShader), 2u);
        RwD3D9ReleaseObject(shader);
    }
}

}  // namespace
