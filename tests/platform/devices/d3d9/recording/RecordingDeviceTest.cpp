/*
 * Drives the recording Direct3D 9 back end through the ordinary device interfaces and checks
 * results, reference counts and stored data. Most tests work on a device built afresh by the
 * fixture, and reach through Recording() for what Direct3D itself does not offer: the call log,
 * the mirrored state, the presented frame and the switch that loses the device. The adapter tests
 * create their own Direct3D object instead, and the log test builds a fixture for each run. Many
 * tests end by checking what Release returns, so a reference leaked or dropped along the way shows
 * up as a wrong count.
 */
#include "platform/devices/d3d9/DeviceFixture.h"

#include "platform/devices/d3d9/AdapterProfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace D3D9;
using QNTest::DeviceFixture;

// A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can use the
// device without checking it again.
class RecordingDevice : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_fixture.Ready()); }
    IDirect3DDevice9& Device() { return m_fixture.Device(); }

    DeviceFixture m_fixture{BackEnd::Recording};
};

// Matches D3DFVF_XYZRHW | D3DFVF_DIFFUSE: four floats and then the colour, 20 bytes. Its size is
// passed as the stride, so a new member would need a new format as well.
struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
};

TEST_F(RecordingDevice, MipLevelLocksWithItsSizeAndPitch) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(Device().CreateTexture(256, 128, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // Asking for 0 levels gives the full chain. The longer side halves from 256 down to 1, which
    // makes 9 levels, numbered 0 to 8.
    EXPECT_EQ(texture->GetLevelCount(), 9u);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(2, &desc), D3D_OK);
    // Level 2 is each side halved twice: 256 becomes 64 and 128 becomes 32.
    EXPECT_EQ(desc.Width, 64u);
    EXPECT_EQ(desc.Height, 32u);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(2, &locked, nullptr, 0), D3D_OK);
    // 64 pixels of 4 bytes each, with no padding at the end of the row.
    EXPECT_EQ(locked.Pitch, 256);
    // The last row is writable: the level really holds 64 x 32 pixels.
    std::memset(static_cast<uint8_t*>(locked.pBits) + 31 * locked.Pitch, 0xAB, 256);
    EXPECT_EQ(texture->UnlockRect(2), D3D_OK);
    EXPECT_EQ(texture->GetLevelDesc(9, &desc), D3DERR_INVALIDCALL);

    IDirect3DSurface9* level = nullptr;
    // At the last level 128 >> 8 would be 0, so the height has to be held at 1.
    ASSERT_EQ(texture->GetSurfaceLevel(8, &level), D3D_OK);
    ASSERT_EQ(level->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 1u);
    EXPECT_EQ(desc.Height, 1u);
    // A level counts on its texture.
    EXPECT_EQ(level->Release(), 1u);
    EXPECT_EQ(texture->Release(), 0u);
}

// A live default-pool resource blocks Reset, while a managed one may stay. The managed texture is
// kept through both calls to show that only the buffer is in the way.
TEST_F(RecordingDevice, ResetWaitsForTheDefaultPool) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(Device().CreateVertexBuffer(1024, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer, nullptr), D3D_OK);
    IDirect3DTexture9* managed = nullptr;
    ASSERT_EQ(Device().CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
    D3DPRESENT_PARAMETERS parameters = m_fixture.Parameters();
    EXPECT_EQ(Device().Reset(&parameters), static_cast<HRESULT>(0x8876086C));
    // With the last default-pool object gone, the same parameters are accepted on the next try.
    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(Device().Reset(&parameters), D3D_OK);
    EXPECT_EQ(managed->Release(), 0u);
}

