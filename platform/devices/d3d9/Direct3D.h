/*
 * Declares an IDirect3D9 implementation whose queries are answered from a stored adapter profile,
 * and which hands the same profile and itself to the devices it creates. Its lifetime is governed
 * by a reference count alone.
 */
#pragma once

#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/D3D9.h"

namespace D3D9 {

// The Direct3D object: one adapter described by a profile, and devices of
// one back end.
class CDirect3D final : public IDirect3D9 {
public:
    CDirect3D(BackEnd backEnd, const AdapterProfile& profile);

    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override;
    // With one adapter, index 0 is the only one the other methods accept.
    UINT GetAdapterCount() override { return 1; }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT format) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override;

private:
    // Private so that the object can't be deleted or placed on the stack from outside; Release
    // ends it.
    ~CDirect3D() override = default;
    bool AdapterFormat(D3DFORMAT format) const;

    BackEnd m_backEnd;
    // A copy of its own, which the constructor may narrow without changing the caller's profile.
    AdapterProfile m_profile;
    // Starts at 1: the creator holds the first reference and needs no AddRef.
    ULONG m_references = 1;
};

}  // namespace D3D9
