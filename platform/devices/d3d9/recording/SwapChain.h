#pragma once

#include "platform/devices/d3d9/recording/DeviceObject.h"

namespace D3D9 {

class CSurface;

// An additional swap chain: a back buffer of its own in the default pool.
// Its frames are counted, not drawn.
class CSwapChain final : public CDeviceObject<IDirect3DSwapChain9> {
public:
    CSwapChain(CDevice& device, const D3DPRESENT_PARAMETERS& parameters);
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirtyRegion,
                    DWORD flags) override;
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;
    const D3DPRESENT_PARAMETERS& Parameters() const { return m_parameters; }

private:
    ~CSwapChain() override;

    D3DPRESENT_PARAMETERS m_parameters;
    CSurface* m_backBuffer;
};

}  // namespace D3D9
