/*
 * Spreads allocations over a fixed set of equally sized buckets. Alloc reuses an allocation's
 * present place when the size is unchanged; otherwise it searches the buckets, evicting stale
 * allocations and finally all of them when nothing fits. Evicted callers learn of it through their
 * refill mark. The engine's device signals drive the release and remaking of the buffers, and the
 * bucket objects themselves live as long as the pool.
 */
#include "render/ext/VBPool.h"

#include "platform/devices/d3dx9/D3DX9.h"
#include "render/ext/Engine.h"
#include "render/ext/FrameCounter.h"
#include "render/ext/VBAllocation.h"
#include "render/ext/VBBucket.h"

#include <new>

namespace QNRw {

namespace {

// Frames before `frame` - 2 count as not lately.
bool OlderThanTwoFrames(uint32_t stamp, uint32_t frame) {
    return uint64_t(stamp) + 2 < frame;
}

}  // namespace

CVBPool::CVBPool(const SVBPoolSettings& settings)
    : m_device(settings.device),
      m_vertexCount(settings.vertexCount),
      m_bufferCount(settings.bufferCount),
      m_stride(settings.stride ? settings.stride : D3DX9::D3DXGetFVFVertexSize(settings.fvf)),
      m_fvf(settings.fvf) {
    // The buckets start without buffers; OnDeviceReset makes them.
    m_buckets.reserve(m_bufferCount);
    for (uint32_t i = 0; i < m_bufferCount; ++i)
        m_buckets.push_back(std::make_unique<CVBBucket>(*this, m_vertexCount));
}

CVBPool::~CVBPool() {
    // Allocations end up unplaced but keep their pool pointer, so they need Init with another pool
    // before the next Lock.
    OnDeviceLost();
    m_buckets.clear();
    if (IEngine* engine = GetEngine()) {
        // Otherwise the engine's signals would still call into the deleted pool.
        engine->deviceReleased.DisconnectTarget(this);
        engine->deviceRestored.DisconnectTarget(this);
    }
}

bool CVBPool::Alloc(CVBAllocation& allocation, uint32_t size, void** pointer) {
    if (CVBBucket* bucket = allocation.Bucket()) {
        if (allocation.Size() == size)
            return bucket->Alloc(allocation, size, pointer);
        // Freed before the search, so the old range can serve the new size.
        allocation.Free();
    }
    return AllocAnywhere(allocation, size, pointer);
}

bool CVBPool::AllocAnywhere(CVBAllocation& allocation, uint32_t size, void** pointer) {
    if (TryBuckets(allocation, size, pointer))
        return true;
    // Eviction goes in two steps, so allocations used in the last two frames survive if dropping
    // the older ones makes enough room.
    for (const auto& bucket : m_buckets)
        bucket->FreeStaleAllocations(ED::FrameCounter);
    if (TryBuckets(allocation, size, pointer))
        return true;
    for (const auto& bucket : m_buckets)
        bucket->FreeAllAllocations();
    return TryBuckets(allocation, size, pointer);
}

// Buckets already in use this frame or wholly free first, then those not drawn
// from lately, then the rest: each tried once.
bool CVBPool::TryBuckets(CVBAllocation& allocation, uint32_t size, void** pointer) {
    const uint32_t frame = ED::FrameCounter;
    // Marks carry over between the passes: a bucket that failed in one is not asked again in the
    // next.
    std::vector<bool> tried(m_buckets.size(), false);
    const auto pass = [&](auto wanted) {
        for (size_t i = 0; i < m_buckets.size(); ++i) {
            CVBBucket& bucket = *m_buckets[i];
            if (tried[i] || !wanted(bucket))
                continue;
            tried[i] = true;
            if (bucket.Alloc(allocation, size, pointer))
                return true;
        }
        return false;
    };
    // At frame 10, a bucket that served an allocation in frame 10 is tried in the first pass, a
    // partly used one last drawn from in frame 7 in the second, and one drawn from in frame 9 in
    // the third.
    return pass([frame](const CVBBucket& b) { return b.LastAllocFrame() == frame || b.IsEmpty(); }) ||
           pass([frame](const CVBBucket& b) { return OlderThanTwoFrames(b.LastDrawFrame(), frame); }) ||
           pass([](const CVBBucket&) { return true; });
}

void CVBPool::OnDeviceLost() {
    for (const auto& bucket : m_buckets)
        bucket->ReleaseBuffer();
}

void CVBPool::OnDeviceReset() {
    for (const auto& bucket : m_buckets)
        bucket->CreateBuffer();
}

IVBPool* CreateVBPool(const SVBPoolSettings& settings) {
    CVBPool* pool = nullptr;
    try {
        pool = new CVBPool(settings);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (IEngine* engine = GetEngine()) {
        engine->deviceReleased.Connect(pool, &CVBPool::OnDeviceLost);
        engine->deviceRestored.Connect(pool, &CVBPool::OnDeviceReset);
    }
    // Makes the first buffers. If that fails the pool is still returned, and its Alloc answers
    // false until a later reset succeeds.
    pool->OnDeviceReset();
    return pool;
}

IVBPool* CreateVBPool(D3D9::IDirect3DDevice9* device, uint32_t vertexCount, uint32_t bufferCount, uint32_t stride,
                      uint32_t fvf) {
    return CreateVBPool(SVBPoolSettings{device, vertexCount, bufferCount, stride, fvf});
}

}  // namespace QNRw
