/*
 * Makes one back buffer, a surface that counts its references and bindings on the chain, and
 * reports a present as done unless the device is lost. The chain deletes the buffer in its
 * destructor, so a caller who holds the buffer keeps the chain alive.
 */
#include "platform/devices/d3d9/recording/SwapChain.h"

#include "platform/devices/d3d9/recording/Device.h"
#include "platform/devices/d3d9/recording/Surface.h"

namespace D3D9 {

CSwapChain::CSwapChain(CDevice& device, const D3DPRESENT_PARAMETERS& parameters)
    : CDeviceObject(device, D3DPOOL_DEFAULT), m_parameters(parameters) {
    D3DSURFACE_DESC desc;
    desc.Format = parameters.BackBufferFormat;
    desc.Usage = D3DUSAGE_RENDERTARGET;
    desc.Pool = D3DPOOL_DEFAULT;
    desc.Width = parameters.BackBufferWidth;
    desc.Height = parameters.BackBufferHeight;
    m_backBuffer = new CSurface(device, CSurface::Owner::Container, this, desc, false);
}

CSwapChain::~CSwapChain() { CSurfaceOwner::Destroy(m_backBuffer); }

HRESULT CSwapChain::Present(const RECT*, const RECT*, HWND, const void*, DWORD) {
    return m_device.IsLost() ? D3DERR_DEVICELOST : D3D_OK;
}

HRESULT CSwapChain::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) {
    if (!surface || index != 0 || type != D3DBACKBUFFER_TYPE_MONO) {
        return D3DERR_INVALIDCALL;
    }
    // This reference lands on the chain, the buffer's container.
    m_backBuffer->AddRef();
    *surface = m_backBuffer;
    return D3D_OK;
}

}  // namespace D3D9