// Walks through a whole loss. Present and the first TestCooperativeLevel report the device as
// lost, later polls report that it can be reset, and only Reset brings it back to D3D_OK.
TEST_F(RecordingDevice, LossSwitchNeedsAReset) {
    CDevice& device = m_fixture.Recording();
    EXPECT_EQ(Device().TestCooperativeLevel(), D3D_OK);
    device.LoseDevice();
    EXPECT_EQ(Device().Present(nullptr, nullptr, nullptr, nullptr), static_cast<HRESULT>(0x88760868));
    EXPECT_EQ(Device().TestCooperativeLevel(), static_cast<HRESULT>(0x88760868));
    EXPECT_EQ(Device().TestCooperativeLevel(), static_cast<HRESULT>(0x88760869));
    // Asked twice, because the answer must stay the same until Reset is called; polling alone
    // never restores the device.
    EXPECT_EQ(Device().TestCooperativeLevel(), static_cast<HRESULT>(0x88760869));
    // Present goes on reporting the loss even though the cooperative level has already moved on to
    // the reset stage.
    EXPECT_EQ(Device().Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS parameters = m_fixture.Parameters();
    EXPECT_EQ(Device().Reset(&parameters), D3D_OK);
    EXPECT_EQ(Device().TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(Device().Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(RecordingDevice, ResetIsRefusedWhileStillLost) {
    m_fixture.Recording().LoseDevice(3);
    D3DPRESENT_PARAMETERS parameters = m_fixture.Parameters();
    // No TestCooperativeLevel call has come before this, so the device has not reached the stage
    // where Reset is allowed.
    EXPECT_EQ(Device().Reset(&parameters), D3DERR_DEVICELOST);
}

TEST_F(RecordingDevice, BoundObjectsOutliveTheirLastReference) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(Device().CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(texture->GetDevice(&device), D3D_OK);
    // The fixture's reference, the texture's and the one just taken.
    EXPECT_EQ(device->Release(), 2u);
    ASSERT_EQ(Device().SetTexture(0, texture), D3D_OK);
    // The count returned covers the caller's references only. The binding keeps the texture alive
    // without being part of that number, so 0 does not mean destroyed here.
    EXPECT_EQ(texture->Release(), 0u);
    // Still bound: the device reads it.
    EXPECT_EQ(m_fixture.Recording().State().textures[0]->GetLevelCount(), 1u);
    // Releasing the device ends it and the texture it still held.
    EXPECT_EQ(m_fixture.ReleaseDevice(), 0u);
}

TEST_F(RecordingDevice, DeviceEndsWithItsLastObject) {
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(Device().CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
    // The fixture gives up its reference and the one left belongs to the index buffer. Device()
    // must not be used after this.
    EXPECT_EQ(m_fixture.ReleaseDevice(), 1u);
    // Ends the buffer and with it the last hold on the device.
    EXPECT_EQ(indices->Release(), 0u);
}

// Usage, pool and format shape the texture; the rectangle and flags go to LockRect. The right and
// bottom edges of the rectangle are exclusive.
struct LockCase {
    const char* name;
    DWORD usage;
    D3DPOOL pool;
    D3DFORMAT format;
    RECT rect;
    DWORD flags;
    HRESULT expected;
};

// Adds only the parameter interface, since RecordingDevice already brings in ::testing::Test.
class TextureLocks : public RecordingDevice, public ::testing::WithParamInterface<LockCase> {};

TEST_P(TextureLocks, CheckRectangleFlagsAndPool) {
    const LockCase& row = GetParam();
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(Device().CreateTexture(64, 32, 1, row.usage, row.format, row.pool, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, &row.rect, row.flags), row.expected);
    // While a lock is held a second one on the same level is refused, even with no rectangle and
    // no flags. The refusal must leave the first lock in place, or the unlock after it would fail.
    if (row.expected == D3D_OK) {
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL) << "second lock";
        EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    }
    // Runs for accepted and refused rows alike. After a refusal it also proves that the failed
    // LockRect left no lock behind.
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL) << "unlock without a lock";
    EXPECT_EQ(texture->Release(), 0u);
}

// The texture is 64 x 32, so {4, 4, 64, 32} touches both edges and fits, while a right edge of 65
// does not. Discard needs a dynamic texture, and a static one in the default pool cannot be locked
// at all. DXT1 stores blocks of 4 x 4 pixels, so a left edge of 2 cuts through a block.
INSTANTIATE_TEST_SUITE_P(
    Rows, TextureLocks,
    ::testing::Values(
        LockCase{"Inside", 0, D3DPOOL_MANAGED, D3DFMT_A8R8G8B8, {4, 4, 64, 32}, 0, D3D_OK},
        LockCase{"RightOutside", 0, D3DPOOL_MANAGED, D3DFMT_A8R8G8B8, {4, 4, 65, 32}, 0, D3DERR_INVALIDCALL},
        LockCase{"Empty", 0, D3DPOOL_MANAGED, D3DFMT_A8R8G8B8, {4, 4, 4, 8}, 0, D3DERR_INVALIDCALL},
        LockCase{"Negative", 0, D3DPOOL_MANAGED, D3DFMT_A8R8G8B8, {-1, 0, 8, 8}, 0, D3DERR_INVALIDCALL},
        LockCase{"DiscardStatic", 0, D3DPOOL_MANAGED, D3DFMT_A8R8G8B8, {0, 0, 8, 8}, D3DLOCK_DISCARD,
                 D3DERR_INVALIDCALL},
        LockCase{"DiscardDynamic", D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, D3DFMT_A8R8G8B8, {0, 0, 8, 8}, D3DLOCK_DISCARD,
                 D3D_OK},
        LockCase{"DefaultPoolStatic", 0, D3DPOOL_DEFAULT, D3DFMT_A8R8G8B8, {0, 0, 8, 8}, 0, D3DERR_INVALIDCALL},
        LockCase{"CompressedAligned", 0, D3DPOOL_MANAGED, D3DFMT_DXT1, {4, 4, 12, 8}, 0, D3D_OK},
        LockCase{"CompressedUnaligned", 0, D3DPOOL_MANAGED, D3DFMT_DXT1, {2, 4, 12, 8}, 0, D3DERR_INVALIDCALL}),
    [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

TEST_F(RecordingDevice, BufferLocksStayInsideTheBuffer) {
    IDirect3DVertexBuffer9* plain = nullptr;
    IDirect3DVertexBuffer9* dynamic = nullptr;
    ASSERT_EQ(Device().CreateVertexBuffer(256, 0, 0, D3DPOOL_MANAGED, &plain, nullptr), D3D_OK);
    ASSERT_EQ(Device().CreateVertexBuffer(256, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &dynamic,
                                          nullptr),
              D3D_OK);
    void* data = nullptr;
    // 200 + 57 = 257, one byte more than the buffer holds.
    EXPECT_EQ(plain->Lock(200, 57, &data, 0), D3DERR_INVALIDCALL);
    // Size 0 asks for the rest of the buffer, but at offset 256 nothing is left.
    EXPECT_EQ(plain->Lock(256, 0, &data, 0), D3DERR_INVALIDCALL);
    // Discard and no-overwrite are for dynamic buffers; this one was created without that usage.
    EXPECT_EQ(plain->Lock(0, 0, &data, D3DLOCK_DISCARD), D3DERR_INVALIDCALL);
    EXPECT_EQ(plain->Lock(0, 0, &data, D3DLOCK_NOOVERWRITE), D3DERR_INVALIDCALL);
    // 200 + 56 ends exactly at 256 and is accepted. The refused locks above must not have left the
    // buffer locked.
    ASSERT_EQ(plain->Lock(200, 56, &data, 0), D3D_OK);
    EXPECT_EQ(plain->Unlock(), D3D_OK);
    EXPECT_EQ(plain->Unlock(), D3DERR_INVALIDCALL);
    ASSERT_EQ(dynamic->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
    EXPECT_EQ(dynamic->Unlock(), D3D_OK);
    ASSERT_EQ(dynamic->Lock(128, 128, &data, D3DLOCK_NOOVERWRITE), D3D_OK);
    EXPECT_EQ(dynamic->Unlock(), D3D_OK);
    // Discard throws the old contents away and read-only asks for them, so the two flags
    // contradict each other.
    EXPECT_EQ(dynamic->Lock(0, 16, &data, D3DLOCK_DISCARD | D3DLOCK_READONLY), D3DERR_INVALIDCALL);
    EXPECT_EQ(plain->Release(), 0u);
    EXPECT_EQ(dynamic->Release(), 0u);
}

TEST_F(RecordingDevice, DeclarationAnswersItsElements) {
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
        {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(Device().CreateVertexDeclaration(elements, &declaration), D3D_OK);
    UINT count = 0;
    // Without an array only the count is answered. It includes the end marker: two elements and
    // D3DDECL_END make 3.
    ASSERT_EQ(declaration->GetDeclaration(nullptr, &count), D3D_OK);
    // Has to be fatal, because the array below has room for exactly three elements and a larger
    // count would be written past its end.
    ASSERT_EQ(count, 3u);
    D3DVERTEXELEMENT9 read[3];
    ASSERT_EQ(declaration->GetDeclaration(read, &count), D3D_OK);
    EXPECT_EQ(std::memcmp(read, elements, sizeof(elements)), 0);
    EXPECT_EQ(declaration->Release(), 0u);

    // 99 is not a D3DDECLTYPE value, so the element has no size and the declaration cannot be laid
    // out.
    const D3DVERTEXELEMENT9 bad[] = {{0, 0, 99, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    EXPECT_EQ(Device().CreateVertexDeclaration(bad, &declaration), D3DERR_INVALIDCALL);
}

TEST(RecordingAdapter, StartingProfileAnswers) {
    IDirect3D9* direct3D = CreateDirect3D(BackEnd::Recording, StartingProfile());
    D3DCAPS9 caps;
    ASSERT_EQ(direct3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_FALSE(caps.DevCaps & D3DDEVCAPS_PUREDEVICE);
    EXPECT_TRUE(caps.DevCaps2 & D3DDEVCAPS2_STREAMOFFSET);
    EXPECT_EQ(caps.DeclTypes, 0u);
    EXPECT_EQ(caps.VertexShaderVersion, 0u);
    EXPECT_EQ(caps.MaxActiveLights, 8u);
    EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_FOGVERTEX);
    EXPECT_FALSE(caps.Caps2 & D3DCAPS2_CANAUTOGENMIPMAP);
    EXPECT_EQ(direct3D->GetAdapterCount(), 1u);
    EXPECT_GT(direct3D->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 0u);
    EXPECT_GT(direct3D->GetAdapterModeCount(0, D3DFMT_R5G6B5), 0u);
    EXPECT_EQ(direct3D->GetAdapterModeCount(0, D3DFMT_A2R10G10B10), 0u);

    // Fixes the adapter, device type and display format, so each check below varies only usage,
    // resource type and format.
    const auto check = [&](DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format) {
        return direct3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, usage, type, format);
    };
    EXPECT_EQ(check(0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8), D3D_OK);
    EXPECT_EQ(check(0, D3DRTYPE_TEXTURE, D3DFMT_P8), D3DERR_NOTAVAILABLE);
    // D3DOK_NOAUTOGEN is a success code, so the exact value is compared; a test for success alone
    // could not tell it from D3D_OK.
    EXPECT_EQ(check(D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8), D3DOK_NOAUTOGEN);
    EXPECT_EQ(check(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8), D3D_OK);
    EXPECT_EQ(direct3D->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_D24S8),
              D3D_OK);

    // A profile with automatic mip levels tells D3D_OK from D3DOK_NOAUTOGEN by format.
    AdapterProfile profile = StartingProfile();
    // The cap bit and the format list work together: with the bit set, a listed format gets D3D_OK
    // and R5G6B5, which is not listed, still gets D3DOK_NOAUTOGEN.
    profile.caps.Caps2 |= D3DCAPS2_CANAUTOGENMIPMAP;
    profile.autoGenMipFormats = {D3DFMT_A8R8G8B8};
    IDirect3D9* autoMip = CreateDirect3D(BackEnd::Recording, profile);
    EXPECT_EQ(autoMip->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE,
                                         D3DFMT_A8R8G8B8),
              D3D_OK);
    EXPECT_EQ(autoMip->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE,
                                         D3DFMT_R5G6B5),
              D3DOK_NOAUTOGEN);
    EXPECT_EQ(autoMip->Release(), 0u);
    EXPECT_EQ(direct3D->Release(), 0u);
}

TEST(RecordingAdapter, RefusesWhatTheProfileLacks) {
    // 32 is the SDK version Direct3D 9 programs pass in. Another number must give no object at
    // all, as the call with 31 shows.
    IDirect3D9* direct3D = Direct3DCreate9(32);
    ASSERT_NE(direct3D, nullptr);
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    D3DPRESENT_PARAMETERS parameters;
    parameters.Windowed = 1;
    IDirect3DDevice9* device = nullptr;
    // This call and the next differ only in D3DCREATE_PUREDEVICE, so that flag alone causes the
    // refusal.
    EXPECT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr,
                                     D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE, &parameters, &device),
              D3DERR_INVALIDCALL);
    ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters,
                                     &device),
              D3D_OK);
    EXPECT_EQ(parameters.BackBufferWidth, 640u);
    EXPECT_EQ(parameters.BackBufferFormat, D3DFMT_X8R8G8B8);
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_P8, D3DPOOL_MANAGED, &texture, nullptr), D3DERR_INVALIDCALL);
    // Apart from its width this is an ordinary managed texture, which leaves the size limit as the
    // reason for refusal.
    EXPECT_EQ(device->CreateTexture(8192, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_INVALIDCALL);
    // The smallest vertex shader stream, a version token followed by the end token. The starting
    // profile reports vertex shader version 0, so even this is refused.
    const DWORD shader[] = {D3DVS_VERSION(1, 1), 0x0000FFFF};
    IDirect3DVertexShader9* vertexShader = nullptr;
    EXPECT_EQ(device->CreateVertexShader(shader, &vertexShader), D3DERR_INVALIDCALL);
    // The device goes first; the Direct3D object then reaches 0, which shows the device kept no
    // reference to it.
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(direct3D->Release(), 0u);
}

