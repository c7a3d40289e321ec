#pragma once

#include "platform/devices/d3d9/D3D9.h"

namespace D3D9 {

class CDevice;

// What the device needs of the objects it makes: the number it gave them
// (the call log names objects by it, never by address) and a second count
// for bindings. A bound object lives on while its public count is 0; only
// public references hold the device, so releasing everything ends it.
class IDeviceObject {
public:
    virtual uint32_t ObjectId() const = 0;
    virtual void Bind() = 0;
    virtual void Unbind() = 0;

protected:
    ~IDeviceObject() = default;
};

// The device's view of an interface pointer; null for null.
IDeviceObject* DeviceObjectOf(IUnknown* object);

// GetDevice of every device object: a new reference on the device.
HRESULT GetDeviceOf(CDevice& owner, IDirect3DDevice9** device);

// Public and binding counts of an object a device made, and the number the
// device gave it. They hold a reference on the device while the public count
// is above 0; the object deletes itself when they say so.
class CObjectCounts {
public:
    // A pool of D3DPOOL_DEFAULT counts against Reset.
    CObjectCounts(CDevice& device, D3DPOOL pool);
    ~CObjectCounts();
    CObjectCounts(const CObjectCounts&) = delete;
    CObjectCounts& operator=(const CObjectCounts&) = delete;

    uint32_t Id() const { return m_id; }
    ULONG AddRef();
    // The public count left; `last` is set when the object is to be deleted.
    // Otherwise ending the device may already have deleted it: touch nothing after.
    ULONG Release(bool& last);
    void Bind() { ++m_bindings; }
    // True when the object is to be deleted.
    bool Unbind();

private:
    CDevice& m_device;
    D3DPOOL m_pool;
    uint32_t m_id = 0;
    ULONG m_references = 1;
    ULONG m_bindings = 0;
    bool m_holdsDevice = true;
};

// A device object that keeps its own counts.
template <class Interface>
class CDeviceObject : public Interface, public IDeviceObject {
public:
    ULONG AddRef() override { return m_counts.AddRef(); }
    ULONG Release() override;
    uint32_t ObjectId() const override { return m_counts.Id(); }
    void Bind() override { m_counts.Bind(); }
    void Unbind() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override { return GetDeviceOf(m_device, device); }

protected:
    CDeviceObject(CDevice& device, D3DPOOL pool) : m_device(device), m_counts(device, pool) {}
    ~CDeviceObject() override = default;

    CDevice& m_device;

private:
    CObjectCounts m_counts;
};

}  // namespace D3D9
