/*
 * Divides one vertex buffer into byte ranges for allocations. Alloc takes a range from the sorted
 * free list, links the allocation into the bucket's list and locks its bytes; an allocation's Free
 * comes back through FreeRange and Unlink. The list of placed allocations lets the bucket evict
 * them when space runs short or the buffer goes away. CreateBuffer must succeed before Alloc can
 * place anything.
 */
#include "render/ext/VBBucket.h"

#include "platform/devices/d3d9/D3D9.h"
#include "render/ext/FrameCounter.h"
#include "render/ext/VBAllocation.h"
#include "render/ext/VBPool.h"

#include <limits>

namespace QNRw {

CVBBucket::~CVBBucket() {
    ReleaseBuffer();
}

bool CVBBucket::Alloc(CVBAllocation& allocation, uint32_t size, void** pointer) {
    if (pointer)
        *pointer = nullptr;
    if (!pointer || !m_buffer || size == 0)
        return false;
    // An allocation already here with the same size keeps its range and refill mark, so vertices
    // written earlier can be drawn again.
    if (allocation.m_bucket && (allocation.m_bucket != this || allocation.m_size != size))
        allocation.Free();
    if (!allocation.m_bucket) {
        uint32_t offset = 0;
        if (!TakeRange(size, offset))
            return false;
        allocation.m_bucket = this;
        allocation.m_offset = offset;
        allocation.m_size = size;
        allocation.m_refill = 1;
        allocation.m_locked = 0;
        Link(allocation);
    }
    allocation.m_lastUseFrame = ED::FrameCounter;
    m_lastAllocFrame = ED::FrameCounter;
    // A lock still open from the last Alloc ends first, or the buffer would stay locked.
    if (allocation.m_locked) {
        m_buffer->Unlock();
        allocation.m_locked = 0;
    }
    // A failed lock leaves the allocation placed here; trying another bucket frees it first,
    // through the check above.
    const bool locked = D3D9::SUCCEEDED(m_buffer->Lock(allocation.m_offset, size, pointer, 0)) && *pointer;
    if (!locked)
        *pointer = nullptr;
    allocation.m_locked = locked ? 1 : 0;
    return locked;
}

void CVBBucket::FreeRange(uint32_t offset, uint32_t size) {
    if (size == 0)
        return;
    // Summed in 64 bits so that the end cannot wrap below the offset.
    const uint64_t end = uint64_t(offset) + size;
    auto next = m_free.begin();
    while (next != m_free.end() && next->offset < offset)
        ++next;
    // The range being freed lies between these two neighbours, so only they can overlap or touch
    // it.
    CVBFreeRange* previous = next == m_free.begin() ? nullptr : &*(next - 1);
    // Bytes that are free already are never given twice.
    if (next != m_free.end() && next->offset < end)
        return;
    if (previous && uint64_t(previous->offset) + previous->length > offset)
        return;
    const bool touchesPrevious = previous && previous->offset + previous->length == offset;
    // With {0, 100} and {300, 50} free, giving back 200 bytes at 100 first grows the later range
    // to {100, 250}, then joins it to the earlier one as {0, 350}.
    if (next != m_free.end() && next->offset == end) {
        next->offset = offset;
        next->length += size;
        if (touchesPrevious) {
            previous->length += next->length;
            m_free.erase(next);
        }
        return;
    }
    if (touchesPrevious) {
        previous->length += size;
        return;
    }
    m_free.insert(next, CVBFreeRange{offset, size});
}

bool CVBBucket::TakeRange(uint32_t size, uint32_t& offset) {
    if (size > m_totalBytes)
        return false;
    // With {0, 100} and {200, 400} free, a request for 150 skips the first, answers offset 200 and
    // leaves {350, 250}.
    for (auto range = m_free.begin(); range != m_free.end(); ++range) {
        if (range->length < size)
            continue;
        offset = range->offset;
        if (range->length == size) {
            m_free.erase(range);
        } else {
            range->offset += size;
            range->length -= size;
        }
        return true;
    }
    return false;
}

void CVBBucket::CreateBuffer() {
    ReleaseBuffer();
    D3D9::IDirect3DDevice9* device = m_pool.Device();
    // Multiplied in 64 bits so an oversized buffer is refused instead of truncated: 200,000,000
    // vertices of 32 bytes exceed the 32-bit limit.
    const uint64_t bytes = uint64_t(m_capacity) * m_pool.Stride();
    if (!device || bytes == 0 || bytes > std::numeric_limits<uint32_t>::max())
        return;
    D3D9::IDirect3DVertexBuffer9* buffer = nullptr;
    if (D3D9::FAILED(device->CreateVertexBuffer(uint32_t(bytes), D3D9::D3DUSAGE_WRITEONLY, m_pool.FVF(),
                                                D3D9::D3DPOOL_DEFAULT, &buffer, nullptr)) ||
        !buffer)
        return;
    m_buffer = buffer;
    m_totalBytes = uint32_t(bytes);
    m_free.push_back(CVBFreeRange{0, m_totalBytes});
}

void CVBBucket::ReleaseBuffer() {
    // Allocations go first, while the buffer still exists, because Free may have to unlock it.
    // Their ranges return to the free list, which is cleared only afterwards.
    FreeAllAllocations();
    ClearFreeList();
    if (m_buffer) {
        m_buffer->Release();
        m_buffer = nullptr;
    }
}

void CVBBucket::FreeAllAllocations() {
    // Free unlinks the head, so the list shrinks with each step.
    while (m_allocations)
        m_allocations->Free();
}

void CVBBucket::FreeStaleAllocations(uint32_t frame) {
    CVBAllocation* allocation = m_allocations;
    while (allocation) {
        // Read before Free, which clears the links.
        CVBAllocation* next = allocation->m_next;
        // At frame 10 an allocation last used in frame 7 is given up, one from frame 8 stays. The
        // 64-bit sum cannot wrap.
        if (uint64_t(allocation->m_lastUseFrame) + 2 < frame)
            allocation->Free();
        allocation = next;
    }
}

bool CVBBucket::IsEmpty() const {
    // Relies on FreeRange merging neighbours. Without a buffer the free list is empty, so the
    // answer is false.
    return m_free.size() == 1 && m_free.front().offset == 0 && m_free.front().length == m_totalBytes;
}

void CVBBucket::Link(CVBAllocation& allocation) {
    allocation.m_previous = nullptr;
    allocation.m_next = m_allocations;
    if (m_allocations)
        m_allocations->m_previous = &allocation;
    m_allocations = &allocation;
}

void CVBBucket::Unlink(CVBAllocation& allocation) {
    if (allocation.m_previous)
        allocation.m_previous->m_next = allocation.m_next;
    else if (m_allocations == &allocation)
        m_allocations = allocation.m_next;
    if (allocation.m_next)
        allocation.m_next->m_previous = allocation.m_previous;
    allocation.m_previous = nullptr;
    allocation.m_next = nullptr;
}

void CVBBucket::ClearFreeList() {
    m_free.clear();
    m_totalBytes = 0;
}

}  // namespace QNRw
