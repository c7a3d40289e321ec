/*
 * Checks how vertex and index memory is handed out: static ranges cut from buffers shared by
 * stride, a shared dynamic buffer that is locked piece by piece within a frame, and dynamic
 * buffers owned by one caller. Static ranges are addressed by byte offset, shared locks by a base
 * index counted in vertices. The last test switches hardware transform off before the driver
 * starts and expects other locking and another memory pool.
 */
#include "DriverFixture.h"

#include "render/core/d3d9/RwD3D9VertexBufferPools.h"

namespace {

using namespace D3D9;
using RenderTest::DriverFixture;

class VertexBufferPools : public DriverFixture {
protected:
    void SetUp() override { ASSERT_TRUE(OpenAndStart()); }

    // Asks the buffer itself, so the tests see the size really created and not the pool's
    // bookkeeping.
    static UINT SizeOf(IDirect3DVertexBuffer9* buffer) {
        D3DVERTEXBUFFER_DESC desc;
        EXPECT_EQ(buffer->GetDesc(&desc), D3D_OK);
        return desc.Size;
    }

    // Locks and unlocks space in a shared buffer; answers the base index.
    static uint32_t LockShared(uint32_t stride, uint32_t count, IDirect3DVertexBuffer9** buffer = nullptr) {
        IDirect3DVertexBuffer9* locked = nullptr;
        void* data = nullptr;
        // Starts at a value no test expects, so a lock that fails to write the base can't pass as
        // base 0.
        uint32_t base = 0xFFFFFFFF;
        EXPECT_TRUE(RwD3D9DynamicVertexBufferLock(stride, count, &locked, &data, &base));
        EXPECT_NE(data, nullptr);
        EXPECT_TRUE(RwD3D9DynamicVertexBufferUnlock(locked));
        if (buffer)
            *buffer = locked;
        return base;
    }
};

TEST_F(VertexBufferPools, PoolBufferSizeIsTheDefaultRoundedToTheStrideOrTheRequest) {
    struct Row {
        uint32_t stride, size, bytes;
    };
    // The default is 131072 bytes. For stride 36 it rounds up to 3641 * 36 = 131076 and for stride
    // 28 to 4682 * 28 = 131096, while 32 divides it evenly. A request of 200000 is above the
    // default and is taken as it is, though 36 does not divide it.
    for (Row row : {Row{36, 360, 131076}, Row{36, 200000, 200000}, Row{32, 64, 131072}, Row{28, 131072, 131096}}) {
        // Opening the pools again gives each row empty ones; otherwise a row could be served from
        // an earlier buffer of the same stride.
        RwD3D9VertexBufferPoolsOpen();
        IDirect3DVertexBuffer9* buffer = nullptr;
        uint32_t offset = 1;
        ASSERT_TRUE(RwD3D9CreateVertexBuffer(row.stride, row.size, &buffer, &offset));
        EXPECT_EQ(offset, 0u);
        EXPECT_EQ(SizeOf(buffer), row.bytes) << row.stride << " " << row.size;
    }
}

TEST_F(VertexBufferPools, SameStrideSharesABufferOtherStridesDoNot) {
    IDirect3DVertexBuffer9 *a = nullptr, *b = nullptr, *c = nullptr;
    uint32_t oa = 0, ob = 0, oc = 0;
    ASSERT_TRUE(RwD3D9CreateVertexBuffer(24, 240, &a, &oa));
    ASSERT_TRUE(RwD3D9CreateVertexBuffer(24, 480, &b, &ob));
    ASSERT_TRUE(RwD3D9CreateVertexBuffer(20, 200, &c, &oc));
    EXPECT_EQ(a, b);
    // The second range begins where the first one ends, at byte 240, or vertex 10.
    EXPECT_EQ(ob, 240u);
    EXPECT_NE(a, c);
    EXPECT_EQ(oc, 0u);
    EXPECT_EQ(RwD3D9VertexPoolBufferCount(24), 1u);
}

TEST_F(VertexBufferPools, RangesGivenBackInAnyOrderMergeIntoOneRegion) {
    // The orders cover the ways a range can meet its free neighbours. In {0, 2, 1} range 0 stands
    // alone, 2 joins the free tail, and 1 then closes the gap between both; in {1, 0, 2} range 0
    // joins from the front.
    const int orders[][3] = {{1, 0, 2}, {0, 1, 2}, {2, 0, 1}, {0, 2, 1}};
    for (const auto& order : orders) {
        RwD3D9VertexBufferPoolsOpen();
        IDirect3DVertexBuffer9* buffers[3] = {};
        uint32_t offsets[3] = {};
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(RwD3D9CreateVertexBuffer(4, 100, &buffers[i], &offsets[i]));
        // The tail of the buffer is still free.
        EXPECT_EQ(RwD3D9VertexPoolFreeRegionCount(4), 1u);
        for (int i : order)
            RwD3D9DestroyVertexBuffer(4, 100, buffers[i], offsets[i]);
        EXPECT_EQ(RwD3D9VertexPoolFreeRegionCount(4), 1u);
        // The whole buffer fits again at offset 0.
        IDirect3DVertexBuffer9* whole = nullptr;
        uint32_t offset = 1;
        // A request this large fits the old buffer only if the freed ranges really became one
        // region; otherwise it would come from another buffer.
        ASSERT_TRUE(RwD3D9CreateVertexBuffer(4, RwD3D9DefaultVertexPoolBytes, &whole, &offset));
        EXPECT_EQ(whole, buffers[0]);
        EXPECT_EQ(offset, 0u);
    }
}

TEST_F(VertexBufferPools, AnUnknownStrideGivesNothingBack) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    uint32_t offset = 0;
    ASSERT_TRUE(RwD3D9CreateVertexBuffer(16, 160, &buffer, &offset));
    // The stride selects the pool, so a range made with 16 can't be returned with 12. The one
    // region left for 16 is the tail behind the range.
    RwD3D9DestroyVertexBuffer(12, 160, buffer, offset);
    EXPECT_EQ(RwD3D9VertexPoolFreeRegionCount(12), 0u);
    EXPECT_EQ(RwD3D9VertexPoolFreeRegionCount(16), 1u);
}

