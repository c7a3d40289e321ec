/*
 * Covers the two kinds of device resource that are rewritten while running: a ring of 16-bit
 * indices and textures handed out by a manager. A writer locks, fills and unlocks; the index ring
 * moves its start forward with each lock, and a texture counts as filled after its first unlock.
 * Both lose their default pool objects with the device and get them back empty on the reset, while
 * managed textures stay. The fixtures build their resource on the recording device and release it
 * before the engine goes down.
 */
#include "RecordingEngine.h"

#include "platform/devices/d3d9/recording/Buffer.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9RasterExt.h"
#include "render/ext/DynTexMgr.h"
#include "render/ext/DynamicIB16.h"

#include <gtest/gtest.h>

namespace {

using RenderExtTest::RecordingEngine;

// Counted in indices, not bytes: at two bytes each the device buffer takes 131040 bytes.
constexpr uint32_t Capacity = 65520;

// The engine's dynamic index buffer on a recording device.
class DynamicIndexBuffer : public RecordingEngine {
protected:
    DynamicIndexBuffer() : buffer(static_cast<QNRw::CDynamicIB16*>(QNRw::CreateDynamicIB16(Capacity))) {}
    // Runs before the destructor of the base, so the device still exists when the buffer is
    // released.
    ~DynamicIndexBuffer() override { buffer->Release(); }

    D3D9::DWORD LastLockFlags() const {
        // Reads the flags from the recording buffer itself, so it needs a device buffer to be
        // present: it must not be called between a loss and a reset.
        return static_cast<D3D9::CIndexBuffer*>(buffer->DeviceBuffer())->Bytes().LastLockFlags();
    }

    QNRw::CDynamicIB16* buffer;
};

TEST_F(DynamicIndexBuffer, AppendsWithNoOverwriteAndDiscardsWhenTheRingIsFull) {
    ASSERT_NE(buffer->DeviceBuffer(), nullptr);
    uint16_t* first = nullptr;
    uint32_t start = 99;
    ASSERT_TRUE(buffer->Lock(Capacity, &first, &start));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(LastLockFlags(), D3D9::DWORD(D3D9::D3DLOCK_NOOVERWRITE));
    // Writing the very last index shows that the whole range asked for can be used.
    first[Capacity - 1] = 7;
    buffer->Unlock();
    EXPECT_EQ(buffer->NextFree(), Capacity);

    uint16_t* wrapped = nullptr;
    // The ring is full, and 65520 + 1 would run past its end, so the lock starts again at 0 and
    // discards. The next lock appends at 1 without overwriting, since the discard made the rest
    // free.
    ASSERT_TRUE(buffer->Lock(1, &wrapped, &start));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(wrapped, first);
    EXPECT_EQ(LastLockFlags(), D3D9::DWORD(D3D9::D3DLOCK_DISCARD));
    buffer->Unlock();

    uint16_t* next = nullptr;
    ASSERT_TRUE(buffer->Lock(3, &next, &start));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(next, first + 1);
    EXPECT_EQ(LastLockFlags(), D3D9::DWORD(D3D9::D3DLOCK_NOOVERWRITE));
    buffer->Unlock();
}

TEST_F(DynamicIndexBuffer, MoreIndicesThanTheCapacityFailAndChangeNothing) {
    uint32_t start = 0;
    // The address and the start are optional outputs; a null for either is allowed.
    ASSERT_TRUE(buffer->Lock(10, nullptr, &start));
    buffer->Unlock();
    // Any address other than null will do, as it is never followed: it only makes visible that the
    // failed lock writes a null. The start is set to 5 for the same reason.
    uint16_t* indices = reinterpret_cast<uint16_t*>(this);
    start = 5;
    EXPECT_FALSE(buffer->Lock(Capacity + 1, &indices, &start));
    EXPECT_EQ(indices, nullptr);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(buffer->NextFree(), 10u);
}

TEST_F(DynamicIndexBuffer, ALostDeviceLeavesNoBufferUntilTheReset) {
    ASSERT_TRUE(buffer->Lock(100, nullptr, nullptr));
    buffer->Unlock();
    // Bound on purpose: a loss must also unbind the buffer, because a device cannot be reset while
    // a default pool object is still held.
    buffer->Bind();
    EXPECT_EQ(Device().State().indices, buffer->DeviceBuffer());

    const uint32_t live = Device().LiveDefaultPoolObjects();
    buffer->OnDeviceLost();
    EXPECT_EQ(buffer->DeviceBuffer(), nullptr);
    EXPECT_EQ(Device().State().indices, nullptr);
    EXPECT_EQ(Device().LiveDefaultPoolObjects(), live - 1);
    EXPECT_FALSE(buffer->Lock(1, nullptr, nullptr));
    // Unlocking after a failed lock has no effect, so a caller need not keep the two apart.
    buffer->Unlock();

    buffer->OnDeviceReset();
    ASSERT_NE(buffer->DeviceBuffer(), nullptr);
    D3D9::D3DINDEXBUFFER_DESC desc;
    ASSERT_EQ(buffer->DeviceBuffer()->GetDesc(&desc), D3D9::D3D_OK);
    EXPECT_EQ(desc.Size, Capacity * 2);
    EXPECT_EQ(desc.Format, D3D9::D3DFMT_INDEX16);
    EXPECT_EQ(desc.Pool, D3D9::D3DPOOL_DEFAULT);
    EXPECT_EQ(desc.Usage, D3D9::DWORD(D3D9::D3DUSAGE_WRITEONLY | D3D9::D3DUSAGE_DYNAMIC));
    uint32_t start = 9;
    ASSERT_TRUE(buffer->Lock(1, nullptr, &start));
    // The 100 indices taken before the loss are forgotten, because the new buffer is empty and
    // filling starts at 0.
    EXPECT_EQ(start, 0u);
    buffer->Unlock();
}

// Dynamic textures of one manager on a recording device.
class DynamicTextures : public RecordingEngine {
protected:
    ~DynamicTextures() override {
        // One case releases the manager itself and sets the pointer to null, so that it is not
        // released a second time here.
        if (manager)
            manager->Release();
    }

