/*
 * Checks how a vertex-buffer pool hands out byte ranges, on devices that record buffer contents
 * instead of drawing. A test binds an allocation to a pool with Init, asks the pool for a size,
 * writes through the pointer while the buffer is locked, and unlocks. The pool searches its
 * buckets, each one buffer with a list of free ranges, and when none serves it takes ranges back
 * from older allocations. The global frame counter, which the tests set by hand, decides what
 * counts as recent. An allocation that lost its range reports that it needs a refill, and the last
 * test drives this through a device loss.
 */
#include "ModelLoadingTestEngine.h"
#include "RecordingEngine.h"

#include "platform/devices/d3d9/recording/Buffer.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/ext/FrameCounter.h"
#include "render/ext/VBAllocation.h"
#include "render/ext/VBBucket.h"
#include "render/ext/VBPool.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using QNRw::CVBAllocation;
using QNRw::CVBBucket;
using QNRw::CVBFreeRange;
using QNRw::CVBPool;
using RenderExtTest::RecordingEngine;

// The first test expects the pool to work out 44 bytes a vertex from this format.
constexpr uint32_t Fvf0x252 = 0x252;

// Keeps the display's frame counter at its start value for each test.
class FrameScope {
public:
    // The tests write absolute frame numbers such as 1025 or 1030, which only make sense counted
    // from this fixed 1024. The old value is put back because the counter is global and outlives
    // the test.
    FrameScope() : m_saved(ED::FrameCounter) { ED::FrameCounter = 1024; }
    ~FrameScope() { ED::FrameCounter = m_saved; }

private:
    uint32_t m_saved;
};

// Pools on a recording device without the engine object. Byte pools (stride
// 1) make ranges easy to read.
class VBPool : public RecordingEngine {
protected:
    // Runs after the test body's own allocations are gone and before the base fixture is
    // destroyed, so a pool is released with no local allocation still pointing into it.
    ~VBPool() override {
        for (CVBPool* pool : pools)
            pool->Release();
    }

    // The count is in vertices, so a buffer holds vertexCount * stride bytes; with the default
    // stride of 1 the two are equal. The cast reaches Buckets, Stride and FVF of the concrete
    // class. The pool is remembered for release by the destructor, so a test must not release it
    // itself.
    CVBPool* MakePool(uint32_t vertexCount, uint32_t bufferCount, uint32_t stride = 1, uint32_t fvf = 0) {
        auto* pool = static_cast<CVBPool*>(QNRw::CreateVBPool(
            QNRw::SVBPoolSettings{RwD3D9GetDevice(), vertexCount, bufferCount, stride, fvf}));
        pools.push_back(pool);
        return pool;
    }

    // Places and unlocks; the offset, or -1 when the pool refused.
    static int64_t Place(CVBPool* pool, CVBAllocation& allocation, uint32_t size) {
        // A successful Alloc returns with the buffer locked, so the Unlock below is needed before
        // another allocation can lock the same buffer. The result is 64 bits wide so that -1
        // cannot be mistaken for a 32-bit offset.
        void* pointer = nullptr;
        if (!pool->Alloc(allocation, size, &pointer))
            return -1;
        allocation.Unlock();
        return allocation.Offset();
    }

    // The cast holds only for buffers made by the recording device, which keeps their contents in
    // ordinary memory.
    static const std::vector<uint8_t>& BytesOf(const CVBBucket& bucket) {
        return static_cast<D3D9::CVertexBuffer*>(bucket.Buffer())->Bytes().Bytes();
    }

    // Restored after the destructor's body has run, so pools are still released under the test's
    // own frame number.
    FrameScope frames;
    std::vector<CVBPool*> pools;
};

// Zero asks the pool to derive the stride: 16384 vertices of 44 bytes give buffers of 720896
// bytes, each starting as a single free range of that length.
TEST_F(VBPool, TheStrideComesFromTheFormatWhenZeroAndEveryBufferStartsFree) {
    CVBPool* pool = MakePool(16384, 12, 0, Fvf0x252);
    EXPECT_EQ(pool->Stride(), 44u);
    EXPECT_EQ(pool->FVF(), Fvf0x252);
    ASSERT_EQ(pool->Buckets().size(), 12u);
    for (const auto& bucket : pool->Buckets()) {
        ASSERT_NE(bucket->Buffer(), nullptr);
        D3D9::D3DVERTEXBUFFER_DESC desc{};
        bucket->Buffer()->GetDesc(&desc);
        EXPECT_EQ(desc.Size, 16384u * 44u);
        EXPECT_EQ(desc.FVF, Fvf0x252);
        EXPECT_EQ(desc.Pool, D3D9::D3DPOOL_DEFAULT);
        EXPECT_EQ(desc.Usage, D3D9::DWORD(D3D9::D3DUSAGE_WRITEONLY));
        EXPECT_TRUE(bucket->IsEmpty());
        EXPECT_EQ(bucket->FreeRanges(), (std::vector<CVBFreeRange>{{0, 16384u * 44u}}));
    }
    // A stride other than zero is taken as given, even when a format comes with it.
    EXPECT_EQ(MakePool(4096, 2, 32, 0x152)->Stride(), 32u);
}

