#pragma once

#include <cstdint>
#include <vector>

namespace D3D9 {
class IDirect3DVertexBuffer9;
}

namespace QNRw {

class CVBAllocation;
class CVBPool;

// A free byte range of a bucket's buffer.
struct CVBFreeRange {
    uint32_t offset = 0;
    uint32_t length = 0;

    bool operator==(const CVBFreeRange&) const = default;
};

class IVBBucket {
public:
    virtual ~IVBBucket() = default;
    virtual bool Alloc(CVBAllocation& allocation, uint32_t size, void** pointer) = 0;
    virtual void FreeRange(uint32_t offset, uint32_t size) = 0;
};

// One vertex buffer of a pool with its free ranges (ascending offsets, never
// touching or overlapping) and the allocations placed in it. Frames are the
// display's frame numbers.
class CVBBucket final : public IVBBucket {
public:
    CVBBucket(CVBPool& pool, uint32_t capacity) : m_capacity(capacity), m_pool(pool) {}
    ~CVBBucket() override;
    CVBBucket(const CVBBucket&) = delete;
    CVBBucket& operator=(const CVBBucket&) = delete;

    // Places `allocation` here for `size` bytes (when placed elsewhere or
    // with another size it is freed first) and locks its range. False without
    // a pointer, a buffer, a size, a free range that fits, or when the lock fails.
    bool Alloc(CVBAllocation& allocation, uint32_t size, void** pointer) override;
    // Gives bytes back, merging with the free ranges they touch; a range that
    // overlaps a free one changes nothing.
    void FreeRange(uint32_t offset, uint32_t size) override;

    // Gives up every allocation and releases the buffer; then makes a buffer of
    // capacity x stride bytes, all of it free. A failure leaves no buffer.
    void CreateBuffer();
    // Gives up every allocation, clears the free list and releases the buffer.
    void ReleaseBuffer();
    void FreeAllAllocations();
    // Gives up the allocations last used before `frame` - 2.
    void FreeStaleAllocations(uint32_t frame);

    // True when the free list is one range over the whole buffer.
    bool IsEmpty() const;
    D3D9::IDirect3DVertexBuffer9* Buffer() const { return m_buffer; }
    uint32_t Capacity() const { return m_capacity; }
    uint32_t TotalBytes() const { return m_totalBytes; }
    const std::vector<CVBFreeRange>& FreeRanges() const { return m_free; }
    uint32_t LastAllocFrame() const { return m_lastAllocFrame; }
    // The display writes its frame here when it draws from an allocation of this bucket.
    uint32_t LastDrawFrame() const { return m_lastDrawFrame; }
    void SetLastDrawFrame(uint32_t frame) { m_lastDrawFrame = frame; }

private:
    friend class CVBAllocation;

    // The first free range that holds `size` bytes gives them from its start.
    bool TakeRange(uint32_t size, uint32_t& offset);
    void Link(CVBAllocation& allocation);
    void Unlink(CVBAllocation& allocation);
    void ClearFreeList();

    D3D9::IDirect3DVertexBuffer9* m_buffer = nullptr;  // one reference; null while the device is lost
    uint32_t m_lastDrawFrame = 0;
    uint32_t m_capacity;
    CVBPool& m_pool;
    uint32_t m_totalBytes = 0;
    std::vector<CVBFreeRange> m_free;
    CVBAllocation* m_allocations = nullptr;  // head of the placed allocations
    uint32_t m_lastAllocFrame = 0;
};

}  // namespace QNRw
