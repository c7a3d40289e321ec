#pragma once

#include "platform/devices/d3d9/D3D9.h"
#include "platform/devices/d3d9/FormatInfo.h"
#include "platform/devices/d3d9/recording/DeviceObject.h"

#include <optional>
#include <vector>

namespace D3D9 {

class CDevice;

// A rectangle of pixels in memory. A surface inside a texture or a swap chain
// counts its references and bindings on that container, the device's own back
// buffer and depth-stencil surface on the device; a surface of its own counts
// them itself, as every device object does. Locks check their rectangle.
class CSurface final : public IDirect3DSurface9, public IDeviceObject {
public:
    enum class Owner { Self, Container, Device };

    // container: the texture or swap chain for Owner::Container, else null.
    CSurface(CDevice& device, Owner owner, IUnknown* container, const D3DSURFACE_DESC& desc, bool lockable);

    ULONG AddRef() override;
    ULONG Release() override;
    void Bind() override;
    void Unbind() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    const D3DSURFACE_DESC& Desc() const { return m_desc; }
    const FormatInfo& Format() const { return m_format; }
    uint32_t Pitch() const { return m_pitch; }
    uint8_t* Bits() { return m_bits.data(); }
    const uint8_t* Bits() const { return m_bits.data(); }
    bool Locked() const { return m_locked; }
    // Raised by every unlock that may have changed the pixels.
    uint32_t Generation() const { return m_generation; }
    void MarkChanged() { ++m_generation; }
    uint32_t ObjectId() const override { return m_counts ? m_counts->Id() : 0; }
    // The texture or swap chain that holds the surface, or null.
    IUnknown* Container() const { return m_container; }
    // True when the rectangle lies inside the surface (block-aligned for compressed formats).
    bool ValidRect(const RECT& rect) const;
    // The pixel address of a point inside the surface.
    uint8_t* At(uint32_t x, uint32_t y);

private:
    ~CSurface() override = default;

    CDevice& m_device;
    Owner m_owner;
    IUnknown* m_container;
    D3DSURFACE_DESC m_desc;
    FormatInfo m_format;
    uint32_t m_pitch = 0;
    std::vector<uint8_t> m_bits;
    bool m_lockable;
    bool m_locked = false;
    bool m_lockWrites = false;
    uint32_t m_generation = 0;
    // Only a surface of its own counts for itself.
    std::optional<CObjectCounts> m_counts;

    friend class CSurfaceOwner;
};

// Frees surfaces that belong to a container (their references count on it).
class CSurfaceOwner {
public:
    static void Destroy(CSurface* surface) { delete surface; }
};

}  // namespace D3D9
