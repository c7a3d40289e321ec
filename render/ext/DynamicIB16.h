#pragma once

#include "render/ext/DynamicResources.h"

#include <cstdint>

namespace D3D9 {
class IDirect3DIndexBuffer9;
}

namespace QNRw {

// The shared dynamic index buffer: `capacity` 16-bit indices in the default
// pool, written as a ring from the next free index.
class CDynamicIB16 final : public IDynamicIB16Ex {
public:
    explicit CDynamicIB16(uint32_t capacity) : m_capacity(capacity) {}
    CDynamicIB16(const CDynamicIB16&) = delete;
    CDynamicIB16& operator=(const CDynamicIB16&) = delete;

    bool Lock(uint32_t count, uint16_t** indices, uint32_t* start) override;
    void Unlock() override;
    void Bind() override;
    void Release() override { delete this; }
    void OnDeviceLost() override;
    void OnDeviceReset() override;

    uint32_t Capacity() const { return m_capacity; }
    uint32_t NextFree() const { return m_nextFree; }
    D3D9::IDirect3DIndexBuffer9* DeviceBuffer() const { return m_buffer; }

private:
    ~CDynamicIB16() override;

    uint32_t m_capacity;
    D3D9::IDirect3DIndexBuffer9* m_buffer = nullptr;  // one reference; null while the device is lost
    uint32_t m_nextFree = 0;
};

}  // namespace QNRw