// One case for the free list: ranges given back in turn to a full 300-byte buffer, and the list
// that must result.
struct SFreeRows {
    const char* name;
    std::vector<CVBFreeRange> freed;  // {offset, size} in the order given back
    std::vector<CVBFreeRange> expected;
};

class VBBucketFreeRange : public VBPool, public testing::WithParamInterface<SFreeRows> {};

TEST_P(VBBucketFreeRange, KeepsTheFreeListSortedMergedAndNeverOverlapping) {
    CVBPool* pool = MakePool(300, 1);
    CVBBucket& bucket = *pool->Buckets().front();
    CVBAllocation all;
    all.Init(pool);
    // Taking the whole buffer empties the free list, so what the list holds afterwards comes from
    // the row alone.
    ASSERT_EQ(Place(pool, all, 300), 0);  // nothing free now
    ASSERT_TRUE(bucket.FreeRanges().empty());
    // Calls the bucket directly, past the allocation, because only so can a row give back
    // overlapping or repeated ranges.
    for (const CVBFreeRange& range : GetParam().freed)
        bucket.FreeRange(range.offset, range.length);
    EXPECT_EQ(bucket.FreeRanges(), GetParam().expected);
}

// Ranges are half open. Freeing [100, 200) between [0, 100) and [200, 300) touches both and leaves
// one range of 300. Any overlap makes the call a no-op as a whole: {50, 150} covers [50, 200),
// which touches the range at 200 but overlaps [0, 100), so not even the unclaimed part [100, 200)
// is added.
INSTANTIATE_TEST_SUITE_P(
    Rows, VBBucketFreeRange,
    testing::Values(
        SFreeRows{"TheMiddleJoinsBothNeighbours", {{0, 100}, {200, 100}, {100, 100}}, {{0, 300}}},
        SFreeRows{"BytesAfterARangeGrowIt", {{0, 100}, {100, 50}}, {{0, 150}}},
        SFreeRows{"BytesBeforeARangeAreAbsorbed", {{200, 100}, {150, 50}}, {{150, 150}}},
        SFreeRows{"ALoneRangeIsInsertedInOrder", {{0, 50}, {250, 50}, {100, 50}}, {{0, 50}, {100, 50}, {250, 50}}},
        SFreeRows{"ARangeBeforeAllBecomesTheFirst", {{200, 100}, {0, 50}}, {{0, 50}, {200, 100}}},
        SFreeRows{"OverlappingTheNextRangeChangesNothing", {{100, 100}, {50, 100}}, {{100, 100}}},
        SFreeRows{"OverlappingThePreviousRangeChangesNothing", {{0, 100}, {50, 100}}, {{0, 100}}},
        SFreeRows{"TheSameStartChangesNothing", {{100, 50}, {100, 10}}, {{100, 50}}},
        SFreeRows{"InsideAFreeRangeChangesNothing", {{0, 300}, {100, 50}}, {{0, 300}}},
        SFreeRows{"OverlappingBeforeWhileTouchingAfterChangesNothing", {{0, 100}, {200, 100}, {50, 150}},
                  {{0, 100}, {200, 100}}},
        SFreeRows{"NoBytesChangeNothing", {{100, 0}}, {}}),
    [](const testing::TestParamInfo<SFreeRows>& info) { return std::string(info.param.name); });