    // The caller owns the reference it gets and has to release it, even when the manager goes
    // first.
    QNRw::CDynTexRef* NewRef() { return static_cast<QNRw::CDynTexRef*>(manager->CreateRef()); }

    // Asks the device texture behind the raster and not the reference, so the checks see what was
    // really created. The reference must hold a texture.
    static D3D9::D3DSURFACE_DESC LevelZero(const QNRw::CDynTexRef& ref) {
        D3D9::D3DSURFACE_DESC desc;
        auto* texture = static_cast<D3D9::IDirect3DTexture9*>(RwD3D9RasterGetExt(ref.Texture()->raster)->texture);
        EXPECT_EQ(texture->GetLevelDesc(0, &desc), D3D9::D3D_OK);
        return desc;
    }

    // Fills the texture through one lock.
    static void Fill(QNRw::CDynTexRef& ref) {
        uint8_t* pixels = ref.Lock();
        ASSERT_NE(pixels, nullptr);
        // A row has four bytes per pixel but may be padded, so the pitch is a lower bound check
        // and must be used to step between rows.
        EXPECT_GE(ref.Pitch(), ref.Width() * 4);
        pixels[0] = 0xFF;
        ref.Unlock();
    }

    QNRw::IDynTexMgr* manager = QNRw::CreateDynTexMgr();
};

TEST_F(DynamicTextures, ANewTextureNeedsFillingUntilItsFirstUnlock) {
    QNRw::CDynTexRef* ref = NewRef();
    EXPECT_TRUE(ref->NeedsFill());
    // Before Create there is no texture, so a lock answers null instead of failing hard.
    EXPECT_EQ(ref->Lock(), nullptr);
    ref->Create(16, 8, D3D9::D3DFMT_A8R8G8B8, false);
    ASSERT_NE(ref->Texture(), nullptr);
    const D3D9::D3DSURFACE_DESC desc = LevelZero(*ref);
    EXPECT_EQ(desc.Width, 16u);
    EXPECT_EQ(desc.Height, 8u);
    EXPECT_EQ(desc.Format, D3D9::D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Pool, D3D9::D3DPOOL_DEFAULT);
    EXPECT_TRUE(desc.Usage & D3D9::D3DUSAGE_DYNAMIC);
    EXPECT_TRUE(ref->NeedsFill());

    uint8_t* pixels = ref->Lock();
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(ref->Lock(), nullptr) << "locks do not nest";
    // Row 7 is the last of 8 and byte 63 the last of its 16 x 4, so this touches the final byte of
    // the picture.
    pixels[ref->Pitch() * 7 + 63] = 1;  // the first lock's pointer stays valid
    ref->Unlock();
    EXPECT_FALSE(ref->NeedsFill());
    // A second unlock without a lock does nothing.
    ref->Unlock();
    ref->Release();
}

TEST_F(DynamicTextures, AZeroSizeBuildsNoTexture) {
    QNRw::CDynTexRef* ref = NewRef();
    ref->Create(0, 32, D3D9::D3DFMT_A8R8G8B8, false);
    EXPECT_EQ(ref->Texture(), nullptr);
    EXPECT_EQ(ref->Lock(), nullptr);
    ref->Create(32, 32, D3D9::D3DFMT_A8R8G8B8, true);
    ASSERT_NE(ref->Texture(), nullptr);
    EXPECT_EQ(LevelZero(*ref).Pool, D3D9::D3DPOOL_MANAGED);
    // One side of zero is enough: the texture built before is dropped and none takes its place.
    ref->Create(32, 0, D3D9::D3DFMT_A8R8G8B8, true);
    EXPECT_EQ(ref->Texture(), nullptr);
    ref->Release();
}

TEST_F(DynamicTextures, AReferenceOutlivingItsManagerBuildsNothing) {
    QNRw::CDynTexRef* ref = NewRef();
    ref->Create(8, 8, D3D9::D3DFMT_A8R8G8B8, true);
    ASSERT_NE(ref->Texture(), nullptr);
    manager->Release();
    manager = nullptr;
    EXPECT_FALSE(ref->InList());
    EXPECT_EQ(ref->Texture(), nullptr) << "the manager resets its references";
    // Without a manager Create neither builds a texture nor keeps the size, so the width stays 0
    // and not 8.
    ref->Create(8, 8, D3D9::D3DFMT_A8R8G8B8, true);
    EXPECT_EQ(ref->Texture(), nullptr);
    EXPECT_EQ(ref->Width(), 0u);
    ref->Release();
}

TEST_F(DynamicTextures, ADeviceResetRebuildsTexturesOutsideTheManagedPoolEmpty) {
    QNRw::CDynTexRef* dynamic = NewRef();
    QNRw::CDynTexRef* released = NewRef();
    QNRw::CDynTexRef* managed = NewRef();
    dynamic->Create(32, 16, D3D9::D3DFMT_A8R8G8B8, false);
    released->Create(8, 8, D3D9::D3DFMT_A8R8G8B8, false);
    managed->Create(16, 16, D3D9::D3DFMT_A8R8G8B8, true);
    Fill(*dynamic);
    Fill(*managed);
    // Gone before the loss, so the manager must no longer reach it when it walks its references.
    released->Release();
    RwTexture* managedTexture = managed->Texture();

    // The device callbacks are plain function pointers and cannot capture, so they find the
    // manager through a static.
    static QNRw::IDynTexMgr* s_manager;
    s_manager = manager;
    RwD3D9SetDeviceReleaseCallBack([] { s_manager->OnDeviceLost(); });
    RwD3D9SetDeviceRestoreCallBack([] { s_manager->OnDeviceReset(); });
    // The loss is only noticed when the next scene begins; that call resets the device and runs
    // the release callback and then the restore callback.
    Device().LoseDevice(0);
    ASSERT_TRUE(RwD3D9BeginScene());
    RwD3D9SetDeviceReleaseCallBack(nullptr);
    RwD3D9SetDeviceRestoreCallBack(nullptr);

    ASSERT_NE(dynamic->Texture(), nullptr);
    EXPECT_TRUE(dynamic->NeedsFill());
    const D3D9::D3DSURFACE_DESC desc = LevelZero(*dynamic);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Height, 16u);
    EXPECT_EQ(desc.Format, D3D9::D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Pool, D3D9::D3DPOOL_DEFAULT);
    // The managed texture keeps its address and its content, while the dynamic one above has the
    // same size and format but must be filled again.
    EXPECT_EQ(managed->Texture(), managedTexture);
    EXPECT_FALSE(managed->NeedsFill());
    Fill(*dynamic);
    EXPECT_FALSE(dynamic->NeedsFill());