TEST_F(VertexBufferPools, IndexBuffersAreManagedSixteenBit) {
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_TRUE(RwD3D9CreateIndexBuffer(300, &indices));
    D3DINDEXBUFFER_DESC desc;
    ASSERT_EQ(indices->GetDesc(&desc), D3D_OK);
    // The request counts indices, not bytes: 300 * 2 = 600.
    EXPECT_EQ(desc.Size, 600u);
    EXPECT_EQ(desc.Format, D3DFMT_INDEX16);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    indices->Release();
}

TEST_F(VertexBufferPools, SharedLocksAppendWithinAFrameAndDiscardAfterIt) {
    EXPECT_EQ(LockShared(24, 100), 0u);
    EXPECT_EQ(LockShared(24, 100), 100u);
    EXPECT_EQ(LockShared(24, 100), 200u);
    // Another stride starts at the next multiple of its own size.
    EXPECT_EQ(LockShared(32, 10), (7200u + 31u) / 32u);
    // A new frame discards the old contents, so bases count from 0 again.
    RwD3D9DynamicVertexBufferNextFrame();
    EXPECT_EQ(LockShared(24, 100), 0u);
    EXPECT_EQ(LockShared(24, 100), 100u);
}

TEST_F(VertexBufferPools, FullSlotsMoveOnAndALargeLockGrowsTheSlotExactly) {
    IDirect3DVertexBuffer9* first = nullptr;
    IDirect3DVertexBuffer9* second = nullptr;
    // Nearly a whole buffer, then one more that does not fit: the next slot.
    EXPECT_EQ(LockShared(4, 65000, &first), 0u);
    // 65000 vertices take 260000 bytes and these 4000 more do not fit behind them. The lock must
    // move to another buffer, not discard the first, whose data belongs to the same frame.
    EXPECT_EQ(LockShared(4, 1000, &second), 0u);
    EXPECT_NE(first, second);
    IDirect3DVertexBuffer9* grown = nullptr;
    EXPECT_EQ(LockShared(4, 70000, &grown), 0u);
    // 70000 * 4 = 280000: the buffer grows to the request itself, with no rounding.
    EXPECT_EQ(SizeOf(grown), 280000u);
}

TEST_F(VertexBufferPools, DynamicBuffersAreReusedBySizeAndSurviveAReset) {
    IDirect3DVertexBuffer9* owned = nullptr;
    ASSERT_TRUE(RwD3D9DynamicVertexBufferCreate(4096, &owned));
    ASSERT_NE(owned, nullptr);
    D3DVERTEXBUFFER_DESC desc;
    ASSERT_EQ(owned->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC));
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);

    // Direct3D wants default-pool buffers released before a device reset, so the driver has to
    // rebuild this one while it begins the scene. The test makes no create call of its own and
    // reads the same variable again.
    Recording().LoseDevice(0);
    ASSERT_TRUE(RwD3D9BeginScene());
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(SizeOf(owned), 4096u);
    EXPECT_EQ(LockShared(24, 10), 0u);

    // Destroying keeps the buffer for reuse: the next request of 4096 bytes gets the same pointer
    // back.
    RwD3D9DynamicVertexBufferDestroy(owned);
    IDirect3DVertexBuffer9* again = nullptr;
    ASSERT_TRUE(RwD3D9DynamicVertexBufferCreate(4096, &again));
    EXPECT_EQ(again, owned);
    RwD3D9DynamicVertexBufferDestroy(again);
}

class VertexBufferPoolsSoftware : public VertexBufferPools {
protected:
    void SetUp() override {
        // The capability has to go before the driver starts, since that is when the driver sees
        // what the device can do.
        profile.caps.DevCaps &= ~DWORD(D3DDEVCAPS_HWTRANSFORMANDLIGHT);
        ASSERT_TRUE(OpenAndStart());
    }
};

TEST_F(VertexBufferPoolsSoftware, OnlyTheFirstSlotLocksAlwaysAtZero) {
    IDirect3DVertexBuffer9* a = nullptr;
    IDirect3DVertexBuffer9* b = nullptr;
    EXPECT_EQ(LockShared(24, 100, &a), 0u);
    // Without hardware transform the second lock does not append. It gets the same space again, so
    // the first lock's vertices have to be used before it.
    EXPECT_EQ(LockShared(24, 100, &b), 0u);
    EXPECT_EQ(a, b);
    IDirect3DVertexBuffer9* owned = nullptr;
    ASSERT_TRUE(RwD3D9DynamicVertexBufferCreate(64, &owned));
    D3DVERTEXBUFFER_DESC desc;
    ASSERT_EQ(owned->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
    RwD3D9DynamicVertexBufferDestroy(owned);
}

}  // namespace