TEST_F(VBPool, AnAllocationIsWrittenThroughItsLockAndValidAfterUnlock) {
    // 100 vertices of 4 bytes make a 400-byte buffer; Alloc sizes and offsets are in bytes, not
    // vertices.
    CVBPool* pool = MakePool(100, 1, 4);
    CVBAllocation first;
    CVBAllocation second;
    first.Init(pool);
    second.Init(pool);
    EXPECT_TRUE(second.NeedsRefill());
    ASSERT_EQ(Place(pool, first, 40), 0);

    void* pointer = nullptr;
    ASSERT_TRUE(pool->Alloc(second, 8, &pointer));
    EXPECT_TRUE(second.IsLocked());
    // The range is placed but its contents count as missing until Unlock, which is what marks them
    // valid.
    EXPECT_TRUE(second.NeedsRefill());
    EXPECT_EQ(second.Offset(), 40u);
    EXPECT_EQ(second.Bucket(), pool->Buckets().front().get());
    EXPECT_EQ(second.Buffer(), pool->Buckets().front()->Buffer());
    std::memcpy(pointer, "vertices", 8);
    second.Unlock();
    EXPECT_FALSE(second.IsLocked());
    EXPECT_FALSE(second.NeedsRefill());
    const std::vector<uint8_t>& bytes = BytesOf(*pool->Buckets().front());
    EXPECT_EQ(std::string(bytes.begin() + 40, bytes.begin() + 48), "vertices");
    EXPECT_EQ(pool->Buckets().front()->LastAllocFrame(), 1024u);
    EXPECT_EQ(second.LastUseFrame(), 1024u);
}

TEST_F(VBPool, TheSameSizeInConsecutiveFramesKeepsItsOffsetAndContents) {
    CVBPool* pool = MakePool(1000, 1);
    CVBAllocation before;
    CVBAllocation kept;
    before.Init(pool);
    kept.Init(pool);
    ASSERT_EQ(Place(pool, before, 100), 0);
    ASSERT_EQ(Place(pool, kept, 64), 100);
    // The frame moves on by one each time, so the allocation stays in recent use. Asking for the
    // size it already has locks the same range again instead of searching for a new one.
    for (uint32_t frame = 1025; frame < 1030; ++frame) {
        ED::FrameCounter = frame;
        void* pointer = nullptr;
        ASSERT_TRUE(pool->Alloc(kept, 64, &pointer)) << frame;
        EXPECT_EQ(kept.Offset(), 100u);
        // The pointer leads into the buffer at the old offset, so the 64 bytes written earlier are
        // still there.
        EXPECT_EQ(pointer, BytesOf(*pool->Buckets().front()).data() + 100);
        EXPECT_FALSE(kept.NeedsRefill()) << "still valid: nothing to write";
        EXPECT_EQ(kept.LastUseFrame(), frame);
        kept.Unlock();
    }
    // Another size is placed again and must be written.
    void* pointer = nullptr;
    ASSERT_TRUE(pool->Alloc(kept, 32, &pointer));
    EXPECT_TRUE(kept.NeedsRefill());
    kept.Unlock();
    // The old [100, 164) goes back first and joins the free rest to [100, 1000). The 32 bytes are
    // then cut from its start, leaving 132 up to 1000, which is 868 bytes.
    EXPECT_EQ(pool->Buckets().front()->FreeRanges(), (std::vector<CVBFreeRange>{{132, 868}}));
}

// One request size, which of the two existing allocations must lose its range for it, and where
// the request lands.
struct SGiveUpRow {
    const char* name;
    uint32_t size;
    bool staleGivenUp;
    bool recentGivenUp;
    int64_t offset;  // -1: refused
};

class VBPoolGiveUp : public VBPool, public testing::WithParamInterface<SGiveUpRow> {};

// One 300-byte buffer: a recent allocation at [0, 100), a stale one at
// [100, 200), [200, 300) free; then a request of the row's size.
TEST_P(VBPoolGiveUp, FreesStaleAllocationsFirstAndAllOnlyWhenThatIsNotEnough) {
    const SGiveUpRow& row = GetParam();
    CVBPool* pool = MakePool(300, 1);
    CVBAllocation recent;
    CVBAllocation stale;
    CVBAllocation request;
    recent.Init(pool);
    stale.Init(pool);
    request.Init(pool);
    ASSERT_EQ(Place(pool, recent, 100), 0);
    ASSERT_EQ(Place(pool, stale, 100), 100);
    ED::FrameCounter = 1027;  // the stale one was last used before 1027 - 2
    // The same size again keeps offset 0 but renews the last use to 1027, which alone sets this
    // allocation apart from the stale one, still at 1024.
    ASSERT_EQ(Place(pool, recent, 100), 0);

    // Starts non-null so that a refusal has to clear it, which the check on the pointer below
    // relies on.
    void* pointer = reinterpret_cast<void*>(this);
    const bool placed = pool->Alloc(request, row.size, &pointer);
    EXPECT_EQ(placed, row.offset >= 0);
    EXPECT_EQ(pointer != nullptr, placed);
    EXPECT_EQ(stale.NeedsRefill(), row.staleGivenUp);
    EXPECT_EQ(stale.Bucket() == nullptr, row.staleGivenUp);
    EXPECT_EQ(recent.NeedsRefill(), row.recentGivenUp);
    EXPECT_EQ(recent.Bucket() == nullptr, row.recentGivenUp);
    const int givenUp = int(row.staleGivenUp) + int(row.recentGivenUp);
    EXPECT_EQ(int(recent.NeedsRefill()) + int(stale.NeedsRefill()), givenUp);
    if (placed) {
        EXPECT_EQ(int64_t(request.Offset()), row.offset);
        request.Unlock();
    } else {
        EXPECT_EQ(request.Bucket(), nullptr);
        // A refused request does not undo the giving up: both older allocations have lost their
        // ranges and the buffer is wholly free.
        EXPECT_TRUE(pool->Buckets().front()->IsEmpty());
    }
}