class RecordingDraws : public RecordingDevice {
protected:
    // Fills a managed buffer with the corners of a 4 x 4 square in strip order. The caller owns
    // the reference returned. EXPECT is used throughout because the ASSERT macros return without a
    // value and cannot stand in a function that returns one.
    IDirect3DVertexBuffer9* MakeQuadBuffer() {
        IDirect3DVertexBuffer9* buffer = nullptr;
        EXPECT_EQ(Device().CreateVertexBuffer(4 * sizeof(Vertex), 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
        void* data = nullptr;
        EXPECT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
        const Vertex quad[4] = {{0, 0, 0, 1, 0xFFFFFFFF}, {4, 0, 0, 1, 0xFFFFFFFF}, {0, 4, 0, 1, 0xFFFFFFFF},
                                {4, 4, 0, 1, 0xFFFFFFFF}};
        std::memcpy(data, quad, sizeof(quad));
        EXPECT_EQ(buffer->Unlock(), D3D_OK);
        return buffer;
    }
};

TEST_F(RecordingDraws, DrawsAreCheckedAgainstBuffersAndScene) {
    IDirect3DVertexBuffer9* buffer = MakeQuadBuffer();
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(Device().CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
    // Six indices fill the 12 bytes. The first triangle uses vertices 0 to 2; the second reaches
    // index 4, one past the four vertices, and serves as the bad case below.
    const uint16_t list[6] = {0, 1, 2, 2, 1, 4};
    std::memcpy(data, list, sizeof(list));
    ASSERT_EQ(indices->Unlock(), D3D_OK);
    ASSERT_EQ(Device().SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(Device().SetStreamSource(0, buffer, 0, sizeof(Vertex)), D3D_OK);
    ASSERT_EQ(Device().SetIndices(indices), D3D_OK);

    // The buffers and format are already set, so the missing BeginScene is the only thing wrong.
    // The same call succeeds right after it.
    EXPECT_EQ(Device().DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL) << "outside a scene";
    ASSERT_EQ(Device().BeginScene(), D3D_OK);
    EXPECT_EQ(Device().DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    // A strip of two triangles reads four vertices; starting at 1 it would need a fifth.
    EXPECT_EQ(Device().DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2), D3DERR_INVALIDCALL) << "past the buffer";
    EXPECT_EQ(Device().DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 0), D3DERR_INVALIDCALL);
    // Only the first triangle is drawn, so the bad index later in the buffer does not matter.
    // Checking covers the indices a draw uses, not the whole buffer.
    EXPECT_EQ(Device().DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 1), D3D_OK);
    EXPECT_EQ(Device().DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3DERR_INVALIDCALL)
        << "index 4 outside the range";
    // The base vertex shifts the range: 1 + 0 + 4 = 5 vertices are needed and the buffer has 4.
    EXPECT_EQ(Device().DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 4, 0, 1), D3DERR_INVALIDCALL)
        << "range past the buffer";
    // Starting at index 4, one triangle needs indices 4 to 6, and the last one there is 5.
    EXPECT_EQ(Device().DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 4, 1), D3DERR_INVALIDCALL)
        << "indices past the buffer";
    ASSERT_EQ(Device().EndScene(), D3D_OK);
    // All four DrawPrimitive calls are logged: the one outside the scene, the good one, the one
    // past the buffer and the empty one. Indexed draws count under their own name.
    EXPECT_EQ(m_fixture.Recording().Log().CountOf(Call::DrawPrimitive), 4u);

