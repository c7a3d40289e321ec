/*
 * Holds a rectangle of pixels in a byte vector and hands out pointers into it under a lock.
 * References and bindings are routed by owner: to the container, to the device, or to the
 * surface's own counts. LockRect tells the device before it gives the pointer out; UnlockRect
 * raises the generation and tells the device again if the lock was one for writing. One lock can
 * be open at a time, and an unlock without one fails.
 */
#include "platform/devices/d3d9/recording/Surface.h"

#include "platform/devices/d3d9/recording/Device.h"

namespace D3D9 {

CSurface::CSurface(CDevice& device, Owner owner, IUnknown* container, const D3DSURFACE_DESC& desc, bool lockable)
    : m_device(device), m_owner(owner), m_container(container), m_desc(desc), m_lockable(lockable) {
    // The order counts: the pitch needs the format's description, and the zero-filled storage
    // needs the pitch.
    DescribeFormat(desc.Format, m_format);
    m_pitch = FormatPitch(m_format, desc.Width);
    m_bits.assign(static_cast<size_t>(m_pitch) * FormatRows(m_format, desc.Height), 0);
    if (m_owner == Owner::Self) {
        // For the other owners m_counts stays empty, so ObjectId gives 0 and the counting methods
        // must test the owner before they touch it.
        m_counts.emplace(device, desc.Pool);
    }
}

ULONG CSurface::AddRef() {
    switch (m_owner) {
    case Owner::Container: return m_container->AddRef();
    case Owner::Device: return m_device.AddRef();
    case Owner::Self: break;
    }
    return m_counts->AddRef();
}

ULONG CSurface::Release() {
    switch (m_owner) {
    case Owner::Container: return m_container->Release();
    case Owner::Device: return m_device.Release();
    case Owner::Self: break;
    }
    bool last = false;
    const ULONG left = m_counts->Release(last);
    if (last) {
        delete this;
    }
    return left;
}

void CSurface::Bind() {
    // A surface owned by the device takes neither branch: bindings do not count for it.
    if (m_owner == Owner::Container) {
        DeviceObjectOf(m_container)->Bind();
    } else if (m_owner == Owner::Self) {
        m_counts->Bind();
    }
}

void CSurface::Unbind() {
    if (m_owner == Owner::Container) {
        DeviceObjectOf(m_container)->Unbind();
    } else if (m_owner == Owner::Self && m_counts->Unbind()) {
        delete this;
    }
}

HRESULT CSurface::GetDevice(IDirect3DDevice9** device) {
    return GetDeviceOf(m_device, device);
}

HRESULT CSurface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = m_desc;
    return D3D_OK;
}

bool CSurface::ValidRect(const RECT& rect) const {
    // Right and bottom are exclusive, so they may equal the size. The earlier tests make them
    // positive before they are cast to unsigned.
    if (rect.left < 0 || rect.top < 0 || rect.left >= rect.right || rect.top >= rect.bottom ||
        static_cast<UINT>(rect.right) > m_desc.Width || static_cast<UINT>(rect.bottom) > m_desc.Height) {
        return false;
    }
    if (m_format.blockSize > 1) {
        const auto aligned = [](int32_t value, UINT size) {
            return value % 4 == 0 || static_cast<UINT>(value) == size;
        };
        // A block may be cut short only by the surface's own edge: at width 10, right may be 4, 8
        // or 10, but not 6.
        return rect.left % 4 == 0 && rect.top % 4 == 0 && aligned(rect.right, m_desc.Width) &&
               aligned(rect.bottom, m_desc.Height);
    }
    return true;
}

uint8_t* CSurface::At(uint32_t x, uint32_t y) {
    // The divisions pick the block: with blocks of 4 x 4 pixels and 8 bytes, point (8, 4) lies at
    // m_pitch + 16.
    return m_bits.data() + static_cast<size_t>(y / m_format.blockSize) * m_pitch +
           static_cast<size_t>(x / m_format.blockSize) * m_format.blockBytes;
}

HRESULT CSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (!locked || m_locked || !m_lockable) {
        return D3DERR_INVALIDCALL;
    }
    const bool dynamic = (m_desc.Usage & D3DUSAGE_DYNAMIC) != 0;
    if ((flags & D3DLOCK_DISCARD) && (!dynamic || (flags & D3DLOCK_READONLY))) {
        return D3DERR_INVALIDCALL;
    }
    if (flags & D3DLOCK_NOOVERWRITE) {
        return D3DERR_INVALIDCALL;
    }
    RECT whole{0, 0, static_cast<int32_t>(m_desc.Width), static_cast<int32_t>(m_desc.Height)};
    const RECT& area = rect ? *rect : whole;
    if (!ValidRect(area)) {
        return D3DERR_INVALIDCALL;
    }
    m_device.SurfaceLocked(*this);
    locked->Pitch = static_cast<int32_t>(m_pitch);
    locked->pBits = At(static_cast<uint32_t>(area.left), static_cast<uint32_t>(area.top));
    m_locked = true;
    // Remembered for UnlockRect, which gets no flags: a lock with either of these leaves the
    // generation as it was.
    m_lockWrites = (flags & (D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE)) == 0;
    return D3D_OK;
}

HRESULT CSurface::UnlockRect() {
    if (!m_locked) {
        return D3DERR_INVALIDCALL;
    }
    m_locked = false;
    if (m_lockWrites) {
        MarkChanged();
        m_device.SurfaceUnlocked(*this);
    }
    return D3D_OK;
}

}  // namespace D3D9
