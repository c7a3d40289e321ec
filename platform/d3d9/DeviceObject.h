#pragma once

#include "platform/d3d9/D3D9.h"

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

// Public and binding counts of an object a device made. The object holds a
// reference on its device while its public count is above 0.
template <class Interface>
class CDeviceObject : public Interface, public IDeviceObject {
public:
    ULONG AddRef() override;
    ULONG Release() override;
    uint32_t ObjectId() const override { return m_id; }
    void Bind() override { ++m_bindings; }
    void Unbind() override;
    HRESULT GetDevice(IDirect3DDevice9** device);

protected:
    // A pool of D3DPOOL_DEFAULT counts against Reset.
    CDeviceObject(CDevice& device, D3DPOOL pool);
    ~CDeviceObject() override;

    CDevice& m_device;

private:
    D3DPOOL m_pool;
    uint32_t m_id = 0;
    ULONG m_references = 1;
    ULONG m_bindings = 0;
    bool m_holdsDevice = true;
};

}  // namespace D3D9