// Size 100 fits the free [200, 300). Size 200 needs the stale [100, 200) joined to it and so lands
// at 100. Size 300 needs the recent range too. Size 301 can never fit, yet the pool finds out only
// after everything has been given up.
INSTANTIATE_TEST_SUITE_P(Rows, VBPoolGiveUp,
                         testing::Values(SGiveUpRow{"RoomLeftGivesUpNothing", 100, false, false, 200},
                                         SGiveUpRow{"TheStaleRangeMakesRoom", 200, true, false, 100},
                                         SGiveUpRow{"AWholeBufferGivesUpAll", 300, true, true, 0},
                                         SGiveUpRow{"BeyondAWholeBufferFailsAfterGivingUpAll", 301, true, true, -1}),
                         [](const testing::TestParamInfo<SGiveUpRow>& info) { return std::string(info.param.name); });

TEST_F(VBPool, BucketsInUseThisFrameOrWhollyFreeComeFirstThenThoseNotDrawnLately) {
    CVBPool* pool = MakePool(300, 3);
    const auto& buckets = pool->Buckets();
    std::array<CVBAllocation, 6> allocations;
    for (CVBAllocation& allocation : allocations)
        allocation.Init(pool);
    // Gives the index of the bucket holding the allocation, or -1 when it is not placed.
    const auto bucketOf = [&](const CVBAllocation& allocation) {
        for (size_t i = 0; i < buckets.size(); ++i)
            if (allocation.Bucket() == buckets[i].get())
                return int(i);
        return -1;
    };

    ASSERT_GE(Place(pool, allocations[0], 300), 0);
    EXPECT_EQ(bucketOf(allocations[0]), 0) << "the first wholly free bucket";
    ED::FrameCounter = 1025;
    ASSERT_GE(Place(pool, allocations[1], 100), 0);
    EXPECT_EQ(bucketOf(allocations[1]), 1);
    ED::FrameCounter = 1026;
    ASSERT_GE(Place(pool, allocations[2], 100), 0);
    // Bucket 1 still has 200 bytes free but was last placed in during frame 1025, so the wholly
    // free bucket 2 goes before it.
    EXPECT_EQ(bucketOf(allocations[2]), 2);

    // No bucket is wholly free now and none was placed in during 1030, so the draw frames decide.
    // 1028 is still within two frames of 1030; 1027 is not.
    ED::FrameCounter = 1030;
    buckets[0]->SetLastDrawFrame(1029);
    buckets[1]->SetLastDrawFrame(1028);
    buckets[2]->SetLastDrawFrame(1027);
    ASSERT_GE(Place(pool, allocations[3], 100), 0);
    EXPECT_EQ(bucketOf(allocations[3]), 2) << "the only bucket not drawn from in the last two frames";
    ASSERT_GE(Place(pool, allocations[4], 100), 0);
    EXPECT_EQ(bucketOf(allocations[4]), 2) << "the bucket already placed in this frame";

    // Bucket 0 is full from the start and bucket 2 now holds three ranges of 100. Every bucket was
    // drawn from one frame ago, so the pool settles for any with room.
    ED::FrameCounter = 1031;
    for (const auto& bucket : buckets)
        bucket->SetLastDrawFrame(1030);
    ASSERT_GE(Place(pool, allocations[5], 100), 0);
    EXPECT_EQ(bucketOf(allocations[5]), 1) << "the first with room";
    // Unused since frame 1024, this allocation is old enough to be given up, but it keeps its
    // range because room was found elsewhere first.
    EXPECT_FALSE(allocations[0].NeedsRefill());
}