    ASSERT_EQ(Device().SetStreamSource(0, nullptr, 0, 0), D3D_OK);
    ASSERT_EQ(Device().SetIndices(nullptr), D3D_OK);
    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(indices->Release(), 0u);
}

// Plays one short fixed frame on a fixture of its own and returns the log as text, which outlives
// the fixture. Results are not checked here; the log records them, so a failing call would show in
// the text.
std::string RunDrawList(BackEnd backEnd) {
    DeviceFixture fixture(backEnd);
    IDirect3DDevice9& device = fixture.Device();
    IDirect3DTexture9* texture = nullptr;
    device.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
    device.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
    device.BeginScene();
    device.SetTexture(0, texture);
    device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device.SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    const Vertex triangle[3] = {{0, 0, 0, 1, 0xFFFF0000}, {8, 0, 0, 1, 0xFF00FF00}, {0, 8, 0, 1, 0xFF0000FF}};
    device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(Vertex));
    device.SetTexture(0, nullptr);
    device.EndScene();
    device.Present(nullptr, nullptr, nullptr, nullptr);
    texture->Release();
    return fixture.Recording().Log().ToText();
}

TEST(RecordingLog, SameDrawListSameLog) {
    const std::string first = RunDrawList(BackEnd::Recording);
    // Holds only if the log contains nothing that changes from run to run, such as addresses or
    // times.
    EXPECT_EQ(first, RunDrawList(BackEnd::Recording));
    // The texture appears as 1 rather than as a pointer value, and the 0 after the arrow is the
    // result, D3D_OK.
    EXPECT_NE(first.find("SetTexture 0 1 0 0 -> 0"), std::string::npos) << first;
}

