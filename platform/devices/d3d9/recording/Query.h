#pragma once

#include "platform/devices/d3d9/recording/DeviceObject.h"

namespace D3D9 {

// An event query of a device; the device does the work (see IDirect3DQuery9).
class CQuery final : public CDeviceObject<IDirect3DQuery9> {
public:
    explicit CQuery(CDevice& device) : CDeviceObject(device, D3DPOOL_DEFAULT) {}

    HRESULT GetDevice(IDirect3DDevice9** device) override { return CDeviceObject::GetDevice(device); }
    D3DQUERYTYPE GetType() override { return D3DQUERYTYPE_EVENT; }
    DWORD GetDataSize() override { return sizeof(BOOL); }
    HRESULT Issue(DWORD flags) override;
    HRESULT GetData(void* data, DWORD size, DWORD flags) override;

private:
    ~CQuery() override = default;

    bool m_issued = false;
    // "Not yet" answers still owed from the device's test setting.
    unsigned m_notYet = 0;
};

}  // namespace D3D9