TEST_F(VBPool, RequestsThatCannotBeMetGiveFalseAndANullPointer) {
    CVBPool* pool = MakePool(100, 1);
    CVBBucket& bucket = *pool->Buckets().front();
    CVBAllocation allocation;
    allocation.Init(pool);
    void* pointer = reinterpret_cast<void*>(this);
    EXPECT_FALSE(pool->Alloc(allocation, 0, &pointer));
    EXPECT_EQ(pointer, nullptr);
    // Without a place for the pointer the bucket refuses before placing anything, so the
    // allocation stays without a bucket.
    EXPECT_FALSE(bucket.Alloc(allocation, 10, nullptr));
    EXPECT_EQ(allocation.Bucket(), nullptr);

    // Without a device no bucket has a buffer.
    auto* deviceless = static_cast<CVBPool*>(QNRw::CreateVBPool(nullptr, 100, 2, 4, 0));
    // Made without MakePool, so it has to be added by hand for the destructor to release it.
    pools.push_back(deviceless);
    CVBAllocation orphan;
    orphan.Init(deviceless);
    EXPECT_EQ(deviceless->Buckets()[0]->Buffer(), nullptr);
    pointer = reinterpret_cast<void*>(this);
    EXPECT_FALSE(deviceless->Alloc(orphan, 4, &pointer));
    EXPECT_EQ(pointer, nullptr);
    EXPECT_TRUE(orphan.NeedsRefill());
}

TEST_F(VBPool, AFailedLockLeavesTheAllocationPlacedButNotLocked) {
    CVBPool* pool = MakePool(100, 1);
    CVBBucket& bucket = *pool->Buckets().front();
    CVBAllocation open;
    CVBAllocation blocked;
    open.Init(pool);
    blocked.Init(pool);
    void* pointer = nullptr;
    ASSERT_TRUE(pool->Alloc(open, 10, &pointer));
    // The recording device takes one lock of a buffer at a time.
    EXPECT_FALSE(bucket.Alloc(blocked, 10, &pointer));
    EXPECT_EQ(pointer, nullptr);
    // The bucket takes the range before it tries the lock and keeps it when the lock fails: [10,
    // 20) belongs to this allocation although it has no pointer to write through.
    EXPECT_EQ(blocked.Bucket(), &bucket);
    EXPECT_EQ(blocked.Offset(), 10u);
    EXPECT_FALSE(blocked.IsLocked());
    EXPECT_TRUE(blocked.NeedsRefill());
    // Placed with the same size, the pool only locks it again.
    EXPECT_FALSE(pool->Alloc(blocked, 10, &pointer));
    // The failed second try cost the other allocation nothing: for a range already placed with the
    // same size, the pool gives nothing up to get the lock.
    EXPECT_TRUE(open.IsLocked());
    open.Unlock();
    ASSERT_TRUE(pool->Alloc(blocked, 10, &pointer));
    EXPECT_EQ(blocked.Offset(), 10u);
    blocked.Unlock();
}

TEST_F(VBPool, AnUnplacedAllocationWhoseLockFailsEndsUpGivingUpEverything) {
    CVBPool* pool = MakePool(100, 1);
    CVBAllocation open;
    CVBAllocation late;
    open.Init(pool);
    late.Init(pool);
    void* pointer = nullptr;
    ASSERT_TRUE(pool->Alloc(open, 10, &pointer));
    // Every pass fails to lock until all allocations are given up, the open one with them.
    ASSERT_TRUE(pool->Alloc(late, 10, &pointer));
    // Offset 0 shows that the range of the open allocation was freed too, although it was used in
    // this very frame. Giving it up also ended its lock, which let the last try succeed.
    EXPECT_EQ(late.Offset(), 0u);
    EXPECT_EQ(open.Bucket(), nullptr);
    EXPECT_TRUE(open.NeedsRefill());
    late.Unlock();
}

