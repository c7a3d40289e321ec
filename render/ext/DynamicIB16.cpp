/*
 * Hands out consecutive ranges of one device index buffer. A caller locks a range, writes it,
 * unlocks, binds the buffer and draws from the start index that Lock answered. Because the buffer
 * lives in the default pool, it has to be released before the device is reset and made again
 * afterwards; m_buffer is null in between and Lock then fails.
 */
#include "render/ext/DynamicIB16.h"

#include "platform/devices/d3d9/D3D9.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"

#include <new>

namespace QNRw {

namespace {

constexpr D3D9::DWORD WriteOnlyDynamic = D3D9::D3DUSAGE_WRITEONLY | D3D9::D3DUSAGE_DYNAMIC;

void Answer(uint16_t** indices, uint32_t* start, uint16_t* pointer, uint32_t first) {
    if (indices)
        *indices = pointer;
    if (start)
        *start = first;
}

}  // namespace

CDynamicIB16::~CDynamicIB16() {
    OnDeviceLost();
}

bool CDynamicIB16::Lock(uint32_t count, uint16_t** indices, uint32_t* start) {
    if (!m_buffer || count > m_capacity) {
        Answer(indices, start, nullptr, 0);
        return false;
    }
    D3D9::DWORD flags = D3D9::D3DLOCK_NOOVERWRITE;
    // With a capacity of 1000 and 900 used, 100 more fit exactly and are appended; 200 would reach
    // 1100, so the ring restarts at 0 and the old contents are discarded.
    if (m_nextFree + count > m_capacity) {
        m_nextFree = 0;
        flags = D3D9::D3DLOCK_DISCARD;
    }
    void* data = nullptr;
    // Direct3D counts in bytes, the ring in indices of two bytes each.
    if (D3D9::FAILED(m_buffer->Lock(m_nextFree * 2, count * 2, &data, flags)) || !data) {
        Answer(indices, start, nullptr, 0);
        return false;
    }
    Answer(indices, start, static_cast<uint16_t*>(data), m_nextFree);
    // Advances only after a successful lock, so a refused one uses up no room.
    m_nextFree += count;
    return true;
}

void CDynamicIB16::Unlock() {
    if (m_buffer)
        m_buffer->Unlock();
}

void CDynamicIB16::Bind() {
    RwD3D9SetIndicesCached(m_buffer);
}

void CDynamicIB16::OnDeviceLost() {
    if (m_buffer) {
        // Neither the device nor the engine's cache may keep a released buffer bound.
        if (RwD3D9GetDevice())
            RwD3D9SetIndicesCached(nullptr);
        m_buffer->Release();
        m_buffer = nullptr;
    }
    m_nextFree = 0;
}

void CDynamicIB16::OnDeviceReset() {
    if (!m_buffer) {
        D3D9::IDirect3DDevice9* device = RwD3D9GetDevice();
        D3D9::IDirect3DIndexBuffer9* buffer = nullptr;
        if (device && D3D9::SUCCEEDED(device->CreateIndexBuffer(m_capacity * 2, WriteOnlyDynamic, D3D9::D3DFMT_INDEX16,
                                                         D3D9::D3DPOOL_DEFAULT, &buffer, nullptr)))
            m_buffer = buffer;
    }
    // A new buffer holds nothing yet, so writing starts at its beginning.
    m_nextFree = 0;
}

IDynamicIB16Ex* CreateDynamicIB16(uint32_t capacity) {
    auto* buffer = new (std::nothrow) CDynamicIB16(capacity);
    if (buffer)
        buffer->OnDeviceReset();
    return buffer;
}

}  // namespace QNRw