    // A lost texture that could not be built again answers no pixels.
    manager->OnDeviceLost();
    EXPECT_EQ(dynamic->Texture(), nullptr);
    EXPECT_EQ(dynamic->Lock(), nullptr);
    EXPECT_NE(managed->Texture(), nullptr);
    dynamic->Release();
    managed->Release();
}

TEST_F(DynamicTextures, ResetReturnsToTheValuesOfANewReferenceAndKeepsItInTheList) {
    QNRw::CDynTexRef* ref = NewRef();
    ref->Create(8, 4, D3D9::D3DFMT_A8R8G8B8, true);
    // Left locked on purpose, so that Reset has an open lock to end; otherwise the lock after the
    // second Create would be refused as nested.
    ASSERT_NE(ref->Lock(), nullptr);
    ref->Reset();
    EXPECT_EQ(ref->Texture(), nullptr);
    EXPECT_EQ(ref->Width() + ref->Height() + ref->Format() + ref->Pitch(), 0u);
    EXPECT_FALSE(ref->Managed());
    EXPECT_TRUE(ref->NeedsFill());
    // Staying in the list is what lets the reference build a texture again, unlike one whose
    // manager is gone.
    EXPECT_TRUE(ref->InList());
    ref->Create(4, 4, D3D9::D3DFMT_A8R8G8B8, false);
    EXPECT_NE(ref->Lock(), nullptr) << "a reset ends the lock";
    ref->Unlock();
    ref->Release();
}

}  // namespace