TEST_F(VBPool, FreeingEndsAnOpenLockAndGivesTheRangeBack) {
    CVBPool* pool = MakePool(100, 1);
    CVBBucket& bucket = *pool->Buckets().front();
    CVBAllocation allocation;
    allocation.Init(pool);
    void* pointer = nullptr;
    ASSERT_TRUE(pool->Alloc(allocation, 10, &pointer));
    // Called while the lock is open, so Free has to unlock the buffer as well as return the range.
    allocation.Free();
    EXPECT_EQ(allocation.Bucket(), nullptr);
    EXPECT_EQ(allocation.Offset(), 0u);
    EXPECT_EQ(allocation.Size(), 0u);
    EXPECT_TRUE(allocation.NeedsRefill());
    EXPECT_FALSE(allocation.IsLocked());
    EXPECT_TRUE(bucket.IsEmpty());
    // The buffer is not left locked.
    ASSERT_TRUE(pool->Alloc(allocation, 10, &pointer));
    // A second Alloc before the Unlock locks again.
    ASSERT_TRUE(pool->Alloc(allocation, 10, &pointer));
    // One Unlock is enough after two Allocs, since the buffer is locked once and not counted; the
    // placing at offset 10 below depends on it.
    allocation.Unlock();
    {
        CVBAllocation scoped;
        scoped.Init(pool);
        ASSERT_EQ(Place(pool, scoped, 20), 10);
        // Init of a placed allocation frees it first.
        scoped.Init(pool);
        EXPECT_EQ(scoped.Bucket(), nullptr);
        ASSERT_EQ(Place(pool, scoped, 20), 10);
    }
    // Leaving the scope freed [10, 30), which joined the free bytes from 30 on. The 10 bytes at
    // the start still belong to the outer allocation.
    EXPECT_EQ(bucket.FreeRanges(), (std::vector<CVBFreeRange>{{10, 90}}));
}

// The pool on the engine object's device: its slots on the engine's lists
// give every allocation up on a device loss and make the buffers again on the reset.
class VBPoolOnEngine : public ModelLoadingTest::Engine {
protected:
    FrameScope frames;
};

TEST_F(VBPoolOnEngine, AfterADeviceLossAndResetEveryAllocationAsksForARefill) {
    StartEngine();
    QNRw::IEngine* engine = QNRw::GetEngine();
    // Counted beforehand because the engine's lists may already hold other slots; only the pool's
    // own one more on each list is checked.
    const size_t released = engine->deviceReleased.GetSlotCount();
    const size_t restored = engine->deviceRestored.GetSlotCount();
    QNRw::IVBPool* pool = QNRw::CreateVBPool(RwD3D9GetDevice(), 16384, 2, 0, Fvf0x252);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(engine->deviceReleased.GetSlotCount(), released + 1);
    EXPECT_EQ(engine->deviceRestored.GetSlotCount(), restored + 1);
    const auto& buckets = static_cast<CVBPool*>(pool)->Buckets();
    {
        // Scoped so that the allocations are gone before the pool they point to is released.
        std::array<CVBAllocation, 3> allocations;
        for (CVBAllocation& allocation : allocations) {
            allocation.Init(pool);
            void* pointer = nullptr;
            // Half a buffer is 360448 bytes, so the first two allocations fill one bucket and the
            // third has to go to the other. The loss is thus checked across both buffers.
            ASSERT_TRUE(pool->Alloc(allocation, 16384 * 44 / 2, &pointer));
            allocation.Unlock();
            EXPECT_FALSE(allocation.NeedsRefill());
        }
        EXPECT_NE(allocations[2].Bucket(), allocations[0].Bucket());

        D3D9::RecordingDevice(RwD3D9GetDevice())->LoseDevice(0);
        // Beginning a scene is what notices the loss and resets the device; the engine's two
        // signals reach the pool during this call.
        ASSERT_TRUE(RwD3D9BeginScene());
        EXPECT_FALSE(D3D9::RecordingDevice(RwD3D9GetDevice())->IsLost());
        for (CVBAllocation& allocation : allocations) {
            EXPECT_TRUE(allocation.NeedsRefill());
            EXPECT_EQ(allocation.Bucket(), nullptr);
        }
        for (const auto& bucket : buckets) {
            EXPECT_NE(bucket->Buffer(), nullptr);
            EXPECT_TRUE(bucket->IsEmpty());
        }
        // The allocation still knows its pool from the earlier Init, so after the reset it can be
        // placed and locked again directly, even with another size.
        EXPECT_NE(allocations[0].Lock(100), nullptr);
        allocations[0].Unlock();
    }
    pool->Release();
    // Releasing the pool must take its slots off both lists, or a later device loss would call
    // into a destroyed pool.
    EXPECT_EQ(engine->deviceReleased.GetSlotCount(), released);
    EXPECT_EQ(engine->deviceRestored.GetSlotCount(), restored);
}

}  // namespace
