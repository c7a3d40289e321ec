/*
 * Counts references and bindings separately for a device's objects, and deletes an object once
 * both are zero. An object holds the device while it has references; bindings alone don't, so a
 * bound object can't keep its device alive. Either Release or Unbind may do the deleting.
 */
#include "platform/devices/d3d9/recording/DeviceObject.h"

#include "platform/devices/d3d9/recording/Device.h"

namespace D3D9 {

IDeviceObject* DeviceObjectOf(IUnknown* object) {
    return object ? dynamic_cast<IDeviceObject*>(object) : nullptr;
}

HRESULT GetDeviceOf(CDevice& owner, IDirect3DDevice9** device) {
    if (!device) {
        return D3DERR_INVALIDCALL;
    }
    owner.AddRef();
    *device = &owner;
    return D3D_OK;
}

CObjectCounts::CObjectCounts(CDevice& device, D3DPOOL pool) : m_device(device), m_pool(pool) {
    m_device.AddRef();
    m_id = m_device.ObjectCreated(pool);
}

CObjectCounts::~CObjectCounts() {
    // This comes first because the Release below may end the device.
    m_device.ObjectDestroyed(m_id, m_pool);
    if (m_holdsDevice) {
        m_device.Release();
    }
}

ULONG CObjectCounts::AddRef() {
    // A bound object can be referenced again after its count fell to 0, so going from 0 to 1 takes
    // the device back.
    if (m_references++ == 0) {
        m_device.AddRef();
        m_holdsDevice = true;
    }
    return m_references;
}

ULONG CObjectCounts::Release(bool& last) {
    last = false;
    if (m_references == 0) {
        return 0;
    }
    const ULONG left = --m_references;
    if (left == 0) {
        if (m_bindings == 0) {
            last = true;
        } else {
            // Ending the device may unbind and so delete the object: touch nothing after.
            m_holdsDevice = false;
            m_device.Release();
        }
    }
    return left;
}

bool CObjectCounts::Unbind() {
    // With 1 binding and 0 references this returns true and the caller deletes; at 0 bindings
    // nothing changes.
    return m_bindings > 0 && --m_bindings == 0 && m_references == 0;
}

template <class Interface>
ULONG CDeviceObject<Interface>::Release() {
    bool last = false;
    const ULONG left = m_counts.Release(last);
    if (last) {
        delete this;
    }
    return left;
}

template <class Interface>
void CDeviceObject<Interface>::Unbind() {
    if (m_counts.Unbind()) {
        delete this;
    }
}

// Release and Unbind have their bodies here, so an interface left out would fail to link.
template class CDeviceObject<IDirect3DTexture9>;
template class CDeviceObject<IDirect3DCubeTexture9>;
template class CDeviceObject<IDirect3DQuery9>;
template class CDeviceObject<IDirect3DVertexBuffer9>;
template class CDeviceObject<IDirect3DIndexBuffer9>;
template class CDeviceObject<IDirect3DVertexDeclaration9>;
template class CDeviceObject<IDirect3DVertexShader9>;
template class CDeviceObject<IDirect3DPixelShader9>;
template class CDeviceObject<IDirect3DSwapChain9>;

}  // namespace D3D9
