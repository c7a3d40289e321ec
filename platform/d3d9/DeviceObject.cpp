/*
 * Carries the two counts of a device-made object: public references and bindings. The object is
 * deleted when both are 0, by whichever of Release and Unbind gets there last, and it holds one
 * reference on the device while the public count is above 0.
 */
#include "platform/d3d9/DeviceObject.h"

#include "platform/d3d9/Device.h"

namespace D3D9 {

IDeviceObject* DeviceObjectOf(IUnknown* object) {
    return object ? dynamic_cast<IDeviceObject*>(object) : nullptr;
}

template <class Interface>
CDeviceObject<Interface>::CDeviceObject(CDevice& device, D3DPOOL pool) : m_device(device), m_pool(pool) {
    m_device.AddRef();
    m_id = m_device.ObjectCreated(pool);
}

template <class Interface>
CDeviceObject<Interface>::~CDeviceObject() {
    // The device is told first, because the Release below may be the one that ends it.
    m_device.ObjectDestroyed(m_id, m_pool);
    if (m_holdsDevice) {
        m_device.Release();
    }
}

template <class Interface>
ULONG CDeviceObject<Interface>::AddRef() {
    // A bound object whose public count had dropped to 0 is handed out again, so it takes back the
    // device reference that Release gave up.
    if (m_references++ == 0) {
        m_device.AddRef();
        m_holdsDevice = true;
    }
    return m_references;
}

template <class Interface>
ULONG CDeviceObject<Interface>::Release() {
    if (m_references == 0) {
        return 0;
    }
    const ULONG left = --m_references;
    if (left == 0) {
        if (m_bindings == 0) {
            delete this;
        } else {
            // Ending the device may unbind and so delete this object: touch nothing after.
            m_holdsDevice = false;
            m_device.Release();
        }
    }
    return left;
}

template <class Interface>
void CDeviceObject<Interface>::Unbind() {
    // With no public references left, Release has already cleared m_holdsDevice, so the destructor
    // does not release the device a second time.
    if (m_bindings > 0 && --m_bindings == 0 && m_references == 0) {
        delete this;
    }
}

template <class Interface>
HRESULT CDeviceObject<Interface>::GetDevice(IDirect3DDevice9** device) {
    if (!device) {
        return D3DERR_INVALIDCALL;
    }
    m_device.AddRef();
    *device = &m_device;
    return D3D_OK;
}

template class CDeviceObject<IDirect3DTexture9>;
template class CDeviceObject<IDirect3DCubeTexture9>;
template class CDeviceObject<IDirect3DVertexBuffer9>;
template class CDeviceObject<IDirect3DIndexBuffer9>;
template class CDeviceObject<IDirect3DVertexDeclaration9>;
template class CDeviceObject<IDirect3DVertexShader9>;
template class CDeviceObject<IDirect3DPixelShader9>;
template class CDeviceObject<IDirect3DSwapChain9>;

}  // namespace D3D9