TEST_F(RecordingDevice, ClearAndColorFillWriteTheSurfaces) {
    const D3DRECT rect{2, 2, 4, 4};
    ASSERT_EQ(Device().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    ASSERT_EQ(Device().Clear(1, &rect, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    // A count of 1 with no rectangles is a contradiction and is refused. The pixels checked below
    // show that it cleared nothing.
    EXPECT_EQ(Device().Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(Device().Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    // The frame comes back as bytes in the order red, green, blue, alpha, while a D3DCOLOR is
    // written as ARGB: 0xFF0000FF reads as {0, 0, 255, 255}.
    ASSERT_TRUE(m_fixture.Recording().ReadPresentedFrame(rgba, width, height));
    ASSERT_EQ(width, 64u);
    // Captures by reference, so after the second ReadPresentedFrame it reads the new contents
    // without being built again.
    const auto pixel = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = &rgba[(y * width + x) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(3, 3), (std::vector<int>{255, 0, 0, 255}));
    // The right and bottom edges are exclusive: the rectangle from 2 to 4 covers pixels 2 and 3,
    // and pixel 4 keeps the first colour.
    EXPECT_EQ(pixel(4, 4), (std::vector<int>{0, 0, 255, 255}));
    // The next frame's drawing leaves the presented one as it was.
    ASSERT_EQ(Device().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    ASSERT_TRUE(m_fixture.Recording().ReadPresentedFrame(rgba, width, height));
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{0, 0, 255, 255}));

    IDirect3DSurface9* plain = nullptr;
    ASSERT_EQ(Device().CreateOffscreenPlainSurface(8, 8, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, &plain, nullptr), D3D_OK);
    // The surface is 8 wide, so a right edge of 9 is one pixel too far.
    const RECT outside{4, 4, 9, 8};
    EXPECT_EQ(Device().ColorFill(plain, &outside, 0xFFFFFFFF), D3DERR_INVALIDCALL);
    ASSERT_EQ(Device().ColorFill(plain, nullptr, 0xFFFFFFFF), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(plain->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint16_t first = 0;
    std::memcpy(&first, locked.pBits, 2);
    // White sets every bit in R5G6B5: 5 + 6 + 5 = 16 ones.
    EXPECT_EQ(first, 0xFFFF);
    EXPECT_EQ(plain->UnlockRect(), D3D_OK);
    EXPECT_EQ(plain->Release(), 0u);
}

TEST_F(RecordingDevice, CopiesCheckBothRectangles) {
    IDirect3DSurface9* system = nullptr;
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(Device().CreateOffscreenPlainSurface(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr),
              D3D_OK);
    ASSERT_EQ(Device().CreateOffscreenPlainSurface(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(system->LockRect(&locked, nullptr, 0), D3D_OK);
    // Marks the top left pixel of the source, so the check after the copy can tell where it
    // landed.
    static_cast<uint32_t*>(locked.pBits)[0] = 0x11223344;
    ASSERT_EQ(system->UnlockRect(), D3D_OK);
    const RECT source{0, 0, 8, 8};
    // An 8 x 8 block placed at 8 ends exactly at 16, the edge of the target; placed at 9 it would
    // end at 17.
    const POINT inside{8, 8};
    const POINT outside{9, 8};
    EXPECT_EQ(Device().UpdateSurface(system, &source, target, &outside), D3DERR_INVALIDCALL);
    // UpdateSurface goes from system memory to the default pool, so the same surfaces the other
    // way round are refused.
    EXPECT_EQ(Device().UpdateSurface(target, &source, system, &inside), D3DERR_INVALIDCALL) << "wrong pools";
    ASSERT_EQ(Device().UpdateSurface(system, &source, target, &inside), D3D_OK);
    ASSERT_EQ(target->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The marked pixel lands at (8, 8): eight rows down, then 8 * 4 = 32 bytes along. The row step
    // uses the pitch because a row may be wider than its pixels.
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + 8 * locked.Pitch + 32), 0x11223344u);
    ASSERT_EQ(target->UnlockRect(), D3D_OK);

    const RECT tooWide{0, 0, 17, 16};
    EXPECT_EQ(Device().StretchRect(target, &tooWide, target, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(system->Release(), 0u);
    EXPECT_EQ(target->Release(), 0u);
}

TEST_F(RecordingDevice, StateMirrorKeepsWhatWasSet) {
    DWORD value = 0;
    // Read before anything is set, so this is the starting value of a new device.
    ASSERT_EQ(Device().GetRenderState(D3DRS_CULLMODE, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CCW));
    ASSERT_EQ(Device().SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(Device().GetRenderState(D3DRS_CULLMODE, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_NONE));
    // 300 lies outside the render states that are kept. The call is refused but still logged.
    EXPECT_EQ(Device().SetRenderState(static_cast<D3DRENDERSTATETYPE>(300), 1), D3DERR_INVALIDCALL);
    // Uses sampler 3 rather than 0, so a mirror that ignored the sampler index when storing or
    // reading would have to do so on both sides to pass.
    ASSERT_EQ(Device().SetSamplerState(3, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP), D3D_OK);
    ASSERT_EQ(Device().GetSamplerState(3, D3DSAMP_ADDRESSU, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_CLAMP));
    ASSERT_EQ(Device().GetTextureStageState(0, D3DTSS_COLOROP, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_MODULATE));
    // The render target is 64 wide, so a viewport 65 wide does not fit.
    const D3DVIEWPORT9 tooBig{0, 0, 65, 64, 0.0f, 1.0f};
    EXPECT_EQ(Device().SetViewport(&tooBig), D3DERR_INVALIDCALL);
    // The accepted cull mode and the refused state 300; the GetRenderState calls are not part of
    // this count.
    EXPECT_EQ(m_fixture.Recording().Log().CountOf(Call::SetRenderState), 2u);
}

}  // namespace
