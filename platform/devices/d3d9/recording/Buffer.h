/*
 * Declares the vertex and index buffers a device hands out, both built on one class for their
 * bytes and locking. Drawing code reads those bytes directly through Bytes, together with the
 * generation that tells whether they may have changed since an earlier draw.
 */
#pragma once

#include "platform/devices/d3d9/D3D9.h"
#include "platform/devices/d3d9/recording/DeviceObject.h"

#include <vector>

namespace D3D9 {

class CDevice;

// Bytes of a vertex or index buffer in memory. A lock checks its range
// against the length; DISCARD and NOOVERWRITE need a dynamic buffer.
class CBufferBytes {
public:
    // The bytes start as zeros, and the vector is not resized later, so its data pointer stays put
    // for the buffer's life.
    CBufferBytes(UINT length, DWORD usage) : m_bytes(length, 0), m_usage(usage) {}

    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT Unlock();
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    // Goes up by one for each writable lock that is closed. BindStreams passes it to the renderer
    // beside the buffer's id, so equal pairs mean that no writable lock was closed in between.
    uint32_t Generation() const { return m_generation; }
    // The flags of the last lock that was granted.
    DWORD LastLockFlags() const { return m_lastLockFlags; }

private:
    std::vector<uint8_t> m_bytes;
    DWORD m_usage;
    bool m_locked = false;
    // Set by Lock and read by Unlock to decide whether the generation moves.
    bool m_lockWrites = false;
    uint32_t m_generation = 0;
    DWORD m_lastLockFlags = 0;
};

class CVertexBuffer final : public CDeviceObject<IDirect3DVertexBuffer9> {
public:
    CVertexBuffer(CDevice& device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

    HRESULT GetDevice(IDirect3DDevice9** device) override { return CDeviceObject::GetDevice(device); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        return m_bytes.Lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return m_bytes.Unlock(); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    const CBufferBytes& Bytes() const { return m_bytes; }

private:
    // Private, so outside code can neither put the buffer on the stack nor delete it through this
    // type.
    ~CVertexBuffer() override = default;

    D3DVERTEXBUFFER_DESC m_desc;
    CBufferBytes m_bytes;
};

class CIndexBuffer final : public CDeviceObject<IDirect3DIndexBuffer9> {
public:
    CIndexBuffer(CDevice& device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    HRESULT GetDevice(IDirect3DDevice9** device) override { return CDeviceObject::GetDevice(device); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        return m_bytes.Lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return m_bytes.Unlock(); }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

    const CBufferBytes& Bytes() const { return m_bytes; }
    // Tells DrawIndexedPrimitive whether to step through the bytes by 4 or by 2; CreateIndexBuffer
    // lets no third format in.
    bool Index32() const { return m_desc.Format == D3DFMT_INDEX32; }

private:
    ~CIndexBuffer() override = default;

    D3DINDEXBUFFER_DESC m_desc;
    CBufferBytes m_bytes;
};

}  // namespace D3D9
