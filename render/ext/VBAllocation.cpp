/*
 * Keeps one caller's record of a range in a pooled vertex buffer. Lock asks the pool, whose bucket
 * fills in the record; Unlock marks the contents as written, and Free returns the range to the
 * bucket and resets the record.
 */
#include "render/ext/VBAllocation.h"

#include "platform/devices/d3d9/D3D9.h"
#include "render/ext/VBBucket.h"
#include "render/ext/VBPool.h"

namespace QNRw {

void CVBAllocation::Init(IVBPool* pool) {
    Free();
    m_pool = pool;
    m_lastUseFrame = 0;
}

void CVBAllocation::Unlock() {
    // Without an open lock the refill mark stays as it was, so unwritten contents do not become
    // valid.
    if (!m_locked)
        return;
    m_locked = 0;
    m_refill = 0;
    if (m_bucket && m_bucket->m_buffer)
        m_bucket->m_buffer->Unlock();
}

void CVBAllocation::Free() {
    if (CVBBucket* bucket = m_bucket) {
        // An open lock ends here, or the buffer would stay locked for every other allocation.
        if (m_locked && bucket->m_buffer)
            bucket->m_buffer->Unlock();
        bucket->FreeRange(m_offset, m_size);
        bucket->Unlink(*this);
    }
    m_bucket = nullptr;
    m_offset = 0;
    m_size = 0;
    m_refill = 1;
    m_locked = 0;
}

void* CVBAllocation::Lock(uint32_t size) {
    void* pointer = nullptr;
    if (!m_pool || !m_pool->Alloc(*this, size, &pointer))
        return nullptr;
    return pointer;
}

D3D9::IDirect3DVertexBuffer9* CVBAllocation::Buffer() const {
    return m_bucket ? m_bucket->Buffer() : nullptr;
}

}  // namespace QNRw
