#pragma once

#include <cstdint>

namespace D3D9 {
class IDirect3DVertexBuffer9;
}

namespace QNRw {

class CVBBucket;
class IVBPool;

// A caller's place in a vertex-buffer pool: unplaced (refill mark set) after
// Init, Free, a device loss or when the pool gave it up; placed and locked
// after a successful Alloc; placed and valid after Unlock. Callers test the
// refill mark after each Alloc and write the vertices again when it is set.
// Offset and size are in bytes within the bucket's buffer. A placed
// allocation gives its range back when it is destroyed.
class CVBAllocation {
public:
    CVBAllocation() = default;
    ~CVBAllocation() { Free(); }
    CVBAllocation(const CVBAllocation&) = delete;
    CVBAllocation& operator=(const CVBAllocation&) = delete;

    // Frees a placed allocation, then takes `pool` and sets the refill mark.
    void Init(IVBPool* pool);
    // After writing: the contents become valid.
    void Unlock();
    // Gives the range back; the allocation becomes unplaced and needs a refill.
    void Free();

    // Places the allocation in its pool for `size` bytes: the write pointer, or
    // null without a pool or when the pool cannot place or lock it.
    void* Lock(uint32_t size);
    void Release() { Free(); }

    IVBPool* Pool() const { return m_pool; }
    CVBBucket* Bucket() const { return m_bucket; }
    // The placed bucket's vertex buffer; null when unplaced.
    D3D9::IDirect3DVertexBuffer9* Buffer() const;
    uint32_t Offset() const { return m_offset; }
    uint32_t Size() const { return m_size; }
    uint32_t LastUseFrame() const { return m_lastUseFrame; }
    bool NeedsRefill() const { return m_refill != 0; }
    bool IsLocked() const { return m_locked != 0; }

private:
    friend class CVBBucket;

    IVBPool* m_pool = nullptr;
    CVBBucket* m_bucket = nullptr;
    uint32_t m_offset = 0;
    uint32_t m_size = 0;
    uint32_t m_lastUseFrame = 0;
    uint8_t m_refill = 1;
    uint8_t m_locked = 0;
    // Links in the bucket's list of placed allocations.
    CVBAllocation* m_previous = nullptr;
    CVBAllocation* m_next = nullptr;
};

}  // namespace QNRw
