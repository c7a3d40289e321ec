/*
 * Backs vertex and index buffers with plain memory that callers reach through Lock and Unlock. The
 * two buffer classes keep a description for GetDesc and leave the locking rules to CBufferBytes.
 * One lock may be open at a time, and closing a writable one advances the generation.
 */
#include "platform/devices/d3d9/recording/Buffer.h"

#include "platform/devices/d3d9/recording/Device.h"

namespace D3D9 {

HRESULT CBufferBytes::Lock(UINT offset, UINT size, void** data, DWORD flags) {
    if (!data || m_locked) {
        return D3DERR_INVALIDCALL;
    }
    const bool dynamic = (m_usage & D3DUSAGE_DYNAMIC) != 0;
    if ((flags & (D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE)) && !dynamic) {
        return D3DERR_INVALIDCALL;
    }
    // A read-only lock cannot also promise how it will write.
    if ((flags & D3DLOCK_READONLY) && (flags & (D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE))) {
        return D3DERR_INVALIDCALL;
    }
    const uint64_t length = m_bytes.size();
    // Size 0 means the rest of the buffer, so it needs at least one byte left. With 100 bytes,
    // offset 60 and size 40 pass, size 41 fails, and offset 100 with size 0 fails. The 64-bit sum
    // cannot wrap.
    if (offset > length || (size != 0 && uint64_t(offset) + size > length) || (size == 0 && offset == length)) {
        return D3DERR_INVALIDCALL;
    }
    *data = m_bytes.data() + offset;
    m_locked = true;
    m_lockWrites = (flags & D3DLOCK_READONLY) == 0;
    m_lastLockFlags = flags;
    return D3D_OK;
}

HRESULT CBufferBytes::Unlock() {
    if (!m_locked) {
        return D3DERR_INVALIDCALL;
    }
    m_locked = false;
    // Closing a read-only lock leaves the generation alone, since the bytes are taken as
    // unchanged.
    if (m_lockWrites) {
        ++m_generation;
    }
    return D3D_OK;
}


CVertexBuffer::CVertexBuffer(CDevice& device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : CDeviceObject(device, pool), m_bytes(length, usage) {
    m_desc.Usage = usage;
    m_desc.Pool = pool;
    m_desc.Size = length;
    m_desc.FVF = fvf;
}

HRESULT CVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = m_desc;
    return D3D_OK;
}

CIndexBuffer::CIndexBuffer(CDevice& device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : CDeviceObject(device, pool), m_bytes(length, usage) {
    m_desc.Format = format;
    m_desc.Usage = usage;
    m_desc.Pool = pool;
    m_desc.Size = length;
}

HRESULT CIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = m_desc;
    return D3D_OK;
}

}  // namespace D3D9
